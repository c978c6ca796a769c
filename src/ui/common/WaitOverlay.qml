import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The waiting overlay of withLoader: over everything, and nothing but the end of
// the task closes it (no Escape, no tap on the barrier).
Popup {
    id: overlay
    objectName: "waitOverlay"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: Feedback.loaderShown
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 300
    padding: 28

    Overlay.modal: Rectangle { color: Theme.scrim }
    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    contentItem: ColumnLayout {
        spacing: 18
        WasherLoader {
            size: Theme.loaderOverlaySize
            visible: overlay.visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: Feedback.loaderMessage
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.slate
            font.weight: Font.DemiBold
            font.pointSize: 15
            Layout.fillWidth: true
        }
    }
}
