pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One order, pushed above the frame: its status and what is still owed, the
// action card, the on-screen invoice and the status history; send and print in
// the header. Settling a delivered order's debt is asked of the owner.
Rectangle {
    id: page
    property int orderId: 0
    signal settleRequested(int customerId)
    readonly property alias backend: order
    color: Theme.pageBackground

    OrderDetailScreen {
        id: order
        objectName: "orderPage"
        state: App
        orderId: page.orderId
    }
    InvoiceActions {
        id: actions
        state: App
        feedback: Feedback
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: order.exists ? order.title : ""
        PlainButton {
            objectName: "orderSend"
            visible: order.exists && order.hasCustomer
            text: "واتساب"
            ToolTip.visible: hovered
            ToolTip.text: "إرسال الفاتورة PDF على واتساب"
            onClicked: actions.sendWhatsapp(page.orderId)
        }
        PlainButton {
            objectName: "orderPrint"
            visible: order.exists
            text: "طباعة"
            ToolTip.visible: hovered
            ToolTip.text: "طباعة"
            onClicked: actions.printOrder(page.orderId)
        }
        PlainButton {
            objectName: "backButton"
            text: "رجوع"
            onClicked: page.StackView.view.pop()
        }
    }

    Label {
        objectName: "orderMissing"
        visible: !order.exists
        anchors.centerIn: parent
        text: "الطلب غير موجود"
        color: Theme.mutedText
    }

    Flickable {
        id: scroll
        visible: order.exists
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(scroll.width - 32, 760)
            x: (scroll.width - width) / 2
            y: 16
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Rectangle {
                    id: statusChip
                    readonly property color tone: Theme.statusColor(order.status)
                    implicitWidth: statusRow.implicitWidth + 20
                    implicitHeight: 34
                    radius: 17
                    color: Theme.tint(tone, 30)
                    Row {
                        id: statusRow
                        anchors.centerIn: parent
                        spacing: 8
                        Rectangle { width: 10; height: 10; radius: 5; color: statusChip.tone; anchors.verticalCenter: parent.verticalCenter }
                        Label { objectName: "orderStatus"; text: order.statusLabel; font.bold: true; color: Theme.textPrimary }
                    }
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    visible: order.restText !== ""
                    implicitWidth: restLabel.implicitWidth + 20
                    implicitHeight: 34
                    radius: 17
                    color: Theme.errorContainer
                    Label { id: restLabel; objectName: "orderRest"; anchors.centerIn: parent; text: order.restText; color: Theme.error; font.bold: true }
                }
            }

            OrderActions {
                objectName: "orderActions"
                orderPage: page.backend
                onSettleRequested: customerId => page.settleRequested(customerId)
                Layout.fillWidth: true
            }

            InvoiceView {
                orderId: page.orderId
                orderPage: page.backend
                Layout.fillWidth: true
            }

            Card {
                id: historyCard
                property bool open: false
                Layout.fillWidth: true
                implicitHeight: historyColumn.implicitHeight + 16
                ColumnLayout {
                    id: historyColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 8
                    spacing: 4
                    ItemDelegate {
                        objectName: "historyToggle"
                        Layout.fillWidth: true
                        onClicked: historyCard.open = !historyCard.open
                        background: Item {}
                        contentItem: RowLayout {
                            Icon { glyph: "history"; color: Theme.primary }
                            Label { text: "سجل الحالات"; font.bold: true; color: Theme.textPrimary; Layout.fillWidth: true }
                            Icon { glyph: historyCard.open ? "expand_less" : "expand_more"; color: Theme.slate }
                        }
                    }
                    Repeater {
                        model: historyCard.open ? order.history : null
                        ColumnLayout {
                            id: entry
                            required property string title
                            required property string subtitle
                            objectName: "historyEntry"
                            spacing: 0
                            Layout.fillWidth: true
                            Layout.leftMargin: 12
                            Layout.rightMargin: 12
                            Label { text: entry.title; color: Theme.textPrimary; Layout.fillWidth: true }
                            Label { text: entry.subtitle; color: Theme.mutedText; font.pointSize: Theme.labelPointSize; Layout.fillWidth: true }
                        }
                    }
                }
            }
        }
    }
}
