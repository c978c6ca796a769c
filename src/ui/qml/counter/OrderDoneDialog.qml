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
            model: dialog.summary.lines !== undefined ? dialog.summary.lines : []
            Label {
                required property string modelData
                required property int index
                objectName: "doneLine"
                text: modelData
                wrapMode: Text.Wrap
                color: index === dialog.summary.lines.length - 1 ? Theme.mutedText : Theme.textPrimary
                font.bold: index === dialog.summary.lines.length - 2
                font.pointSize: index === dialog.summary.lines.length - 1 ? Theme.labelPointSize : Theme.bodyPointSize
                topPadding: index === dialog.summary.lines.length - 1 ? 8 : 0
                Layout.fillWidth: true
            }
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
