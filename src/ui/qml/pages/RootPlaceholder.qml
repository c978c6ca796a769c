import QtQuick
import QtQuick.Controls
import Lumara

// The root screen's place until the setup page and the main frame exist.
Rectangle {
    color: Theme.pageBackground

    Label {
        anchors.centerIn: parent
        text: "لومارا للمغاسل"
        font.pointSize: Theme.titlePointSize
        font.bold: true
        color: Theme.textPrimary
    }
}
