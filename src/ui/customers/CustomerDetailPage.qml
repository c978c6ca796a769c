pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One customer, pushed above the frame: the figures, the lots, the orders and the
// credit ledger in three tabs, with edit and delete. Plan activation, debt
// settlement and the order's page are asked of the owner by signals.
Rectangle {
    id: page
    property int customerId
    signal activatePlanRequested(int customerId)
    signal settleRequested(int customerId)
    signal openOrder(int orderId)
    color: Theme.pageBackground

    CustomerDetailScreen {
        id: detail
        state: App
        customerId: page.customerId
        onFailed: message => Feedback.snack(message, true)
    }

    function back() { page.StackView.view.pop() }
    function askDelete() {
        Feedback.withOwner(detail.ownerReasonFor("delete_customer"), () => {
            Feedback.confirm("حذف العميل " + detail.name + "؟", "حذف", yes => {
                if (yes && detail.remove())
                    page.back()
            })
        })
    }

    component Figure: Card {
        id: figure
        property string caption
        property string value
        property color tone: Theme.textPrimary
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: figureColumn.implicitHeight + 24
        ColumnLayout {
            id: figureColumn
            anchors.fill: parent
            anchors.margins: 12
            spacing: 2
            Label {
                text: figure.caption
                color: Theme.mutedText
                font.pointSize: Theme.labelPointSize
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: "figureValue"
                text: figure.value
                color: figure.tone
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: Theme.tileValueMinPointSize
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
    }

    component Line: ItemDelegate {
        id: line
        property string title
        property string subtitle
        property string glyph
        property color glyphTone: Theme.mutedText
        property string endText
        property color endTone: Theme.textPrimary
        property string endNote
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: Math.max(60, implicitContentHeight + 18)
        leftPadding: 16
        rightPadding: 16
        contentItem: RowLayout {
            spacing: 12
            Icon { visible: line.glyph !== ""; glyph: line.glyph; color: line.glyphTone }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true
                Label {
                    text: line.title
                    font.bold: true
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Label {
                    text: line.subtitle
                    color: Theme.mutedText
                    font.pointSize: Theme.labelPointSize
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
            }
            ColumnLayout {
                spacing: 0
                Layout.alignment: Qt.AlignVCenter
                Label {
                    visible: line.endText !== ""
                    text: line.endText
                    color: line.endTone
                    font.bold: true
                    Layout.alignment: Qt.AlignRight
                }
                Label {
                    visible: line.endNote !== ""
                    text: line.endNote
                    color: Theme.mutedText
                    font.pointSize: Theme.smallPointSize
                    Layout.alignment: Qt.AlignRight
                }
            }
        }
        background: Rectangle {
            color: line.down ? Theme.tint(Theme.primary, 30) : "transparent"
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Theme.divider
            }
        }
    }

    component EmptyText: Label {
        anchors.centerIn: parent
        color: Theme.mutedText
        font.pointSize: Theme.bodyPointSize
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: detail.name
        IconButton {
            objectName: "customerEdit"
            visible: detail.found
            iconName: "edit"
            tip: "تعديل"
            onClicked: editor.openFor(detail.customer, "")
        }
        IconButton {
            objectName: "customerDelete"
            visible: detail.found
            iconName: "delete"
            tip: "حذف"
            onClicked: page.askDelete()
        }
        PlainButton {
            objectName: "backButton"
            text: "رجوع"
            onClicked: page.back()
        }
    }

    Label {
        objectName: "customerMissing"
        visible: !detail.found
        anchors.centerIn: parent
        text: "العميل غير موجود"
        color: Theme.mutedText
        font.pointSize: Theme.bodyPointSize
    }

    ColumnLayout {
        visible: detail.found
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 0

        TabBar {
            id: tabs
            objectName: "customerTabs"
            Layout.fillWidth: true
            TabButton { objectName: "tabLots"; text: "الاشتراك" }
            TabButton { objectName: "tabOrders"; text: "الطلبات" }
            TabButton { objectName: "tabLedger"; text: "سجل الرصيد" }
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Layout.margins: Theme.pageMargin
            Figure { caption: "رصيد الاشتراك"; value: detail.creditText; tone: Theme.tone("green") }
            Figure { caption: "الدين"; value: detail.debtText; tone: detail.owes ? Theme.error : Theme.mutedText }
            Figure { caption: "الجوال"; value: detail.phoneText }
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Layout.leftMargin: Theme.pageMargin
            Layout.rightMargin: Theme.pageMargin
            Layout.bottomMargin: 8
            FilledButton {
                objectName: "activatePlan"
                text: "تفعيل اشتراك"
                iconName: "card_membership"
                onClicked: page.activatePlanRequested(page.customerId)
            }
            FilledButton {
                objectName: "settleDebt"
                visible: detail.owes
                text: "تسجيل سداد دين"
                iconName: "payments"
                fill: Theme.tone("green")
                onClicked: page.settleRequested(page.customerId)
            }
            Item { Layout.fillWidth: true }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.card
            StackLayout {
                anchors.fill: parent
                currentIndex: tabs.currentIndex

                ListView {
                    id: lotList
                    objectName: "lotList"
                    clip: true
                    model: detail.lots
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Line {
                        required glyph
                        required property bool active
                        required title
                        required subtitle
                        required property string amountText
                        objectName: "lotRow"
                        glyphTone: active ? Theme.tone("purple") : Theme.mutedText
                        endText: amountText
                    }
                    EmptyText { visible: lotList.count === 0; text: "لا توجد اشتراكات" }
                }
                ListView {
                    id: orderList
                    objectName: "orderList"
                    clip: true
                    model: detail.orders
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Line {
                        required property int orderId
                        required title
                        required subtitle
                        required property string restText
                        objectName: "orderRow"
                        endText: restText
                        endTone: Theme.error
                        onClicked: page.openOrder(orderId)
                    }
                    EmptyText { visible: orderList.count === 0; text: "لا توجد طلبات" }
                }
                ListView {
                    id: ledgerList
                    objectName: "ledgerList"
                    clip: true
                    model: detail.ledger
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Line {
                        required title
                        required subtitle
                        required property string amountText
                        required property bool negative
                        required property string balanceText
                        objectName: "ledgerRow"
                        endText: amountText
                        endTone: negative ? Theme.error : Theme.tone("green")
                        endNote: balanceText
                    }
                    EmptyText { visible: ledgerList.count === 0; text: "لا توجد حركات" }
                }
            }
        }
    }

    CustomerEditor { id: editor }
}
