import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A labelled text field: filled white, a 12-radius outline that turns blue on focus.
ColumnLayout {
    id: field
    property string label
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    // Web addresses and numbers read left to right even in the Arabic window.
    property bool leftToRight: false
    // A reader's scan goes through the field to the scanner as if no field had the
    // focus (the owner's PIN: short digits, never a code, and a scan must still
    // work above it). Read by ScannerListener on the focused text field.
    property bool passesScans: false
    // The clerk changed the text (not a binding or an assignment).
    signal edited()
    // Enter in the field.
    signal accepted()
    spacing: 4

    Label {
        text: field.label
        color: Theme.slate
        font.pointSize: Theme.labelPointSize
        Layout.fillWidth: true
    }
    TextField {
        id: input
        readonly property bool passesScans: field.passesScans
        LayoutMirroring.enabled: !field.leftToRight
        horizontalAlignment: TextInput.AlignLeft // the start edge: mirrored unless leftToRight
        Layout.fillWidth: true
        implicitHeight: Theme.buttonHeight
        leftPadding: 12
        rightPadding: 12
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        color: Theme.textPrimary
        placeholderTextColor: Theme.mutedText
        selectByMouse: true
        onTextEdited: field.edited()
        onAccepted: field.accepted()
        background: Rectangle {
            radius: Theme.fieldRadius
            color: Theme.fieldBackground
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? Theme.fieldOutlineFocused : Theme.fieldOutline
        }
    }
}
