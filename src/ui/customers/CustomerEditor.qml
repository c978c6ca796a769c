import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Creates or edits a customer. openFor(existing, initialPhone) fills the fields;
// a saved customer comes back through `saved`, a refusal stays in the error line.
FormDialog {
    id: dialog
    objectName: "customerEditor"
    signal saved(var customer)

    // `existing`: a customer record, or null for a new customer.
    function openFor(existing, initialPhone) {
        form.begin(existing ? existing : null, initialPhone ? initialPhone : "")
        nameField.text = form.name
        phoneField.text = form.phone
        consent.checked = form.whatsappOptIn
        open()
    }

    partName: "editor"
    fieldSpacing: 14
    title: form.title
    errorText: form.errorText
    acceptEnabled: form.canSubmit
    onAcceptClicked: form.save()

    CustomerEditorForm {
        id: form
        state: App
        name: nameField.text
        phone: phoneField.text
        whatsappOptIn: consent.checked
        onSaved: customer => { dialog.close(); dialog.saved(customer) }
    }
    onOpened: nameField.input.forceActiveFocus()

    // Enter goes to the next field, and saves from the last.
    FormField {
        id: nameField
        objectName: "editorName"
        label: "الاسم"
        Layout.fillWidth: true
        onAccepted: phoneField.input.forceActiveFocus()
    }
    FormField {
        id: phoneField
        objectName: "editorPhone"
        label: "رقم الجوال"
        placeholderText: "05XXXXXXXX"
        inputMethodHints: Qt.ImhDialableCharactersOnly
        leftToRight: true
        Layout.fillWidth: true
        onAccepted: form.save()
    }
    Switch {
        id: consent
        objectName: "editorConsent"
        text: "يوافق على استلام رسائل واتساب"
        Layout.fillWidth: true
    }
}
