pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The on-screen invoice of one order, in a card: the shop, the tax header, the
// order's facts, its lines by service type, the totals, what is due, the
// subscription, the notes, the code and the footer, as the printed invoice has
// them. Labels stand at the start (right), values at the end.
Card {
    id: view
    property int orderId: 0
    // On an order's page: the page's backend, whose read of the order is shown.
    property OrderDetailScreen orderPage: null
    implicitHeight: column.implicitHeight + 32

    InvoiceCard {
        id: card
        objectName: "invoiceCard"
        state: view.orderPage ? null : App
        page: view.orderPage
        orderId: view.orderId
    }

    component KeyValue: RowLayout {
        id: row
        property string label
        property string value
        property bool bold: false
        property int pointSize: Theme.bodyPointSize
        property color ink: Theme.textPrimary
        spacing: 8
        Layout.fillWidth: true
        Layout.topMargin: 2
        Layout.bottomMargin: 2
        Label { text: row.label; font.bold: row.bold; font.pointSize: row.pointSize; color: row.ink; Layout.fillWidth: true; elide: Text.ElideRight }
        Label { text: row.value; font.bold: row.bold; font.pointSize: row.pointSize; color: row.ink }
    }
    component Centred: Label {
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.textPrimary
        Layout.fillWidth: true
    }
    component Divider: Rectangle {
        implicitHeight: 1
        color: Theme.divider
        Layout.fillWidth: true
        Layout.topMargin: 6
        Layout.bottomMargin: 6
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 0

        Centred {
            objectName: "invoiceLaundry"
            text: card.laundryName
            font.pointSize: Theme.titlePointSize
            font.bold: true
        }
        Repeater {
            model: card.shopLines
            Centred { required property string modelData; text: modelData; color: Theme.mutedText }
        }
        ColumnLayout {
            visible: card.taxShown
            spacing: 0
            Layout.fillWidth: true
            Layout.topMargin: 6
            Centred { objectName: "invoiceSeller"; visible: text !== ""; text: card.sellerName; font.bold: true }
            Centred { text: card.vatLine }
            Centred { visible: text !== ""; text: card.sellerAddress; font.pointSize: Theme.labelPointSize }
            Centred {
                objectName: "invoiceTitle"
                text: card.taxTitle
                font.pointSize: Theme.headerPointSize
                font.bold: true
                Layout.topMargin: 4
            }
            Centred { visible: text !== ""; text: card.noteReference }
        }
        Divider {}
        Repeater {
            model: card.heading
            KeyValue {
                required label
                required value
                required bold
            }
        }
        Item { implicitHeight: 8 }
        Repeater {
            model: card.sections
            Item {
                id: sectionRow
                required property string kind
                required property string icon
                required property string label
                required property string value
                objectName: "invoice_" + kind
                Layout.fillWidth: true
                implicitHeight: kind === "header" ? chip.implicitHeight + 4 : pair.implicitHeight + (kind === "sum" ? 6 : 0)
                Rectangle {
                    id: chip
                    visible: sectionRow.kind === "header"
                    anchors.left: parent.left
                    implicitWidth: chipRow.implicitWidth + 16
                    implicitHeight: chipRow.implicitHeight + 8
                    radius: 8
                    color: Theme.primaryContainer
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        Icon { glyph: sectionRow.icon; size: 18; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                        Label { text: sectionRow.label; font.bold: true; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                RowLayout {
                    id: pair
                    visible: sectionRow.kind !== "header"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    spacing: 8
                    Label { text: sectionRow.label; font.bold: sectionRow.kind === "sum"; color: Theme.textPrimary; Layout.fillWidth: true; topPadding: 2; bottomPadding: 2 }
                    Label { text: sectionRow.value; font.bold: sectionRow.kind === "sum"; color: Theme.textPrimary }
                }
            }
        }
        KeyValue {
            visible: card.special !== ""
            label: "الخدمة الخاصة"
            value: card.special
            bold: true
            Layout.bottomMargin: 4
        }
        Divider {}
        Repeater {
            model: card.totals
            KeyValue {
                required label
                required value
                required bold
                required property bool large
                pointSize: large ? 18 : Theme.bodyPointSize
            }
        }
        KeyValue {
            objectName: "invoiceStatus"
            visible: card.statusShown
            label: card.statusLabel
            value: card.statusValue
            bold: true
            ink: card.statusDue ? Theme.error : Theme.success
        }
        Divider { visible: card.subscription.count > 0 }
        Repeater {
            model: card.subscription
            KeyValue {
                required label
                required value
                required bold
                required property int index
                ink: index === 0 ? "#166534" : Theme.textPrimary
            }
        }
        Label {
            visible: card.notes !== ""
            text: card.notes
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            Layout.fillWidth: true
            Layout.topMargin: 6
        }
        Item { implicitHeight: 12 }
        CodeSymbol {
            objectName: "invoiceCode"
            payload: card.codePayload
            qr: card.codeQr
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: card.codeQr ? 150 : 260
            Layout.preferredHeight: card.codeQr ? 150 : 70
        }
        TextEdit {
            visible: !card.codeQr
            text: card.codeText
            readOnly: true
            selectByMouse: true
            font.pointSize: 18
            font.bold: true
            font.letterSpacing: 3
            color: Theme.textPrimary
            horizontalAlignment: Text.AlignHCenter
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
        }
        Centred {
            visible: card.codeQr
            text: card.codeText
            font.pointSize: Theme.labelPointSize
            Layout.topMargin: 4
        }
        Centred {
            visible: text !== ""
            text: card.footer
            color: Theme.mutedText
            Layout.topMargin: 8
        }
    }
}
