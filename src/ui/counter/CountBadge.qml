import QtQuick
import QtQuick.Controls
import Lumara

// A small round count over an icon or a tile corner; hidden when it has no text.
Rectangle {
    id: badge
    property string text
    property color fill: Theme.error
    visible: text !== "" && text !== "0"
    implicitWidth: Math.max(20, count.implicitWidth + 10)
    implicitHeight: 20
    radius: 10
    color: fill
    Label {
        id: count
        anchors.centerIn: parent
        text: badge.text
        color: Theme.inkOnPrimary
        font.pointSize: Theme.smallPointSize
        font.bold: true
    }
}
