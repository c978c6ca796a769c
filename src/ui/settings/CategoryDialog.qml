import QtQuick.Layouts
import Lumara

// "تصنيف جديد": one name. "حفظ" closes the dialog and hands the name on; a
// refusal comes back as the tab's error snack.
FormDialog {
    id: dialog
    objectName: "categoryDialog"
    signal submitted(string name)

    function openEmpty() {
        nameField.text = ""
        open()
    }

    partName: "category"
    onAcceptClicked: {
        close()
        submitted(nameField.text)
    }

    title: "تصنيف جديد"
    onOpened: nameField.input.forceActiveFocus()

    FormField {
        id: nameField
        objectName: "categoryName"
        label: "اسم التصنيف"
        Layout.fillWidth: true
        onAccepted: dialog.acceptClicked()
    }
}
