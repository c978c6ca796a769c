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
    // Below 840 wide the frame has its bottom bar (Navigation::kRailFrom): the
    // message stands above it, clear of the scan button.
    y: parent ? parent.height - height - (parent.width < 840 ? Theme.bottomBarHeight + 16 : 24) : 0
    padding: 14

    background: Rectangle {
        radius: Theme.buttonRadius
        color: Feedback.snackSuccess ? Theme.successDark
             : Feedback.snackError ? (Feedback.snackIcon !== "" ? Theme.errorDark : Theme.error)
             : Theme.snackBackground
    }
    contentItem: Row {
        spacing: 10
        Icon {
            visible: Feedback.snackIcon !== ""
            glyph: Feedback.snackIcon
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            objectName: "snackText"
            width: bar.availableWidth - (Feedback.snackIcon !== "" ? Theme.iconSize + 10 : 0)
            text: Feedback.snackText
            color: "white"
            wrapMode: Text.Wrap
            font.pointSize: Theme.bodyPointSize
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
