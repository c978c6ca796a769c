import QtQuick
import QtQuick.Controls
import Lumara

// A search box: the search icon at the start, and a button that empties it
// while it holds text.
TextField {
    id: field
    implicitHeight: Theme.buttonHeight
    leftPadding: 44
    rightPadding: 44
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    color: Theme.textPrimary
    placeholderTextColor: Theme.mutedText
    selectByMouse: true
    background: Rectangle {
        radius: Theme.fieldRadius
        color: Theme.fieldBackground
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? Theme.fieldOutlineFocused : Theme.fieldOutline
    }
    Icon {
        glyph: "search"
        color: Theme.mutedText
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
    }
    IconButton {
        objectName: "searchClear"
        visible: field.text !== ""
        iconName: "close"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        onClicked: field.clear()
    }
}
