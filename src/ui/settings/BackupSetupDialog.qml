import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Lumara

// Setting up the automatic backups: a folder (a USB drive, a synced folder), a
// passphrase typed twice, and how many backups to keep. The passphrase opens the
// backups on any PC and is not stored; without it they cannot be restored.
FormDialog {
    id: dialog
    objectName: "backupSetupDialog"
    property BackupPanel panel

    partName: "backupSetup"
    maxWidth: 460
    acceptText: "حفظ وإنشاء نسخة"
    acceptEnabled: panel !== null && panel.canSubmit
    onAcceptClicked: panel.setUp(folderField.text, passField.text, againField.text, keepBox.value)

    title: "إعداد النسخ الاحتياطي"
    // The folder first when none is set; on "تغيير", the passphrase.
    onOpened: (folderField.text === "" ? folderField : passField).input.forceActiveFocus()
    onAboutToShow: {
        passField.text = ""
        againField.text = ""
        if (panel) {
            panel.openForm()
            // "تغيير" opens on what is stored, not on the defaults.
            folderField.text = panel.storedFolder
            keepBox.value = panel.storedKeep
        }
    }

    RowLayout {
        spacing: 8
        FormField {
            id: folderField
            objectName: "backupFolder"
            label: "مجلد النسخ (وحدة USB أو مجلد متزامن)"
            leftToRight: true
            Layout.fillWidth: true
            onAccepted: passField.input.forceActiveFocus()
        }
        PlainButton {
            text: "اختيار"
            Layout.alignment: Qt.AlignBottom
            onClicked: folderPicker.open()
        }
    }
    FormField {
        id: passField
        objectName: "backupPassphrase"
        label: "كلمة مرور النسخ (10 أحرف على الأقل، لا أرقام فقط)"
        input.echoMode: TextInput.Password
        Layout.fillWidth: true
        onAccepted: againField.input.forceActiveFocus()
    }
    Label {
        objectName: "backupStrength"
        visible: text !== ""
        text: dialog.panel ? dialog.panel.passphraseStrength(passField.text) : ""
        color: Theme.slate
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignLeft
    }
    FormField {
        id: againField
        objectName: "backupPassphraseAgain"
        label: "أعد كتابة كلمة المرور"
        input.echoMode: TextInput.Password
        Layout.fillWidth: true
        onAccepted: dialog.acceptClicked()
    }
    RowLayout {
        spacing: 8
        Label { text: "عدد النسخ المحفوظة (تُحذف الأقدم)"; color: Theme.slate; Layout.fillWidth: true }
        SpinBox {
            id: keepBox
            objectName: "backupKeep"
            from: 1
            to: 365
            value: 14
            // Western digits, like every other number on the card.
            textFromValue: value => String(value)
        }
    }
    Label {
        text: "اكتب كلمة المرور على ورقة واحفظها في مكان آمن: لا تُحفظ في التطبيق ولا يمكن استرجاعها إن نُسيت، ولا تُستعاد النسخ بدونها."
        color: Theme.error
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignLeft
    }

    FolderDialog {
        id: folderPicker
        onAccepted: folderField.text = dialog.panel.localPath(String(selectedFolder))
    }
}
