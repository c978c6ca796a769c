import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The download of a release: cannot be dismissed; open while the flow downloads.
Popup {
    id: dialog
    property UpdateFlow flow

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: flow ? flow.downloading : false
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 320
    padding: 28

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    contentItem: ColumnLayout {
        spacing: 14
        WasherLoader {
            size: Theme.downloadLoaderSize
            visible: dialog.visible
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: "جارٍ تنزيل التحديث..."
            font.weight: Font.DemiBold
            color: Theme.slate
            Layout.alignment: Qt.AlignHCenter
        }
        ProgressBar {
            Layout.preferredWidth: Theme.progressBarWidth
            Layout.alignment: Qt.AlignHCenter
            indeterminate: !dialog.flow || dialog.flow.progress < 0
            value: dialog.flow ? Math.max(0, dialog.flow.progress) : 0
        }
        Label {
            text: dialog.flow ? dialog.flow.percentText : ""
            visible: text !== ""
            color: Theme.mutedText
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
