pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A card of shares as horizontal bars, the largest full: each row its label, its
// bar, the amount and a note (orders, or a part of the whole). Says `emptyText`
// when there is nothing.
Card {
    id: card
    property string title
    property string emptyText
    property var model
    property color tone: Theme.primary

    implicitHeight: content.implicitHeight + 28

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10
        Label {
            text: card.title
            font.bold: true
            font.pointSize: Theme.bodyPointSize
            color: Theme.textPrimary
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Label {
            objectName: card.objectName + "Empty"
            visible: repeater.count === 0
            text: card.emptyText
            color: Theme.mutedText
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Repeater {
            id: repeater
            model: card.model
            ColumnLayout {
                id: share
                required property string label
                required property string valueText
                required property real share
                required property string note
                objectName: card.objectName + "Row"
                spacing: 2
                Layout.fillWidth: true
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Label {
                        text: share.label
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                    }
                    Label { text: share.note; color: Theme.mutedText; font.pointSize: Theme.smallPointSize }
                    Label { objectName: "shareValue"; text: share.valueText; font.bold: true; color: Theme.textPrimary }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 8
                    radius: 4
                    color: Theme.tint(card.tone, 30)
                    Rectangle {
                        // From the start of the line (the right, mirrored).
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        width: Math.max(radius * 2, parent.width * share.share)
                        radius: 4
                        color: card.tone
                    }
                }
            }
        }
    }
}
