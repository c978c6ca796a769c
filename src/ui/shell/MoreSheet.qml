pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The bottom sheet of the narrow layout: the destinations the bar has no room for.
Popup {
    id: sheet
    objectName: "moreSheet"
    property var destinations: []
    signal chosen(int index)

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? parent.width : 400
    x: 0
    y: parent ? parent.height - height : 0
    padding: 12
    topPadding: 20

    background: Rectangle {
        color: Theme.card
        radius: Theme.dialogRadius
        // Square the lower corners: the sheet stands on the window's edge.
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
    }
    // The rows name their delegate by id, so the content is made at once instead
    // of deferred: three rows, no cost worth avoiding.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 4
        Repeater {
            model: sheet.destinations
            ItemDelegate {
                id: row
                required property var modelData
                objectName: "more_" + modelData.index
                Layout.fillWidth: true
                implicitHeight: 52
                contentItem: RowLayout {
                    spacing: 16
                    Icon { glyph: row.modelData.icon; color: Theme.slate }
                    Label {
                        text: row.modelData.label
                        color: Theme.textPrimary
                        font.pointSize: Theme.bodyPointSize
                        Layout.fillWidth: true
                    }
                }
                onClicked: { sheet.close(); sheet.chosen(row.modelData.index) }
            }
        }
    }
}
