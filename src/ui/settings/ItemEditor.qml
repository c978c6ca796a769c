pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Creates or edits a catalogue item: name, category, the two switches and, for
// each service type in its fixed order, whether it is offered and at what price.
// openFor(id) reads the item afresh (0 for a new one); a refusal stays in the
// error line with the input.
FormDialog {
    id: dialog
    objectName: "itemEditor"

    function openFor(itemId) {
        form.begin(itemId)
        nameField.text = form.name
        categoryBox.currentIndex = Math.max(0, categoryBox.indexOfValue(form.categoryId))
        activeSwitch.checked = form.active
        perMeterSwitch.checked = form.perMeter
        open()
    }

    partName: "item"
    maxWidth: 488
    errorText: form.errorText
    acceptEnabled: form.canSubmit
    onAcceptClicked: form.save()

    title: form.title

    ItemEditorForm {
        id: form
        objectName: "itemEditorForm"
        state: App
        name: nameField.text
        categoryId: categoryBox.currentValue === undefined ? 0 : categoryBox.currentValue
        active: activeSwitch.checked
        perMeter: perMeterSwitch.checked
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
            spacing: 10
            FormField {
                id: nameField
                objectName: "itemName"
                label: "اسم الصنف"
                Layout.fillWidth: true
                onAccepted: form.save()
            }
            ComboBox {
                id: categoryBox
                objectName: "itemCategory"
                model: form.categories
                textRole: "name"
                valueRole: "categoryId"
                Layout.fillWidth: true
            }
            Switch {
                id: activeSwitch
                objectName: "itemActive"
                text: "الصنف فعّال"
                Layout.fillWidth: true
            }
            Switch {
                id: perMeterSwitch
                objectName: "itemPerMeter"
                text: "يُباع بالمتر (مثل السجاد): السعر لكل متر والكمية بالأمتار"
                Layout.fillWidth: true
            }
            Label {
                text: "الأسعار حسب نوع الخدمة"
                font.bold: true
                color: Theme.textPrimary
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Repeater {
                model: form.services
                delegate: RowLayout {
                    id: serviceRow
                    required property string code
                    required property string label
                    required property string glyph
                    required property bool offered
                    required property string price
                    objectName: "service_" + code
                    spacing: 8
                    Layout.fillWidth: true
                    Switch {
                        objectName: "offered"
                        checked: serviceRow.offered
                        onToggled: form.setOffered(serviceRow.code, checked)
                    }
                    Icon { glyph: serviceRow.glyph; color: Theme.slate; size: 20 }
                    Label {
                        text: serviceRow.label
                        color: Theme.textPrimary
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    TextField {
                        objectName: "price"
                        text: serviceRow.price
                        enabled: serviceRow.offered
                        placeholderText: "السعر"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        selectByMouse: true
                        Layout.preferredWidth: 120
                        onTextEdited: form.setPrice(serviceRow.code, text)
                        onAccepted: form.save()
                    }
                }
            }
        }
    }
}
