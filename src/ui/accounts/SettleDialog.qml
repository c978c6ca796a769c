pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Records money a customer paid towards old debts, outside the application.
// openFor(customerId) reads the customer afresh; a refusal stays in the error
// line with all the input, a recorded settlement closes with its snack.
Dialog {
    id: dialog
    objectName: "settleDialog"

    function openFor(customerId) {
        if (!form.begin(customerId))
            return
        amountField.text = form.amount
        noteField.text = form.note
        open()
    }

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : 428, 428)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 24
    title: form.title
    font.family: Theme.fontFamily

    SettleForm {
        id: form
        state: App
        amount: amountField.text
        note: noteField.text
        onSettled: message => { dialog.close(); Feedback.snack(message) }
    }
    onOpened: amountField.input.forceActiveFocus()

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        objectName: "settleTitle"
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 24
        bottomPadding: 0
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
    }
    // The form binds to the fields, so the content is made at once, not deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12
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
        Label {
            objectName: "settleError"
            visible: form.errorText !== ""
            text: form.errorText
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 6
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "settleCancel"; text: "إلغاء"; onClicked: dialog.close() }
            FilledButton { objectName: "settleSave"; text: "تسجيل"; enabled: form.canSubmit; onClicked: form.save() }
        }
    }
}
