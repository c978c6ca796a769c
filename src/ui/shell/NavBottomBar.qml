pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The bottom bar of the narrow layout: the first four destinations and
// "المزيد", with the round scan button docked in the middle slot.
Rectangle {
    id: bar
    objectName: "bottomBar"
    // The frame's navigation; without it (a file loaded on its own) the bar lists nothing.
    property Navigation nav
    signal scanRequested()
    signal moreRequested()
    // What the guided tour points at: the scan button, and the icon of an entry by
    // its destination (-1 for "المزيد"); null for a destination the bar lacks.
    readonly property Item scanButton: fab
    function iconOf(index: int): Item {
        for (let i = 0; i < slots.count; ++i) {
            const slot = slots.itemAt(i)
            if (slot && slot.entryIndex === index)
                return slot.entryIcon
        }
        return null
    }

    height: Theme.bottomBarHeight
    color: Theme.card
    Rectangle { width: parent.width; height: 1; color: Theme.divider }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            id: slots
            // The scan button's slot sits in the middle of the five entries. The lint of
            // Qt 6.4 takes the QVariantList for a list without JavaScript's array
            // methods; at run time it is an array.
            model: bar.nav ? bar.nav.barEntries.slice(0, 2).concat([null]).concat(bar.nav.barEntries.slice(2)) : [] // qmllint disable type
            Item {
                id: slot
                required property var modelData
                readonly property int entryIndex: modelData ? modelData.index : -2
                readonly property Item entryIcon: barIcon
                Layout.fillWidth: true
                Layout.fillHeight: true
                ItemDelegate {
                    id: barItem
                    readonly property bool selected: slot.modelData !== null
                                                     && bar.nav.barIndex === slot.modelData.position
                    objectName: slot.modelData ? "bar_" + slot.modelData.position : "bar_scanSlot"
                    visible: slot.modelData !== null
                    anchors.fill: parent
                    onClicked: {
                        if (slot.modelData.index >= 0)
                            bar.nav.currentIndex = slot.modelData.index
                        else
                            bar.moreRequested()
                    }
                    background: Item {}
                    contentItem: ColumnLayout { // qmllint disable deferred-property-id
                        spacing: 2
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            width: 56
                            height: 30
                            radius: 15
                            color: barItem.selected ? Theme.railSelected : "transparent"
                            Icon {
                                id: barIcon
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

    // Above the bar's middle slot, standing out over its top edge.
    AbstractButton {
        id: fab
        objectName: "barScan"
        width: Theme.scanFabSize
        height: Theme.scanFabSize
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: -12
        onClicked: bar.scanRequested()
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
