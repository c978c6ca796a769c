pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The inline customer chooser of the new order screen. `customer` is the chosen
// customer's record (id, name, phone, whatsappOptIn, credit, debt, nextExpiry) or
// null; `walkIn` whether walk-in was chosen. The owner decides: the selector only
// reports the clerk's choice (picked, walkInChosen, cleared).
Item {
    id: selector
    property var customer: null
    property bool walkIn: false
    signal picked(var customer)
    signal walkInChosen()
    signal cleared()

    readonly property bool chosen: selector.customer !== null && selector.customer !== undefined
    readonly property string typed: searchField.text.trim()

    implicitHeight: content.implicitHeight

    // Reads nothing until the clerk types, and then the first five matches.
    CustomerList {
        id: search
        state: App
        needsQuery: true
        limit: 5
        query: selector.typed
        chosen: selector.chosen ? selector.customer : null
    }

    function pick(customer) {
        searchField.clear()
        selector.picked(customer)
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 10

        Rectangle {
            objectName: "selectorChosen"
            visible: selector.chosen || selector.walkIn
            radius: Theme.cardRadius
            color: Theme.tint(Theme.primary, 20)
            border.color: Theme.tint(Theme.primary, 60)
            Layout.fillWidth: true
            implicitHeight: chosenRow.implicitHeight + 20
            RowLayout {
                id: chosenRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 4
                spacing: 12
                Rectangle {
                    width: 40
                    height: 40
                    radius: 20
                    color: Theme.card
                    Icon {
                        anchors.centerIn: parent
                        glyph: selector.chosen ? "person" : "person_off"
                        color: Theme.primary
                    }
                }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label {
                        objectName: "selectorTitle"
                        text: selector.chosen ? selector.customer.name : "عميل عابر (بدون تسجيل)"
                        font.bold: true
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "selectorSubtitle"
                        text: selector.chosen ? search.chosenSubtitle : "بدون رسالة واتساب وبدون دين"
                        color: Theme.mutedText
                        font.pointSize: Theme.labelPointSize
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                }
                IconButton {
                    objectName: "selectorClear"
                    iconName: "close"
                    tip: "تغيير العميل"
                    onClicked: selector.cleared()
                }
            }
        }

        ColumnLayout {
            visible: !selector.chosen && !selector.walkIn
            spacing: 10
            Layout.fillWidth: true
            SearchField {
                id: searchField
                objectName: "selectorSearch"
                placeholderText: "ابحث باسم العميل أو جواله أو رقمه"
                Layout.fillWidth: true
            }
            Card {
                visible: selector.typed !== ""
                Layout.fillWidth: true
                implicitHeight: matches.implicitHeight + 2
                ColumnLayout {
                    id: matches
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 1
                    spacing: 0
                    Repeater {
                        model: search.rows
                        CustomerRow {
                            required property int customerId
                            required property int index
                            required name
                            required initial
                            required subtitle
                            required creditText
                            required debtText
                            objectName: "selectorRow"
                            avatarIcon: "person"
                            divided: index < search.rows.count - 1
                            Layout.fillWidth: true
                            onClicked: selector.pick(search.record(customerId))
                        }
                    }
                    Label {
                        objectName: "selectorNoMatch"
                        visible: search.rows.count === 0
                        text: "لا يوجد عميل مطابق. يمكنك إضافته بالزر أدناه."
                        color: Theme.mutedText
                        wrapMode: Text.Wrap
                        padding: 14
                        Layout.fillWidth: true
                    }
                }
            }
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                FilledButton {
                    objectName: "selectorNew"
                    text: "عميل جديد"
                    iconName: "person_add"
                    Layout.fillWidth: true
                    // Digits, ASCII or Arabic-Indic, go to the editor as the phone.
                    onClicked: editor.openFor(null, /^[0-9\u0660-\u0669]+$/.test(selector.typed) ? selector.typed : "")
                }
                PlainButton {
                    objectName: "selectorWalkIn"
                    text: "عميل عابر"
                    Layout.fillWidth: true
                    onClicked: selector.walkInChosen()
                }
            }
        }
    }

    CustomerEditor {
        id: editor
        onSaved: customer => selector.pick(customer)
    }
}
