pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lumara

// Every customer, searched by phone, name or customer number; a tap opens the
// customer's page. The rows are made as they scroll into view.
Rectangle {
    id: page
    signal openCustomer(int customerId)
    color: Theme.pageBackground

    CustomerList { id: search; state: App; query: searchField.text }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "العملاء"
        raised: !list.atYBeginning
    }

    SearchField {
        id: searchField
        objectName: "customersSearch"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.pageMargin
        placeholderText: "جوال أو اسم أو رقم العميل"
    }

    ListView {
        id: list
        objectName: "customersList"
        anchors.top: searchField.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: search.rows
        delegate: CustomerRow {
            required property int customerId
            required name
            required initial
            required subtitle
            required creditText
            required debtText
            objectName: "customerRow"
            width: list.width
            onClicked: page.openCustomer(customerId)
        }
        // Room for the floating button under the last row.
        bottomMargin: 88
    }
    Label {
        objectName: "customersEmpty"
        visible: search.rows.count === 0
        anchors.centerIn: list
        text: search.emptyText
        color: Theme.mutedText
        font.pointSize: Theme.bodyPointSize
    }

    FilledButton {
        objectName: "newCustomer"
        text: "عميل جديد"
        iconName: "person_add"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.pageMargin + 4
        implicitHeight: 56
        background: Rectangle {
            radius: 16
            color: Theme.primary
        }
        onClicked: editor.openFor(null, "")
    }

    CustomerEditor { id: editor }
}
