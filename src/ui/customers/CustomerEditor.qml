import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Creates or edits a customer. openFor(existing, initialPhone) fills the fields;
// a saved customer comes back through `saved`, a refusal stays in the error line.
Dialog {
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

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : 380, 380)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 24
    title: form.title
    font.family: Theme.fontFamily

    CustomerEditorForm {
        id: form
        state: App
        name: nameField.text
        phone: phoneField.text
        whatsappOptIn: consent.checked
        onSaved: customer => { dialog.close(); dialog.saved(customer) }
    }
    onOpened: nameField.input.forceActiveFocus()

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        objectName: "editorTitle"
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
        spacing: 14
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
        Label {
            objectName: "editorError"
            visible: form.errorText !== ""
            text: form.errorText
            color: Theme.error
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 6
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "editorCancel"; text: "إلغاء"; onClicked: dialog.close() }
            FilledButton { objectName: "editorSave"; text: "حفظ"; enabled: form.canSubmit; onClicked: form.save() }
        }
    }
}
