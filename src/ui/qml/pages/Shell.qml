import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara
import Lumara.Services

// The main window once setup is done: seven destinations kept alive in one
// stack, a side rail from 840 wide (extended from 1100) or a bottom bar with the
// "المزيد" sheet below that, and the scan button in both.
// Anchors are written for left to right; the root's mirroring puts the rail on the right.
Item {
    id: shell
    objectName: "shell"

    Navigation {
        id: nav
        objectName: "navigation"
        windowWidth: shell.width
    }
    readonly property bool wide: nav.layout !== Navigation.BottomBar
    readonly property bool extended: nav.layout === Navigation.ExtendedRail

    function openScan() { stack.push(scanPage) }
    function openSettingsPage() { stack.push(settingsPage) }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: frame
    }

    Item {
        id: frame

        // ---- side rail
        Rectangle {
            id: rail
            objectName: "rail"
            visible: shell.wide
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: shell.extended ? Theme.extendedRailWidth : Theme.compactRailWidth
            color: Theme.card

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 16
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6

                LaundryLogo { size: Theme.railLogoSize; Layout.alignment: Qt.AlignHCenter }
                Item { implicitHeight: 14 - parent.spacing }
                FilledButton {
                    objectName: "railScan"
                    text: "مسح"
                    iconName: "qr_code_scanner"
                    leftPadding: 8
                    rightPadding: 8
                    Layout.fillWidth: true
                    onClicked: shell.openScan()
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
                Item { implicitHeight: 8 }
                Repeater {
                    model: nav.destinations
                    ItemDelegate {
                        id: railItem
                        required property var modelData
                        readonly property bool selected: nav.currentIndex === modelData.index
                        objectName: "rail_" + modelData.index
                        Layout.fillWidth: true
                        implicitHeight: shell.extended ? 48 : 64
                        padding: 6
                        onClicked: nav.currentIndex = modelData.index
                        background: Rectangle {
                            radius: Theme.buttonRadius
                            color: railItem.selected ? Theme.railSelected
                                 : railItem.hovered ? Theme.pageBackground : "transparent"
                        }
                        contentItem: GridLayout {
                            columns: shell.extended ? 2 : 1
                            rowSpacing: 2
                            columnSpacing: 12
                            Icon {
                                glyph: railItem.modelData.icon
                                color: railItem.selected ? Theme.primary : Theme.slate
                                Layout.alignment: shell.extended ? Qt.AlignVCenter : Qt.AlignHCenter
                                Layout.leftMargin: shell.extended ? 8 : 0
                            }
                            Label {
                                text: railItem.modelData.label
                                color: railItem.selected ? Theme.primary : Theme.slate
                                font.bold: railItem.selected
                                font.pointSize: shell.extended ? Theme.bodyPointSize : 10
                                elide: Text.ElideRight
                                horizontalAlignment: shell.extended ? Text.AlignLeft : Text.AlignHCenter
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                            }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }
        Rectangle {
            visible: shell.wide
            anchors.left: rail.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: Theme.divider
        }

        // ---- the pages, built once and kept alive
        StackLayout {
            id: pages
            objectName: "pages"
            anchors.fill: parent
            anchors.leftMargin: shell.wide ? rail.width + 1 : 0
            anchors.bottomMargin: shell.wide ? 0 : bar.height
            currentIndex: nav.currentIndex

            HomePage { objectName: "page_0"; onOpenSettings: shell.openSettingsPage() }
            TitledPage { objectName: "page_1"; title: "طلب جديد" }
            TitledPage { objectName: "page_2"; title: "الطلبات" }
            TitledPage { objectName: "page_3"; title: "العملاء" }
            TitledPage { objectName: "page_4"; title: "الاشتراكات" }
            TitledPage { objectName: "page_5"; title: "الديون" }
            TitledPage { objectName: "page_6"; title: "الإعدادات" }
        }

        // ---- bottom bar
        Rectangle {
            id: bar
            objectName: "bottomBar"
            visible: !shell.wide
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Theme.bottomBarHeight
            color: Theme.card
            Rectangle { width: parent.width; height: 1; color: Theme.divider }

            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    // The scan button's slot sits in the middle of the five entries.
                    model: nav.barEntries.slice(0, 2).concat([null]).concat(nav.barEntries.slice(2))
                    Item {
                        id: slot
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ItemDelegate {
                            id: barItem
                            readonly property bool selected: slot.modelData !== null
                                                             && nav.barIndex === slot.modelData.position
                            objectName: slot.modelData ? "bar_" + slot.modelData.position : "bar_scanSlot"
                            visible: slot.modelData !== null
                            anchors.fill: parent
                            onClicked: {
                                if (slot.modelData.index >= 0)
                                    nav.currentIndex = slot.modelData.index
                                else
                                    moreSheet.open()
                            }
                            background: Item {}
                            contentItem: ColumnLayout {
                                spacing: 2
                                Rectangle {
                                    Layout.alignment: Qt.AlignHCenter
                                    width: 56
                                    height: 30
                                    radius: 15
                                    color: barItem.selected ? Theme.railSelected : "transparent"
                                    Icon {
                                        anchors.centerIn: parent
                                        glyph: slot.modelData ? slot.modelData.icon : ""
                                        color: barItem.selected ? Theme.primary : Theme.slate
                                    }
                                }
                                Label {
                                    text: slot.modelData ? slot.modelData.label : ""
                                    color: barItem.selected ? Theme.primary : Theme.slate
                                    font.bold: barItem.selected
                                    font.pointSize: 10
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignHCenter
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }
        AbstractButton {
            id: fab
            objectName: "barScan"
            visible: !shell.wide
            width: Theme.scanFabSize
            height: Theme.scanFabSize
            anchors.horizontalCenter: bar.horizontalCenter
            anchors.verticalCenter: bar.verticalCenter
            anchors.verticalCenterOffset: -12
            onClicked: shell.openScan()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            background: Rectangle {
                radius: width / 2
                color: fab.down ? Qt.darker(Theme.primary, 1.15) : Theme.primary
                border.color: Theme.card
                border.width: 4
            }
            contentItem: Item {
                Icon { anchors.centerIn: parent; glyph: "qr_code_scanner"; color: Theme.inkOnPrimary; size: 28 }
            }
        }
    }

    MoreSheet {
        id: moreSheet
        destinations: nav.moreDestinations
        onChosen: index => nav.currentIndex = index
    }

    Component {
        id: scanPage
        TitledPage { objectName: "scanPage"; title: "مسح"; canGoBack: true }
    }
    Component {
        id: settingsPage
        TitledPage { title: "الإعدادات"; canGoBack: true }
    }
}
