import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Lumara

// "استعادة نسخة": a backup file and its passphrase; "فحص" shows what the file
// holds beside the current books (newest orders, how many newer ones would be set
// aside, a red warning when it is another shop's), or why it is refused.
// "استعادة" asks first, then replaces this PC's data with the backup's (the
// current data is set aside) and starts again.
Dialog {
    id: dialog
    objectName: "restoreDialog"
    property BackupPanel panel

    function openEmpty() {
        fileField.text = ""
        passField.text = ""
        if (panel) {
            panel.openForm()
            panel.clearRestore()
        }
        open()
    }

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : 480, 480)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 24
    title: "استعادة نسخة احتياطية"
    onOpened: (fileField.text === "" ? fileField : passField).input.forceActiveFocus()

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 24
        bottomPadding: 0
        horizontalAlignment: Text.AlignLeft
    }
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12
        RowLayout {
            spacing: 8
            FormField {
                id: fileField
                objectName: "restoreFile"
                label: "ملف النسخة"
                leftToRight: true
                Layout.fillWidth: true
                onEdited: if (dialog.panel) dialog.panel.clearRestore()
                onAccepted: passField.input.forceActiveFocus()
            }
            PlainButton {
                text: "اختيار"
                Layout.alignment: Qt.AlignBottom
                onClicked: filePicker.open()
            }
        }
        FormField {
            id: passField
            objectName: "restorePassphrase"
            label: "كلمة مرور النسخة"
            input.echoMode: TextInput.Password
            Layout.fillWidth: true
            onEdited: if (dialog.panel) dialog.panel.clearRestore()
            // Once the file is checked, restoring has its own button.
            onAccepted: if (checkButton.visible) checkButton.clicked()
        }
        Label {
            objectName: "restoreError"
            visible: text !== ""
            text: dialog.panel ? dialog.panel.restoreError : ""
            color: Theme.error
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
        }
        Rectangle {
            objectName: "restoreSummary"
            visible: dialog.panel ? dialog.panel.restorable : false
            Layout.fillWidth: true
            implicitHeight: summaryColumn.implicitHeight + 24
            radius: Theme.cardRadius
            color: Theme.primaryContainer
            ColumnLayout {
                id: summaryColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 12
                spacing: 2
                Repeater {
                    model: dialog.panel ? dialog.panel.summary : []
                    Label {
                        required property string modelData
                        text: modelData
                        color: Theme.textPrimary
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignLeft
                    }
                }
            }
        }
        Repeater {
            objectName: "restoreComparison"
            model: dialog.panel && dialog.panel.restorable ? dialog.panel.comparison : []
            Label {
                required property string modelData
                text: modelData
                color: Theme.textPrimary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignLeft
            }
        }
        Label {
            objectName: "restoreOtherShop"
            visible: dialog.panel ? dialog.panel.restorable && text !== "" : false
            text: dialog.panel ? dialog.panel.otherShop : ""
            color: Theme.error
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
        }
        Label {
            visible: dialog.panel ? dialog.panel.restorable : false
            text: "ستحل بيانات النسخة محل كل بيانات هذا الجهاز، وتُحفظ البيانات الحالية جانباً، ثم يُعاد تشغيل التطبيق."
            color: Theme.mutedText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignLeft
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 6
            BusyIndicator { running: dialog.panel ? dialog.panel.busy : false; visible: running; implicitWidth: 28; implicitHeight: 28 }
            Item { Layout.fillWidth: true }
            PlainButton { text: "إلغاء"; onClicked: dialog.close() }
            FilledButton {
                id: checkButton
                objectName: "restoreCheck"
                visible: dialog.panel ? !dialog.panel.restorable : true
                text: "فحص النسخة"
                enabled: dialog.panel ? !dialog.panel.busy : false
                onClicked: dialog.panel.inspect(fileField.text, passField.text)
            }
            FilledButton {
                objectName: "restoreConfirm"
                visible: dialog.panel ? dialog.panel.restorable : false
                text: "استعادة"
                fill: Theme.error
                enabled: dialog.panel ? dialog.panel.canSubmit : false
                onClicked: Feedback.confirm(dialog.panel.restoreQuestion, "استعادة",
                                            yes => { if (yes) dialog.panel.restore() })
            }
        }
    }

    FileDialog {
        id: filePicker
        nameFilters: ["نسخ احتياطية (*.lumara-backup)", "كل الملفات (*)"]
        onAccepted: {
            fileField.text = dialog.panel.localPath(String(selectedFile))
            if (dialog.panel)
                dialog.panel.clearRestore()
        }
    }
}
