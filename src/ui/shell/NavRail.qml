pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The side rail of the wide layout: the brand mark, the scan button and all eight
// destinations, with labels beside the icons when extended and under them when
// compact. Written for left to right; the window's mirroring puts it on the right.
Rectangle {
    id: rail
    objectName: "rail"
    // The frame's navigation; without it (a file loaded on its own) the rail lists nothing.
    property Navigation nav
    property bool extended: false
    signal scanRequested()
    // What the guided tour points at: the scan button, and a destination's icon.
    readonly property Item scanButton: railScan
    function iconOf(index: int): Item {
        for (let i = 0; i < entries.count; ++i) {
            const entry = entries.itemAt(i)
            if (entry && entry.entryIndex === index)
                return entry.entryIcon
        }
        return null
    }

    width: extended ? Theme.extendedRailWidth : Theme.compactRailWidth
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
            id: railScan
            objectName: "railScan"
            text: "مسح"
            iconName: "qr_code_scanner"
            leftPadding: 8
            rightPadding: 8
            Layout.fillWidth: true
            onClicked: rail.scanRequested()
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
        Item { implicitHeight: 8 }
        Repeater {
            id: entries
            model: rail.nav ? rail.nav.destinations : []
            ItemDelegate {
                id: railItem
                required property var modelData
                readonly property bool selected: rail.nav.currentIndex === modelData.index
                readonly property int entryIndex: modelData.index
                readonly property Item entryIcon: railIcon
                objectName: "rail_" + modelData.index
                Layout.fillWidth: true
                implicitHeight: rail.extended ? 48 : 64
                padding: 6
                onClicked: rail.nav.currentIndex = modelData.index
                background: Rectangle {
                    radius: Theme.buttonRadius
                    color: railItem.selected ? Theme.railSelected
                         : railItem.hovered ? Theme.pageBackground : "transparent"
                }
                contentItem: GridLayout { // qmllint disable deferred-property-id
                    columns: rail.extended ? 2 : 1
                    rowSpacing: 2
                    columnSpacing: 12
                    Icon {
                        id: railIcon
                        glyph: railItem.modelData.icon
                        color: railItem.selected ? Theme.primary : Theme.slate
                        Layout.alignment: rail.extended ? Qt.AlignVCenter : Qt.AlignHCenter
                        Layout.leftMargin: rail.extended ? 8 : 0
                    }
                    Label {
                        text: railItem.modelData.label
                        color: railItem.selected ? Theme.primary : Theme.slate
                        font.bold: railItem.selected
                        font.pointSize: rail.extended ? Theme.bodyPointSize : 10
                        elide: Text.ElideRight
                        horizontalAlignment: rail.extended ? Text.AlignLeft : Text.AlignHCenter
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
