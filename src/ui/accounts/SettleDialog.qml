pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Records money a customer paid towards old debts, outside the application.
// openFor(customerId) reads the customer afresh; a refusal stays in the error
// line with all the input, a recorded settlement closes with its snack.
FormDialog {
    id: dialog
    objectName: "settleDialog"

    function openFor(customerId) {
        if (!form.begin(customerId))
            return
        amountField.text = form.amount
        noteField.text = form.note
        open()
    }

    partName: "settle"
    maxWidth: 428
    errorText: form.errorText
    acceptText: "تسجيل"
    acceptEnabled: form.canSubmit
    onAcceptClicked: form.save()

    title: form.title

    SettleForm {
        id: form
        state: App
        amount: amountField.text
        note: noteField.text
        onSettled: message => { dialog.close(); Feedback.snack(message) }
    }
    onOpened: amountField.input.forceActiveFocus()

    Label {
        objectName: "settleDebtText"
        text: form.debtText
        font.bold: true
        color: Theme.textPrimary
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    Label {
        text: "سجّل المبلغ الذي استلمته من العميل. التطبيق لا يستقبل أي دفع."
        color: Theme.mutedText
        font.pointSize: Theme.smallPointSize
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    FormField {
        id: amountField
        objectName: "settleAmount"
        label: "المبلغ المستلم"
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        leftToRight: true
        Layout.fillWidth: true
        // The note is optional: Enter after the amount records the payment.
        onAccepted: form.save()
    }
    Flow {
        spacing: 6
        Layout.fillWidth: true
        Repeater {
            model: form.methods
            ChoiceChip {
                required property string code
                required property string label
                required selected
                objectName: "settleMethod_" + code
                text: label
                onClicked: form.chooseMethod(code)
            }
        }
    }
    FormField {
        id: noteField
        objectName: "settleNote"
        label: "ملاحظة (اختياري)"
        Layout.fillWidth: true
        onAccepted: form.save()
    }
}
