pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// Records that a customer bought a plan, paid outside the application.
// openFor(customerId) with 0 asks for the customer with the picker first; the
// walk-in choice or none stops without a word, no active plan stops with an error
// snack. The confirming button closes the dialog whatever the outcome and says
// how it went in a snack.
Dialog {
    id: dialog
    objectName: "activatePlanDialog"

    function openFor(customerId) {
        if (customerId > 0) {
            begin(customerId)
            return
        }
        // Made for each question and gone after it: a picker kept alive would read
        // every customer again on each change of the data.
        (pickerSource.createObject(dialog, { parent: dialog.parent }) as CustomerPicker).open()
    }
    function begin(customerId) {
        if (form.begin(customerId))
            open()
    }

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : 448, 448)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 24
    title: form.title
    font.family: Theme.fontFamily

    ActivatePlanForm {
        id: form
        state: App
        onFailed: message => Feedback.snack(message, true)
        onActivated: message => Feedback.snack(message)
    }

    Component {
        id: pickerSource
        CustomerPicker {
            id: picker
            onChosen: customer => dialog.begin(customer ? customer.id : 0) // qmllint disable unqualified
            onClosed: picker.destroy()
        }
    }

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        objectName: "activateTitle"
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 24
        bottomPadding: 0
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
    }
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 12
        // No field to type in: Enter confirms once a plan is chosen.
        focus: true
        Keys.onReturnPressed: confirmButton.clicked()
        Keys.onEnterPressed: confirmButton.clicked()
        ScrollView {
            id: scroller
            clip: true
            contentWidth: availableWidth
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: plans.implicitHeight
            ColumnLayout {
                id: plans
                width: scroller.availableWidth
                spacing: 4
                Repeater {
                    model: form.plans
                    ItemDelegate {
                        id: planRow
                        required property int planId
                        required property string name
                        required property string subtitle
                        required property bool selected
                        objectName: "activatePlan_" + planId
                        Layout.fillWidth: true
                        implicitHeight: Math.max(56, implicitContentHeight + 12)
                        leftPadding: 4
                        rightPadding: 8
                        onClicked: form.choosePlan(planId)
                        contentItem: RowLayout {
                            spacing: 4
                            RadioButton {
                                checked: planRow.selected
                                onClicked: form.choosePlan(planRow.planId)
                                Layout.alignment: Qt.AlignVCenter
                            }
                            ColumnLayout {
                                spacing: 0
                                Layout.fillWidth: true
                                Label {
                                    text: planRow.name
                                    font.bold: true
                                    color: Theme.textPrimary
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                    Layout.fillWidth: true
                                }
                                Label {
                                    text: planRow.subtitle
                                    color: Theme.mutedText
                                    font.pointSize: Theme.labelPointSize
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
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
                    objectName: "activateMethod_" + code
                    text: label
                    onClicked: form.chooseMethod(code)
                }
            }
        }
        Label {
            objectName: "activateNote"
            text: form.noteText
            color: Theme.mutedText
            font.pointSize: Theme.smallPointSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.topMargin: 6
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "activateCancel"; text: "إلغاء"; onClicked: dialog.close() }
            FilledButton {
                id: confirmButton
                objectName: "activateConfirm"
                text: "تسجيل الدفع وتفعيل الاشتراك"
                enabled: form.canSubmit
                onClicked: {
                    if (!enabled)
                        return
                    form.confirm()
                    dialog.close()
                }
            }
        }
    }
}
