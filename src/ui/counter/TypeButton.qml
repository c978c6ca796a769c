import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One service type of the type bar: its icon with the count of its pieces in the
// cart, and its label on one line; the selected one is filled and raised.
AbstractButton {
    id: button
    property string glyph
    property bool selected: false
    property int count: 0
    implicitHeight: 68
    hoverEnabled: true
    contentItem: ColumnLayout {
        spacing: 2
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 28
            implicitHeight: 28
            Icon {
                anchors.centerIn: parent
                glyph: button.glyph
                color: button.selected ? Theme.inkOnPrimary : Theme.primary
            }
            CountBadge {
                objectName: "typeCount"
                text: button.count > 0 ? String(button.count) : ""
                anchors.top: parent.top
                anchors.topMargin: -6
                anchors.left: parent.right
                anchors.leftMargin: -8
            }
        }
        Label {
            text: button.text
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            color: button.selected ? Theme.inkOnPrimary : Theme.slate
            font.bold: button.selected
            Layout.fillWidth: true
        }
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.selected ? Theme.primary : (button.hovered ? Theme.primaryContainer : Theme.card)
        border.width: button.selected ? 0 : 1
        border.color: Theme.cardBorder
        // Raised: a soft shadow below the selected one.
        Rectangle {
            z: -1
            visible: button.selected
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            radius: parent.radius
            color: Theme.tint(Theme.primary, 60)
        }
    }
}
