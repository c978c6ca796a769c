import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "تحديث إلى ...": the notes, where the file goes, and the choice.
Dialog {
    id: dialog
    objectName: "updateDialog"
    property UpdateFlow flow

    parent: Overlay.overlay
    modal: true
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 24
    title: "تحديث إلى " + (flow ? flow.latest : "")
    font.family: Theme.fontFamily

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 24
        bottomPadding: 0
        wrapMode: Text.Wrap
    }
    contentItem: ColumnLayout {
        spacing: 8
        Repeater {
            model: dialog.flow ? dialog.flow.notes : []
            Label {
                required property string modelData
                text: "• " + modelData
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                Layout.fillWidth: true
            }
        }
        Label {
            text: "سيُنزَّل التحديث إلى مجلد التنزيلات. أغلق التطبيق، فُكّ الضغط، وشغّل النسخة الجديدة فوق القديمة. بياناتك تبقى كما هي."
            color: Theme.mutedText
            font.pointSize: 12
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 12
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "updateCancel"; text: "إلغاء"; onClicked: dialog.close() }
            FilledButton {
                text: "تحديث"
                onClicked: { dialog.close(); dialog.flow.start() }
            }
        }
    }
}
