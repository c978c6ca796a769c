import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The frame of every dialog that asks for something: a title, the fields (the
// children), an error line and the cancel/accept row, centred over the window,
// closed by Escape. The dialog is never taller than the window: a long form puts
// its fields in a ScrollView of its own (the item and plan editors).
// The parts are named after `partName`: <partName>Title, <partName>Error,
// <partName>Cancel and <partName>Save, for tests.
// "accept" is the dialog's main action; Enter in a field calls the same through
// the page's own onAccepted, and the form's single flight refuses repeats.
Dialog {
    id: dialog
    property string partName
    property int maxWidth: 380
    // Between the fields, the error line and the buttons.
    property int fieldSpacing: 12
    // The form's refusal; the line is hidden while it is empty.
    property string errorText
    property string acceptText: "حفظ"
    property bool acceptEnabled: true
    default property alias fields: fieldColumn.data
    // The accept button was clicked.
    signal acceptClicked()

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : maxWidth, maxWidth)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 24
    font.family: Theme.fontFamily

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        objectName: dialog.partName + "Title"
        visible: dialog.title !== ""
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 24
        bottomPadding: 0
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
    }
    // The fields are placed at once, not deferred: forms bind to them.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: dialog.fieldSpacing
        ColumnLayout {
            id: fieldColumn
            spacing: dialog.fieldSpacing
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Label {
            objectName: dialog.partName + "Error"
            visible: dialog.errorText !== ""
            text: dialog.errorText
            color: Theme.error
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 6
            Item { Layout.fillWidth: true }
            PlainButton {
                objectName: dialog.partName + "Cancel"
                text: "إلغاء"
                onClicked: dialog.close()
            }
            FilledButton {
                objectName: dialog.partName + "Save"
                text: dialog.acceptText
                enabled: dialog.acceptEnabled
                onClicked: dialog.acceptClicked()
            }
        }
    }
}
