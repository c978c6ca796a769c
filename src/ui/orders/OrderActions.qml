pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The action card of an order's page: what the clerk can do with the order in
// its status. Every figure and text comes from its form (OrderActionsForm) over
// the page's read of the order; the card asks before a delivery that leaves a
// debt and before a cancellation.
Card {
    id: card
    // The page's backend; without one the card is idle.
    property OrderDetailScreen orderPage: null
    // "تسجيل سداد من العميل" of a delivered order with a debt.
    signal settleRequested(int customerId)

    readonly property string status: form.status
    readonly property bool paidCard: status === "ready" && form.fullyPaid

    OrderActionsForm {
        id: form
        objectName: "orderActionsForm"
        state: App
        page: card.orderPage
        onDone: message => Feedback.snack(message)
        onFailed: message => Feedback.snack(message, true)
    }

    function deliver() {
        if (form.debtQuestion === "") {
            form.deliver()
            return
        }
        Feedback.confirm(form.debtQuestion, "تسليم مع دين", yes => {
            if (yes)
                form.deliver()
        })
    }
    // A paid order asks for the owner's PIN first, when one is set.
    function askCancel() {
        Feedback.withOwner(form.ownerReasonForCancel(), () => {
            Feedback.confirm(form.cancelQuestion, "إلغاء الطلب", yes => {
                if (yes)
                    form.cancel()
            })
        })
    }

    component CardButton: PlainButton {
        id: outlined
        property bool danger: false
        ink: danger ? Theme.error : Theme.primary
        background: Rectangle {
            radius: Theme.buttonRadius
            color: outlined.down ? Theme.tint(outlined.ink, 40) : "transparent"
            border.width: 1
            border.color: outlined.enabled ? outlined.ink : Theme.divider
        }
    }
    component Title: Label {
        font.bold: true
        font.pointSize: Theme.bannerTitlePointSize
        color: Theme.textPrimary
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }

    color: paidCard ? Theme.successContainer : Theme.card
    border.color: paidCard ? Theme.success : Theme.cardBorder
    implicitHeight: body.implicitHeight + 32

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        // ---- in progress
        Flow {
            visible: card.status === "in_progress"
            spacing: 8
            Layout.fillWidth: true
            FilledButton {
                objectName: "markReady"
                iconName: "check_circle"
                text: "تحويل إلى جاهز (مثل المسحة الأولى)"
                fill: Theme.success
                onClicked: form.markReady()
            }
            CardButton { objectName: "cancelOrder"; danger: true; text: "إلغاء الطلب"; onClicked: card.askCancel() }
        }

        // ---- ready and paid in full
        RowLayout {
            visible: card.paidCard
            spacing: 8
            Layout.fillWidth: true
            Icon { glyph: "verified"; color: Theme.success }
            Title { objectName: "paidTitle"; text: "الطلب مدفوع بالكامل" }
        }
        Label {
            objectName: "paidLine"
            visible: card.paidCard && form.paidLine !== ""
            text: form.paidLine
            color: Theme.slate
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }

        // ---- ready with something to pay: the delivery card
        ColumnLayout {
            visible: card.status === "ready" && !form.fullyPaid
            spacing: 12
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                Title { text: "تأكيد الدفع والتسليم" }
                Label { objectName: "dueText"; text: form.dueText; font.bold: true; color: Theme.textPrimary }
            }
            Rectangle {
                objectName: "creditBox"
                visible: form.creditOffered
                Layout.fillWidth: true
                implicitHeight: creditColumn.implicitHeight + 24
                radius: 12
                color: Theme.membershipContainer
                ColumnLayout {
                    id: creditColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 8
                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true
                        Icon { glyph: "card_membership"; color: Theme.tone("purple") }
                        ColumnLayout {
                            spacing: 0
                            Layout.fillWidth: true
                            Label {
                                text: form.creditBoxText
                                font.bold: true
                                color: Theme.textPrimary
                                elide: Text.ElideRight
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                            Label {
                                visible: form.expiryText !== ""
                                text: form.expiryText
                                color: Theme.mutedText
                                font.pointSize: Theme.labelPointSize
                                horizontalAlignment: Text.AlignLeft
                                Layout.fillWidth: true
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        Layout.fillWidth: true
                        FormField {
                            id: creditField
                            objectName: "creditField"
                            label: "الخصم من الاشتراك"
                            text: form.creditText
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            leftToRight: true
                            onEdited: form.creditText = creditField.text
                            Layout.fillWidth: true
                        }
                        CardButton {
                            objectName: "mostCredit"
                            text: "أقصى خصم"
                            onClicked: form.takeMostCredit()
                            Layout.alignment: Qt.AlignBottom
                        }
                    }
                }
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                FormField {
                    id: receivedField
                    objectName: "receivedField"
                    label: "المبلغ المستلم من العميل (خارج التطبيق)"
                    text: form.receivedText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    leftToRight: true
                    onEdited: form.receivedText = receivedField.text
                    Layout.fillWidth: true
                }
                CardButton {
                    objectName: "receiveRest"
                    text: "كامل المتبقي"
                    onClicked: form.receiveRest()
                    Layout.alignment: Qt.AlignBottom
                }
                CardButton {
                    objectName: "deferAll"
                    visible: form.deferredAllowed
                    enabled: form.hasCustomer
                    danger: true
                    text: "آجل"
                    onClicked: form.deferAll()
                    Layout.alignment: Qt.AlignBottom
                }
            }
            Label {
                objectName: "deferNote"
                visible: form.deferredAllowed && !form.hasCustomer
                text: "الدفع الآجل يتطلب عميلاً مسجّلاً"
                color: Theme.mutedText
                font.pointSize: Theme.smallPointSize
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Flow {
                spacing: 8
                Layout.fillWidth: true
                Repeater {
                    model: form.methods
                    ChoiceChip {
                        id: methodChip
                        required property string code
                        required property string label
                        required selected
                        objectName: "method_" + code
                        text: label
                        onClicked: form.payMethod = methodChip.code
                    }
                }
            }
            FormField {
                id: noteField
                objectName: "payNote"
                label: "ملاحظة الدفع (اختياري)"
                text: form.note
                onEdited: form.note = noteField.text
                Layout.fillWidth: true
            }
            Rectangle {
                objectName: "leftBox"
                visible: form.warningText !== ""
                Layout.fillWidth: true
                implicitHeight: warning.implicitHeight + (form.leftBox ? 20 : 0)
                radius: 10
                color: form.leftBox ? Theme.errorContainer : "transparent"
                Label {
                    id: warning
                    objectName: "deliveryWarning"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: form.leftBox ? 10 : 0
                    text: form.warningText
                    color: Theme.error
                    font.bold: form.leftBox
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                }
            }
        }

        // ---- ready: deliver, undo, cancel
        Flow {
            visible: card.status === "ready"
            spacing: 8
            Layout.fillWidth: true
            FilledButton {
                objectName: "deliver"
                iconName: "check_circle"
                text: form.fullyPaid ? "تأكيد التسليم" : form.deliverText
                fill: !form.fullyPaid && form.deliverLeavesDebt ? Theme.error : Theme.primary
                enabled: form.fullyPaid || form.deliverEnabled
                onClicked: card.deliver()
            }
            CardButton { objectName: "undoReady"; text: "تراجع إلى قيد التنفيذ"; onClicked: Feedback.withOwner(form.ownerReasonFor("undo_ready"), () => form.undoReady()) }
            CardButton { objectName: "cancelReady"; danger: true; text: "إلغاء الطلب"; onClicked: card.askCancel() }
        }

        // ---- delivered
        ColumnLayout {
            visible: card.status === "delivered"
            spacing: 10
            Layout.fillWidth: true
            Title { objectName: "deliveredText"; text: form.deliveredText }
            Label {
                objectName: "debtLine"
                visible: form.debtLine !== ""
                text: form.debtLine
                color: Theme.error
                font.bold: true
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            FilledButton {
                objectName: "settleOrderDebt"
                visible: form.debtLine !== ""
                enabled: form.hasCustomer
                iconName: "payments"
                text: "تسجيل سداد من العميل"
                onClicked: card.settleRequested(form.customerId)
            }
        }

        // ---- cancelled
        Title {
            objectName: "cancelledText"
            visible: card.status === "cancelled"
            text: "هذا الطلب ملغي"
            color: Theme.error
        }
    }
}
