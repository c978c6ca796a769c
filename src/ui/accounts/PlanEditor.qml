import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Creates or edits a prepaid plan. openFor(plan) fills the fields from a plan
// record, or with the defaults of a new plan for null; a refusal stays in the
// error line with the input. Plans are withdrawn by switching them off, never deleted.
FormDialog {
    id: dialog
    objectName: "planEditor"

    function openFor(plan) {
        form.begin(plan ? plan : null)
        nameField.text = form.name
        payField.text = form.pay
        creditField.text = form.credit
        daysField.text = form.days
        activeSwitch.checked = form.active
        open()
    }
    // Plans are prices: the owner's PIN first, when one is set.
    function save() {
        Feedback.withOwner(form.ownerReasonFor("catalogue"), () => form.save())
    }

    partName: "plan"
    maxWidth: 428
    errorText: form.errorText
    acceptEnabled: form.canSubmit
    onAcceptClicked: dialog.save()

    title: form.title

    PlanEditorForm {
        id: form
        state: App
        name: nameField.text
        pay: payField.text
        credit: creditField.text
        days: daysField.text
        active: activeSwitch.checked
        onSaved: dialog.close()
    }
    onOpened: nameField.input.forceActiveFocus()

    ScrollView {
        id: scroller
        clip: true
        contentWidth: availableWidth
        Layout.fillWidth: true
        Layout.fillHeight: true
        implicitHeight: fields.implicitHeight
        ColumnLayout {
            id: fields
            width: scroller.availableWidth
            spacing: 12
            FormField { id: nameField; objectName: "planName"; label: "اسم الباقة"; Layout.fillWidth: true }
            FormField {
                id: payField
                objectName: "planPay"
                label: "يدفع العميل (ر.س)"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                leftToRight: true
                Layout.fillWidth: true
            }
            FormField {
                id: creditField
                objectName: "planCredit"
                label: "الرصيد الذي يحصل عليه (ر.س)"
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                leftToRight: true
                Layout.fillWidth: true
            }
            FormField {
                id: daysField
                objectName: "planDays"
                label: "مدة الصلاحية (أيام)"
                inputMethodHints: Qt.ImhDigitsOnly
                leftToRight: true
                Layout.fillWidth: true
                onAccepted: dialog.save()
            }
            Switch {
                id: activeSwitch
                objectName: "planActive"
                text: "الباقة فعّالة"
                Layout.fillWidth: true
            }
            Label {
                text: "تعديل الباقة لا يغيّر اشتراكات العملاء السابقة."
                color: Theme.mutedText
                font.pointSize: Theme.smallPointSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
    }
}
