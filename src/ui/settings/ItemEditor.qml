pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Creates or edits a catalogue item: name, category, the two switches and, for
// each service type in its fixed order, whether it is offered and at what price.
// openFor(id) reads the item afresh (0 for a new one); a refusal stays in the
// error line with the input.
Dialog {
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

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : 488, 488)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 24
    title: form.title
    font.family: Theme.fontFamily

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

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        objectName: "itemEditorTitle"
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
        // Under the scrolling fields, so a refusal shows however far they are scrolled.
        Label {
            objectName: "itemError"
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
            PlainButton { objectName: "itemCancel"; text: "إلغاء"; onClicked: dialog.close() }
            FilledButton { objectName: "itemSave"; text: "حفظ"; enabled: form.canSubmit; onClicked: form.save() }
        }
    }
}
