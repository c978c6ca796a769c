import QtQuick
import Lumara

// Shown from process start until the database is open. No text.
Rectangle {
    color: Theme.pageBackground

    WasherLoader {
        anchors.centerIn: parent
        size: Theme.splashLoaderSize
    }
}
