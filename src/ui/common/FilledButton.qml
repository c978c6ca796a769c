import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The filled button of the theme: at least 46 high, radius 12.
Button {
    id: control
    property string iconName
    property color fill: Theme.primary
    property color ink: Theme.inkOnPrimary

    implicitHeight: Theme.buttonHeight
    // The Material insets would shrink the drawn button below 46.
    topInset: 0
    bottomInset: 0
    leftPadding: 20
    rightPadding: 20
    font.bold: true
    hoverEnabled: true

    // The row is measured by its wrapper, so it needs its id; the content item is
    // then made at once instead of deferred, which costs nothing for one row.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Icon {
                visible: control.iconName !== ""
                glyph: control.iconName
                size: 20
                color: control.ink
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: control.text
                font: control.font
                color: control.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: control.enabled ? (control.down ? Qt.darker(control.fill, 1.15)
                                 : control.hovered ? Qt.darker(control.fill, 1.06) : control.fill)
                               : Theme.divider
    }
}
