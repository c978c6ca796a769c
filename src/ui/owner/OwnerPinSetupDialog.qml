import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Sets, changes, removes or recovers the owner's PIN. After a PIN is set the
// recovery code is shown here once, to be written down; it is never shown again.
FormDialog {
    id: dialog
    objectName: "ownerPinSetup"
    // "set", "change", "remove" or "recover".
    property string mode: "set"
    readonly property bool showingCode: form.recoveryCode !== ""

    function openFor(what) {
        mode = what
        form.begin()
        currentField.text = ""
        pinField.text = ""
        repeatField.text = ""
        open()
    }
    function save() {
        if (showingCode) {
            dialog.close()
            return
        }
        if (mode === "remove") {
            if (form.removePin(currentField.text))
                dialog.close()
        } else if (mode === "recover") {
            form.recover(currentField.text, pinField.text, repeatField.text)
        } else {
            form.setPin(currentField.text, pinField.text, repeatField.text)
        }
    }

    title: mode === "remove" ? "إلغاء رمز المالك" : mode === "recover" ? "استعادة رمز المالك"
         : mode === "change" ? "تغيير رمز المالك" : "تعيين رمز المالك"
    partName: "ownerPinSetup"
    acceptText: showingCode ? "كتبته، إغلاق" : mode === "remove" ? "إلغاء الرمز" : "حفظ"
    errorText: form.errorText
    acceptEnabled: showingCode || form.canSubmit
    onAcceptClicked: dialog.save()
    onOpened: (currentField.visible ? currentField : pinField).input.forceActiveFocus()

    OwnerPinSettingsForm { id: form; state: App }

    Label {
        visible: !dialog.showingCode
        text: dialog.mode === "recover" ? "أدخل الرمز الاحتياطي الذي كتبته عند تعيين الرمز، ثم رمزاً جديداً."
            : dialog.mode === "remove" ? "بعد الإلغاء لا يُطلب رمز لأي عملية."
            : "من 4 إلى 8 أرقام. احفظه بعيداً عن الموظفين."
        color: Theme.mutedText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    FormField {
        id: currentField
        objectName: "ownerPinCurrent"
        visible: !dialog.showingCode && dialog.mode !== "set"
        label: dialog.mode === "recover" ? "الرمز الاحتياطي" : "الرمز الحالي"
        input.echoMode: dialog.mode === "recover" ? TextInput.Normal : TextInput.Password
        leftToRight: true
        Layout.fillWidth: true
        onAccepted: dialog.mode === "remove" ? dialog.save() : pinField.input.forceActiveFocus()
    }
    FormField {
        id: pinField
        objectName: "ownerPinNew"
        visible: !dialog.showingCode && dialog.mode !== "remove"
        label: "الرمز الجديد"
        input.echoMode: TextInput.Password
        inputMethodHints: Qt.ImhDigitsOnly
        leftToRight: true
        Layout.fillWidth: true
        onAccepted: repeatField.input.forceActiveFocus()
    }
    FormField {
        id: repeatField
        objectName: "ownerPinRepeat"
        visible: !dialog.showingCode && dialog.mode !== "remove"
        label: "أعد كتابة الرمز الجديد"
        input.echoMode: TextInput.Password
        inputMethodHints: Qt.ImhDigitsOnly
        leftToRight: true
        Layout.fillWidth: true
        onAccepted: dialog.save()
    }
    ColumnLayout {
        visible: dialog.showingCode
        spacing: 8
        Layout.fillWidth: true
        Label {
            text: "الرمز الاحتياطي — اكتبه واحفظه في مكان آمن. يُستعمل إن نُسي رمز المالك، ولن يظهر مرة أخرى."
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Label {
            objectName: "ownerRecoveryCode"
            text: form.recoveryCode
            font.bold: true
            font.pointSize: Theme.titlePointSize
            color: Theme.primary
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
    }
}
