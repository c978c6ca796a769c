import QtQuick
import QtQuick.Controls
import Lumara

// The floating message at the bottom of the window; Feedback decides what and when.
// A plain item, not a popup: a tap where it lies reaches the control under it (the
// cart bar, the bottom bar) instead of being swallowed. It lives in the window's
// overlay, above every dialog and its dim, so a message given while a dialog is
// open (the order-done dialog's sends) is read, not shown dimmed behind it.
Rectangle {
    id: bar
    objectName: "snackBar"
    parent: Overlay.overlay
    z: Theme.snackZ
    visible: Feedback.snackShown
    width: Math.min(parent ? parent.width - 32 : 400, 560)
    height: row.implicitHeight + 28
    x: parent ? (parent.width - width) / 2 : 0
    // Below 840 wide the frame has its bottom bar (Navigation::kRailFrom): the
    // message stands above it, clear of the scan button.
    y: parent ? parent.height - height - (parent.width < 840 ? Theme.bottomBarHeight + 16 : 24) : 0
    radius: Theme.buttonRadius
    color: Feedback.snackSuccess ? Theme.successDark
         : Feedback.snackError ? (Feedback.snackIcon !== "" ? Theme.errorDark : Theme.error)
         : Theme.snackBackground

    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Icon {
            visible: Feedback.snackIcon !== ""
            glyph: Feedback.snackIcon
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            objectName: "snackText"
            width: bar.width - 28 - (Feedback.snackIcon !== "" ? Theme.iconSize + 10 : 0)
            text: Feedback.snackText
            color: "white"
            wrapMode: Text.Wrap
            font.pointSize: Theme.bodyPointSize
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
