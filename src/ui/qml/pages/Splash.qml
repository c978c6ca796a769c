import QtQuick
import QtQuick.Controls
import Lumara

// Shown from process start until the database is open. No text.
Rectangle {
    color: Theme.pageBackground

    // Stands in for the washer loader until the brand visuals exist.
    BusyIndicator {
        anchors.centerIn: parent
        width: 120
        height: 120
        running: true
    }
}
