import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Creates or edits a prepaid plan. openFor(plan) fills the fields from a plan
// record, or with the defaults of a new plan for null; a refusal stays in the
// error line with the input. Plans are withdrawn by switching them off, never deleted.
Dialog {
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

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : 428, 428)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 24
    title: form.title
    font.family: Theme.fontFamily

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

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        objectName: "planEditorTitle"
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 24
        bottomPadding: 0
        horizontalAlignment: Text.AlignLeft
    }
    // The form binds to the fields, so the content is made at once, not deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12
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
                    onAccepted: form.save()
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
                Label {
                    objectName: "planError"
                    visible: form.errorText !== ""
                    text: form.errorText
                    color: Theme.error
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 6
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "planCancel"; text: "إلغاء"; onClicked: dialog.close() }
            FilledButton { objectName: "planSave"; text: "حفظ"; enabled: form.canSubmit; onClicked: form.save() }
        }
    }
}
