pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// After a new order: its total, credit, payment and what is still due, and the
// two ways to get the invoice out. Sending and printing leave it open.
Dialog {
    id: dialog
    objectName: "orderDone"
    property InvoiceActions actions
    property int orderId: 0
    property var summary: ({})

    function show(id) {
        orderId = id
        summary = actions.doneSummary(id)
        if (summary.title !== undefined)
            open()
    }

    parent: Overlay.overlay
    modal: true
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 24
    title: summary.title !== undefined ? summary.title : ""
    font.family: Theme.fontFamily
    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }

    contentItem: ColumnLayout {
        spacing: 6
        Repeater {
            model: dialog.summary.figures !== undefined ? dialog.summary.figures : []
            Label {
                required property string modelData
                objectName: "doneLine"
                text: modelData
                wrapMode: Text.Wrap
                color: Theme.textPrimary
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "doneDue"
            text: dialog.summary.due !== undefined ? dialog.summary.due : ""
            font.bold: true
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: dialog.summary.hint !== undefined ? dialog.summary.hint : ""
            color: Theme.mutedText
            font.pointSize: Theme.labelPointSize
            wrapMode: Text.Wrap
            topPadding: 8
            Layout.fillWidth: true
        }
    }

    footer: Flow {
        padding: 16
        spacing: 8
        PlainButton { objectName: "doneClose"; text: "إغلاق"; onClicked: dialog.close() }
        PlainButton {
            objectName: "doneSend"
            visible: dialog.summary.hasCustomer === true
            text: "إرسال واتساب PDF"
            onClicked: dialog.actions.sendWhatsapp(dialog.orderId)
        }
        FilledButton {
            objectName: "donePrint"
            text: "طباعة الفاتورة"
            iconName: "print"
            onClicked: dialog.actions.printOrder(dialog.orderId)
        }
    }
}
