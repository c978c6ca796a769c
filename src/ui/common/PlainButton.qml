import QtQuick
import QtQuick.Controls
import Lumara

// A text button: no fill, the primary colour.
Button {
    id: control
    property color ink: Theme.primary
    implicitHeight: Theme.buttonHeight
    // The Material insets would shrink the drawn button below 46.
    topInset: 0
    bottomInset: 0
    flat: true
    font.bold: true
    contentItem: Label {
        text: control.text
        font: control.font
        color: control.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: control.down ? Theme.tint(control.ink, 40) : control.hovered ? Theme.tint(control.ink, 20) : "transparent"
    }
}
