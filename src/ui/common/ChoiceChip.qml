import QtQuick
import QtQuick.Controls
import Lumara

// A choice chip: a pill that is filled while selected.
AbstractButton {
    id: chip
    property bool selected: false
    implicitHeight: 36
    implicitWidth: label.implicitWidth + 28
    hoverEnabled: true
    contentItem: Label { // qmllint disable deferred-property-id
        id: label
        text: chip.text
        color: chip.selected ? Theme.primary : Theme.slate
        font.bold: chip.selected
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Theme.primaryContainer : (chip.hovered ? Theme.pageBackground : Theme.card)
        border.width: 1
        border.color: chip.selected ? Theme.primary : Theme.fieldOutline
    }
}
