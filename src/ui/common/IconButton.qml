import QtQuick
import QtQuick.Controls
import Lumara

// A round button holding one icon, with its tooltip.
ToolButton {
    id: control
    property string iconName
    property string tip
    property color ink: Theme.slate
    implicitWidth: 44
    implicitHeight: 44
    hoverEnabled: true
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    Accessible.name: tip
    contentItem: Item {
        Icon { anchors.centerIn: parent; glyph: control.iconName; color: control.ink }
    }
}
