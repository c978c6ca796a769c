import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "تصنيف جديد": one name. "حفظ" closes the dialog and hands the name on; a
// refusal comes back as the tab's error snack.
Dialog {
    id: dialog
    objectName: "categoryDialog"
    signal submitted(string name)

    function openEmpty() {
        nameField.text = ""
        open()
    }

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : 380, 380)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 24
    title: "تصنيف جديد"
    font.family: Theme.fontFamily
    onOpened: nameField.input.forceActiveFocus()

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 24
        bottomPadding: 0
        horizontalAlignment: Text.AlignLeft
    }
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12
        FormField {
            id: nameField
            objectName: "categoryName"
            label: "اسم التصنيف"
            Layout.fillWidth: true
            onAccepted: saveButton.clicked()
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 6
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "categoryCancel"; text: "إلغاء"; onClicked: dialog.close() }
            FilledButton {
                id: saveButton
                objectName: "categorySave"
                text: "حفظ"
                onClicked: {
                    dialog.close()
                    dialog.submitted(nameField.text)
                }
            }
        }
    }
}
