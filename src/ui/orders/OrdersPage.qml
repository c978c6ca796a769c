pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The orders, newest first: a search by order number or the customer's name or
// phone, status chips, and one row per order.
Rectangle {
    id: page
    color: Theme.pageBackground
    signal openOrder(int orderId)

    OrderList {
        id: list
        objectName: "orderList"
        state: App
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "الطلبات"
    }

    ColumnLayout {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        spacing: 8

        SearchField {
            objectName: "orderSearch"
            placeholderText: "رقم الطلب أو اسم/جوال العميل"
            text: list.query
            onTextChanged: list.query = text
            Layout.fillWidth: true
            Layout.leftMargin: Theme.pageMargin
            Layout.rightMargin: Theme.pageMargin
        }
        ListView {
            objectName: "statusChips"
            orientation: ListView.Horizontal
            spacing: 6
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            Layout.leftMargin: Theme.pageMargin
            Layout.rightMargin: Theme.pageMargin
            model: list.chips
            delegate: ChoiceChip {
                required property string code
                required property string label
                required selected
                objectName: "status_" + (code === "" ? "all" : code)
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                text: label
                onClicked: list.status = code
            }
        }
        ListView {
            id: rows
            objectName: "orderRows"
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            model: list.rows
            delegate: ItemDelegate {
                id: row
                required property int orderId
                required property int orderNo
                required property string status
                required property string title
                required property string subtitle
                required property string totalText
                required property string restText
                objectName: "orderRow_" + orderNo
                width: rows.width
                padding: 12
                leftPadding: Theme.pageMargin
                rightPadding: Theme.pageMargin
                onClicked: page.openOrder(orderId)
                background: Rectangle {
                    color: row.down ? Theme.primaryContainer : Theme.card
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.divider }
                }
                contentItem: RowLayout { // qmllint disable deferred-property-id
                    spacing: 12
                    Rectangle {
                        id: badge
                        readonly property color tone: Theme.statusColor(row.status)
                        implicitWidth: 48
                        implicitHeight: 48
                        radius: 24
                        color: Theme.tint(tone, 30)
                        Label {
                            anchors.centerIn: parent
                            text: String(row.orderNo)
                            color: badge.tone
                            font.bold: true
                            font.pointSize: row.orderNo > 9999 ? Theme.smallPointSize : Theme.labelPointSize
                        }
                    }
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label { text: row.title; font.bold: true; color: Theme.textPrimary; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label {
                            text: row.subtitle
                            color: Theme.mutedText
                            font.pointSize: Theme.labelPointSize
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    // End-aligned: the layout's mirroring turns right into left.
                    ColumnLayout {
                        spacing: 0
                        Label { text: row.totalText; font.bold: true; color: Theme.textPrimary; Layout.alignment: Qt.AlignRight }
                        Label {
                            objectName: "orderRest"
                            visible: row.restText !== ""
                            text: row.restText
                            color: Theme.error
                            font.pointSize: Theme.labelPointSize
                            Layout.alignment: Qt.AlignRight
                        }
                    }
                }
            }
            Label {
                objectName: "ordersEmpty"
                anchors.centerIn: parent
                visible: rows.count === 0
                text: list.emptyText
                color: Theme.mutedText
            }
        }
    }
}
