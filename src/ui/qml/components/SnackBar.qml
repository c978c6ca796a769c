import QtQuick
import QtQuick.Controls
import Lumara

// The floating message at the bottom of the window; Feedback decides what and when.
Popup {
    id: bar
    objectName: "snackBar"
    parent: Overlay.overlay
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    visible: Feedback.snackShown
    width: Math.min(parent ? parent.width - 32 : 400, 560)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 24 : 0
    padding: 14

    background: Rectangle {
        radius: Theme.buttonRadius
        color: Feedback.snackError ? Theme.error : Theme.snackBackground
    }
    contentItem: Label {
        objectName: "snackText"
        text: Feedback.snackText
        color: "white"
        wrapMode: Text.Wrap
        font.pointSize: Theme.bodyPointSize
    }
}
