pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A card of customers: name and phone, and a figure (a debt, a last visit); a
// row opens the customer.
Card {
    id: card
    property string title
    property string emptyText
    property var model
    property color tone: Theme.textPrimary
    signal openCustomer(int customerId)

    implicitHeight: content.implicitHeight + 28

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 4
        Label {
            text: card.title
            font.bold: true
            font.pointSize: Theme.bodyPointSize
            color: Theme.textPrimary
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
            Layout.bottomMargin: 6
        }
        Label {
            objectName: card.objectName + "Empty"
            visible: repeater.count === 0
            text: card.emptyText
            color: Theme.mutedText
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Repeater {
            id: repeater
            model: card.model
            ItemDelegate {
                id: person
                required property int key
                required property string label
                required property string valueText
                required property string note
                objectName: card.objectName + "Row"
                Layout.fillWidth: true
                padding: 6
                onClicked: card.openCustomer(key)
                contentItem: RowLayout {
                    spacing: 8
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label {
                            text: person.label
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        Label {
                            text: person.note
                            color: Theme.mutedText
                            font.pointSize: Theme.smallPointSize
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                    }
                    Label { text: person.valueText; color: card.tone; font.bold: true }
                }
            }
        }
    }
}
