import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The yes/no question before a destructive step, opened by the root screen when
// Feedback asks. Only the confirming button answers yes; Escape, a tap outside or
// "إلغاء" answer no.
Dialog {
    id: dialog
    objectName: "confirmDialog"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 24

    // Any close that is not the confirming button is a no; a later answer is ignored.
    onClosed: Feedback.answer(false)

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    contentItem: ColumnLayout {
        spacing: 20
        Label {
            text: Feedback.confirmMessage
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.pointSize: Theme.bodyPointSize
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.alignment: Qt.AlignLeft
            spacing: 8
            Item { Layout.fillWidth: true }
            PlainButton {
                objectName: "confirmNo"
                text: "إلغاء"
                onClicked: { Feedback.answer(false); dialog.close() }
            }
            FilledButton {
                objectName: "confirmYes"
                text: Feedback.confirmLabel
                fill: Theme.error
                onClicked: { Feedback.answer(true); dialog.close() }
            }
        }
    }
}
