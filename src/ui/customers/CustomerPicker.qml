pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "اختيار العميل": a search over all customers. `chosen` gives the customer's
// record, or the walk-in record (id 0) for "عميل عابر"; "إغلاق" gives nothing.
Dialog {
    id: dialog
    objectName: "customerPicker"
    signal chosen(var customer)

    function choose(customer) {
        dialog.close()
        dialog.chosen(customer)
    }

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    padding: 20
    contentWidth: 460
    contentHeight: 480
    width: Math.min(parent ? parent.width - 32 : 500, implicitWidth)
    height: Math.min(parent ? parent.height - 32 : 640, implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    title: "اختيار العميل"
    font.family: Theme.fontFamily

    CustomerList { id: search; state: App; query: searchField.text }
    onAboutToShow: searchField.clear()
    onOpened: searchField.forceActiveFocus()

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 20
        bottomPadding: 0
        horizontalAlignment: Text.AlignLeft
    }
    // The search binds to the field, so the content is made at once, not deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10
        SearchField {
            id: searchField
            objectName: "pickerSearch"
            placeholderText: "جوال أو اسم أو رقم العميل"
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            PlainButton {
                objectName: "pickerWalkIn"
                text: "عميل عابر"
                Layout.fillWidth: true
                onClicked: dialog.choose(search.walkIn())
            }
            PlainButton {
                objectName: "pickerNew"
                text: "عميل جديد"
                Layout.fillWidth: true
                onClicked: editor.openFor(null, /^[0-9]+$/.test(searchField.text) ? searchField.text : "")
            }
        }
        ListView {
            id: matches
            objectName: "pickerList"
            clip: true
            model: search.rows
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Layout.fillWidth: true
            Layout.fillHeight: true
            delegate: CustomerRow {
                required property int customerId
                required name
                required initial
                required subtitle
                required creditText
                required debtText
                objectName: "pickerRow"
                width: matches.width
                onClicked: dialog.choose(search.record(customerId))
            }
            Label {
                visible: matches.count === 0
                anchors.centerIn: parent
                text: "لا يوجد عملاء مطابقون"
                color: Theme.mutedText
            }
        }
        RowLayout {
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "pickerClose"; text: "إغلاق"; onClicked: dialog.close() }
        }
    }

    // A customer saved while the picker is still open is the choice.
    CustomerEditor {
        id: editor
        onSaved: customer => { if (dialog.opened) dialog.choose(customer) }
    }
}
