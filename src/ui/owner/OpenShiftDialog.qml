import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "فتح الصندوق": the money in the drawer at the start of the shift.
FormDialog {
    id: dialog
    objectName: "openShiftDialog"

    function begin() {
        form.begin()
        amountField.text = ""
        open()
    }

    title: "فتح الصندوق"
    partName: "openShift"
    acceptText: "فتح"
    errorText: form.errorText
    acceptEnabled: form.canSubmit
    onAcceptClicked: form.save()
    onOpened: amountField.input.forceActiveFocus()

    OpenShiftForm {
        id: form
        state: App
        amount: amountField.text
        onOpened: message => { dialog.close(); Feedback.snack(message) }
    }

    Label {
        text: "عُدّ النقود الموجودة في الصندوق الآن وأدخل مبلغها."
        color: Theme.mutedText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    FormField {
        id: amountField
        objectName: "openShiftAmount"
        label: "مبلغ الافتتاح"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        leftToRight: true
        Layout.fillWidth: true
        onAccepted: form.save()
    }
}
