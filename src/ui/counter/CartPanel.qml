pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The cart and its checkout, top to bottom: the customer, the credit switch, the
// lines grouped by service type, discount and notes, the special options, the
// totals, the payment block and the create button. Beside the grid on a wide
// window, in the bottom sheet on a narrow one; both show the same desk.
Rectangle {
    id: panel
    // The page hands its desk over; alone (a file loaded by itself) it shows an empty one.
    property NewOrderScreen desk: NewOrderScreen {}
    signal createRequested()
    color: Theme.card

    Flickable {
        id: scroll
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        anchors.bottomMargin: 17
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 12
            y: 12
            width: scroll.width - 24
            spacing: 10

            CustomerSelector {
                objectName: "customerSelector"
                customer: panel.desk.customer
                walkIn: panel.desk.walkIn
                Layout.fillWidth: true
                onPicked: customer => panel.desk.pickCustomer(customer)
                onWalkInChosen: panel.desk.chooseWalkIn()
                onCleared: panel.desk.clearCustomer()
            }
            Switch {
                objectName: "useCreditSwitch"
                visible: panel.desk.creditSwitchShown
                text: panel.desk.creditSwitchText
                checked: panel.desk.useCredit
                onToggled: panel.desk.setUseCredit(checked)
                Layout.fillWidth: true
            }

            Label {
                objectName: "cartEmpty"
                visible: panel.desk.cartLines.count === 0
                text: "اختر نوع الخدمة ثم اضغط على الأصناف"
                color: Theme.mutedText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                topPadding: 24
                bottomPadding: 24
                Layout.fillWidth: true
            }
            Repeater {
                model: panel.desk.cartLines
                Rectangle {
                    id: line
                    required property string key
                    required property bool header
                    required property string icon
                    required property string title
                    required property string detail
                    required property string quantityText
                    required property string amountText
                    required property int itemId
                    required property string type
                    // False for an entry that can no longer be ordered: only its minus button.
                    required property bool available
                    objectName: header ? "cartGroup_" + type : "cartLine_" + key
                    Layout.fillWidth: true
                    implicitHeight: header ? 40 : lineRow.implicitHeight + 12
                    radius: 10
                    color: header ? Theme.primaryContainer : "transparent"

                    RowLayout {
                        visible: line.header
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 8
                        Icon { glyph: line.icon; size: 20; color: Theme.primary }
                        Label { text: line.title; font.bold: true; color: Theme.textPrimary; Layout.fillWidth: true }
                        Label { text: line.amountText; font.bold: true; color: Theme.textPrimary }
                    }
                    RowLayout {
                        id: lineRow
                        visible: !line.header
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 4
                        anchors.rightMargin: 4
                        spacing: 4
                        ColumnLayout {
                            spacing: 0
                            Layout.fillWidth: true
                            Label { text: line.title; elide: Text.ElideRight; color: Theme.textPrimary; Layout.fillWidth: true }
                            Label {
                                objectName: "lineDetail"
                                text: line.detail
                                color: line.available ? Theme.mutedText : Theme.error
                                font.pointSize: Theme.labelPointSize
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        RoundButton {
                            objectName: "lineMinus"
                            implicitWidth: 32
                            implicitHeight: 32
                            padding: 0
                            flat: true
                            onClicked: panel.desk.changeLine(line.itemId, line.type, -1)
                            contentItem: Icon { glyph: "remove"; size: 18; color: Theme.error }
                        }
                        Label {
                            objectName: "lineQuantity"
                            text: line.quantityText
                            font.bold: true
                            horizontalAlignment: Text.AlignHCenter
                            Layout.minimumWidth: 24
                        }
                        RoundButton {
                            objectName: "linePlus"
                            visible: line.available
                            implicitWidth: 32
                            implicitHeight: 32
                            padding: 0
                            flat: true
                            onClicked: panel.desk.changeLine(line.itemId, line.type, 1)
                            contentItem: Icon { glyph: "add"; size: 18; color: Theme.primary }
                        }
                        Label {
                            objectName: "lineAmount"
                            text: line.amountText
                            horizontalAlignment: Text.AlignRight // the end edge, mirrored
                            color: Theme.textPrimary
                            Layout.preferredWidth: 64
                        }
                    }
                }
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                FormField {
                    objectName: "discountField"
                    label: "خصم"
                    text: panel.desk.discountText
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    input.onTextEdited: panel.desk.setDiscountText(input.text)
                }
                FormField {
                    objectName: "notesField"
                    label: "ملاحظات"
                    text: panel.desk.notes
                    Layout.fillWidth: true
                    Layout.preferredWidth: 2
                    input.onTextEdited: panel.desk.setNotes(input.text)
                }
            }

            Label {
                objectName: "discountError"
                visible: panel.desk.discountError !== ""
                text: panel.desk.discountError
                color: Theme.error
                Layout.fillWidth: true
            }

            HandlingPicker {
                desk: panel.desk
                Layout.fillWidth: true
            }
        }
    }

    // The totals, the payment and the create button stay in view below the lines,
    // however long the cart.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        anchors.bottomMargin: 8
        height: 1
        color: Theme.divider
    }
    ColumnLayout {
        id: footer
        objectName: "cartFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: createButton.top
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 8
        spacing: 10

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            AmountRow { objectName: "subtotalRow"; label: "المجموع"; amount: panel.desk.subtotalText; Layout.fillWidth: true }
            AmountRow {
                objectName: "discountRow"
                visible: panel.desk.discountShown
                label: "الخصم"
                amount: panel.desk.discountAmountText
                Layout.fillWidth: true
            }
            AmountRow {
                objectName: "totalRow"
                label: "الإجمالي"
                amount: panel.desk.totalText
                bold: true
                large: true
                Layout.fillWidth: true
            }
            AmountRow {
                objectName: "creditRow"
                visible: panel.desk.creditShown
                label: "يُخصم من الاشتراك"
                amount: panel.desk.creditText
                ink: Theme.tone("purple")
                Layout.fillWidth: true
            }
            AmountRow {
                objectName: "remainingRow"
                visible: panel.desk.creditShown
                label: "المتبقي على العميل"
                amount: panel.desk.remainingText
                bold: true
                Layout.fillWidth: true
            }
        }

        Rectangle {
            objectName: "paymentBlock"
            visible: panel.desk.paymentShown
            Layout.fillWidth: true
            implicitHeight: payment.implicitHeight + 20
            radius: 12
            color: panel.desk.paidNow ? Theme.successContainer : Theme.pageBackground
            border.width: panel.desk.paidNow ? 1 : 0
            border.color: Theme.success
            ColumnLayout {
                id: payment
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                spacing: 6
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label { text: "مدفوع الآن"; font.bold: true; color: Theme.textPrimary }
                        Label {
                            objectName: "paidSubtitle"
                            text: panel.desk.paidSubtitle
                            color: Theme.mutedText
                            font.pointSize: Theme.labelPointSize
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    Switch {
                        objectName: "paidNowSwitch"
                        checked: panel.desk.paidNow
                        onToggled: panel.desk.setPaidNow(checked)
                    }
                }
                Flow {
                    visible: panel.desk.paidNow
                    spacing: 6
                    Layout.fillWidth: true
                    Repeater {
                        model: panel.desk.methods
                        ChoiceChip {
                            required property string code
                            required property string label
                            required selected
                            objectName: "method_" + code
                            text: label
                            onClicked: panel.desk.choosePayment(code)
                        }
                    }
                }
            }
        }
        AmountRow {
            visible: panel.desk.paymentShown && panel.desk.paidNow
            label: "المتبقي بعد الدفع"
            amount: panel.desk.paidRestText
            bold: true
            Layout.fillWidth: true
        }
    }

    FilledButton {
        id: createButton
        objectName: "createOrder"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        text: panel.desk.createLabel
        iconName: "check"
        enabled: panel.desk.canCreate
        onClicked: panel.createRequested()
    }
}
