pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The counter: the type bar, the category chips and search, the item grid, and
// the cart panel beside the grid from 900 wide, or behind the cart bar in a
// sheet below that. The page stays alive while the clerk visits other pages, so
// a half-built cart waits for them.
// Anchors are written for left to right; the window's mirroring puts the grid on
// the right and the cart on the left.
Rectangle {
    id: page
    color: Theme.pageBackground
    // Decided on the window's width, as the frame decides the rail: the page is
    // narrower by the rail, and deciding on it gave the bottom bar to windows
    // 900-996 and 1100-1120 wide.
    readonly property bool wide: (Window.window ? Window.window.width : width) >= Theme.cartBreakpoint
    // For the sheet's panel, loaded from its file.
    readonly property NewOrderScreen orderDesk: desk
    // A discount above the owner's limit asks for the PIN first, when one is set.
    function create() {
        Feedback.withOwner(desk.ownerReasonForCreate(), () => desk.create())
    }

    NewOrderScreen {
        id: desk
        objectName: "orderDesk"
        state: App
        onFailed: message => Feedback.snack(message, true)
        onCreated: orderId => actions.afterOrder(orderId)
    }
    InvoiceActions {
        id: actions
        objectName: "invoiceActions"
        state: App
        feedback: Feedback
        onAfterOrderDone: orderId => doneDialog.show(orderId)
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: "طلب جديد"
    }

    ColumnLayout {
        id: catalogue
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: page.wide ? divider.left : parent.right
        anchors.bottom: page.wide ? parent.bottom : cartBar.top
        anchors.margins: 12
        spacing: 10

        RowLayout {
            objectName: "typeBar"
            spacing: 8
            Layout.fillWidth: true
            Repeater {
                model: desk.types
                TypeButton {
                    required property string code
                    required property string label
                    required glyph
                    required selected
                    required count
                    objectName: "type_" + code
                    text: label
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    onClicked: desk.chooseType(code)
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            ListView {
                objectName: "categoryChips"
                orientation: ListView.Horizontal
                spacing: 6
                clip: true
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.chipHeight
                model: desk.categories
                delegate: ChoiceChip {
                    required property int categoryId
                    required property string name
                    required selected
                    objectName: "category_" + categoryId
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    text: name
                    onClicked: desk.chooseCategory(categoryId)
                }
            }
            SearchField {
                objectName: "itemSearch"
                placeholderText: "بحث"
                text: desk.searchText
                Layout.preferredWidth: Theme.searchBoxWidth
                implicitHeight: Theme.chipHeight
                onTextChanged: desk.setSearch(text)
            }
        }

        GridView {
            id: grid
            objectName: "itemGrid"
            readonly property int columns: Math.max(1, Math.ceil((width + 12) / (Theme.tileMaxWidth + 12)))
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            cellWidth: width / columns
            cellHeight: (cellWidth - 12) / Theme.tileAspect + 12
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            // Filled once laid out: at no width the cells would be a few pixels tall
            // and every item of the catalogue made a tile at once.
            model: width > 0 && height > 0 ? desk.items : null
            delegate: Item {
                id: cell
                required property int itemId
                required property string name
                required property string picture
                required property string priceText
                required property int quantity
                required property string badge
                width: grid.cellWidth
                height: grid.cellHeight
                ItemTile {
                    objectName: "tile_" + cell.itemId
                    anchors.fill: parent
                    anchors.rightMargin: 12
                    anchors.bottomMargin: 12
                    name: cell.name
                    picture: cell.picture
                    priceText: cell.priceText
                    quantity: cell.quantity
                    badge: cell.badge
                    onClicked: desk.addItem(cell.itemId)
                    onRemoveRequested: desk.takeItem(cell.itemId)
                }
            }
            Label {
                objectName: "gridEmpty"
                anchors.centerIn: parent
                visible: grid.count === 0
                text: desk.emptyGridText
                color: Theme.mutedText
            }
        }
    }

    Rectangle {
        id: divider
        visible: page.wide
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.right: cartSide.left
        width: 1
        color: Theme.divider
    }
    // Made only while the window is wide, for the reason the sheet's panel is made
    // only while the sheet shows: a cart emptied while a hidden panel kept its
    // rows (an order created from the sheet), then a wider window, crashed.
    Loader {
        id: cartSide
        active: page.wide
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: page.wide ? Theme.cartPanelWidth : 0
        // By file, as the sheet's panel.
        source: "CartPanel.qml"
        onLoaded: {
            const panel = item as CartPanel
            panel.objectName = "cartPanel"
            panel.desk = page.orderDesk
            panel.createRequested.connect(() => page.create())
        }
    }

    ItemDelegate {
        id: cartBar
        objectName: "cartBar"
        visible: !page.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: page.wide ? 0 : Theme.cartBarHeight
        onClicked: sheet.open()
        background: Rectangle {
            color: Theme.primary
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
        }
        contentItem: RowLayout {
            spacing: 12
            Item {
                implicitWidth: 32
                implicitHeight: 32
                Icon { anchors.centerIn: parent; glyph: "shopping_cart"; color: Theme.inkOnPrimary }
                CountBadge {
                    objectName: "cartBarBadge"
                    text: desk.pieces > 0 ? String(desk.pieces) : ""
                    anchors.top: parent.top
                    anchors.topMargin: -6
                    anchors.left: parent.right
                    anchors.leftMargin: -10
                }
            }
            Label {
                objectName: "cartBarTitle"
                text: desk.barTitle
                color: Theme.inkOnPrimary
                font.bold: true
                font.pointSize: Theme.bannerTitlePointSize
                Layout.fillWidth: true
            }
            Icon { glyph: "keyboard_arrow_up"; color: Theme.inkOnPrimary }
        }
    }

    Drawer {
        id: sheet
        objectName: "cartSheet"
        edge: Qt.BottomEdge
        width: page.Window.window ? page.Window.window.width : page.width
        height: (page.Window.window ? page.Window.window.height : page.height) * Theme.sheetHeightShare
        modal: true
        background: Rectangle { color: Theme.card; radius: Theme.dialogRadius }
        // Made only while the sheet shows. A layout of this Qt that is hidden when
        // its rows are removed keeps the removed rows, and the next resize of the
        // window lays out freed memory: a cart emptied with the sheet closed, then
        // a wider window, crashed.
        Loader {
            objectName: "sheetLoader"
            anchors.fill: parent
            anchors.topMargin: 8
            active: sheet.visible
            // By file, not as a component of this file: this file's components
            // are bound to its context, which a popup's content does not share.
            source: "CartPanel.qml"
            onLoaded: {
                const panel = item as CartPanel
                panel.objectName = "sheetPanel"
                panel.desk = page.orderDesk
                panel.createRequested.connect(() => {
                    sheet.close()
                    page.create()
                })
            }
        }
    }

    OrderDoneDialog {
        id: doneDialog
        actions: actions
    }
}
