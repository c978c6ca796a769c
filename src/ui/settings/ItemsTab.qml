pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "الأصناف والأسعار": every item with its prices, the active ones first. A row
// moves only when dragged by its handle; the drop stores the whole order, which is
// the order of the items on the counter. A tap opens the item editor.
Item {
    id: tab
    objectName: "settingsTabItems"

    ItemList {
        id: catalogue
        objectName: "itemCatalogue"
        state: App
        onFailed: message => Feedback.snack(message, true)
    }

    function showItemEditor(itemId) { editor.openFor(itemId) }
    function _addCategory() {
        catalogue.openForm()
        categoryDialog.openEmpty()
    }

    ColumnLayout {
        id: top
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.pageMargin
        spacing: 4
        Label {
            objectName: "itemsNote"
            text: "لكل صنف حدّد أنواع الخدمة المتاحة وسعر كل نوع. رتّب الأصناف بالسحب من المقبض، وبهذا الترتيب تظهر في شاشة الطلب."
            color: Theme.mutedText
            font.pointSize: Theme.smallPointSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        FilledButton {
            objectName: "newCategory"
            text: "تصنيف جديد"
            iconName: "folder"
            fill: "transparent"
            ink: Theme.primary
            leftPadding: 8
            rightPadding: 8
            onClicked: tab._addCategory()
        }
    }

    ListView {
        id: list
        objectName: "itemsList"
        anchors.top: top.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        model: catalogue.rows
        // Room for the floating button under the last row.
        bottomMargin: 90
        delegate: Item {
            id: slot
            required property int index
            required property int itemId
            required property string name
            required property string subtitle
            required property bool active
            objectName: "itemRow_" + itemId
            width: list.width
            height: 68
            z: handle.drag.active ? 10 : 0

            ItemDelegate {
                id: row
                objectName: "itemRow"
                width: slot.width
                height: slot.height
                leftPadding: 16
                rightPadding: 8
                topInset: 0
                bottomInset: 0
                onClicked: tab.showItemEditor(slot.itemId)
                // The handle's drag moves this row and its background shows the drag,
                // so the row is made at once rather than deferred.
                contentItem: RowLayout { // qmllint disable deferred-property-id
                    spacing: 12
                    Icon {
                        glyph: "checkroom"
                        color: slot.active ? Theme.primary : Theme.mutedText
                        Layout.alignment: Qt.AlignVCenter
                    }
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Label {
                            objectName: "rowName"
                            text: slot.name
                            font.bold: true
                            color: slot.active ? Theme.textPrimary : Theme.mutedText
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "rowSubtitle"
                            text: slot.subtitle
                            visible: text !== ""
                            color: Theme.mutedText
                            font.pointSize: Theme.labelPointSize
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        objectName: "stoppedChip"
                        visible: !slot.active
                        text: "موقوف"
                        color: Theme.slate
                        font.pointSize: Theme.smallPointSize
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 4
                        bottomPadding: 4
                        background: Rectangle { radius: 8; color: Theme.divider }
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Item {
                        implicitWidth: 40
                        implicitHeight: 40
                        Layout.alignment: Qt.AlignVCenter
                        Icon {
                            anchors.centerIn: parent
                            glyph: "drag_indicator"
                            color: Theme.mutedText
                        }
                        MouseArea {
                            id: handle
                            objectName: "dragHandle"
                            anchors.fill: parent
                            cursorShape: Qt.SizeVerCursor
                            preventStealing: true
                            drag.target: row
                            drag.axis: Drag.YAxis
                            drag.threshold: 4
                            onReleased: {
                                // The row stands as many rows away as it was dragged.
                                const rows = Math.round(row.y / slot.height)
                                row.y = 0
                                if (rows !== 0)
                                    catalogue.move(slot.index, slot.index + rows)
                            }
                        }
                    }
                }
                background: Rectangle {
                    color: handle.drag.active ? Theme.card
                         : row.down ? Theme.tint(Theme.primary, 30) : row.hovered ? Theme.tint(Theme.primary, 12) : Theme.pageBackground
                    border.width: handle.drag.active ? 1 : 0
                    border.color: Theme.cardBorder
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: Theme.divider
                    }
                }
            }
        }
    }

    FilledButton {
        objectName: "newItem"
        text: "صنف جديد"
        iconName: "add"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: Theme.pageMargin + 4
        implicitHeight: 56
        background: Rectangle {
            radius: 16
            color: Theme.primary
        }
        onClicked: tab.showItemEditor(0)
    }

    ItemEditor { id: editor }
    CategoryDialog {
        id: categoryDialog
        onSubmitted: name => catalogue.addCategory(name)
    }
}
