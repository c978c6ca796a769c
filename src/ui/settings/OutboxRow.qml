import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One outbox message: the status icon, the template and order over the phone,
// time and error, and the status chip at the end.
Item {
    id: row
    objectName: "outboxRow"
    property string title
    property string subtitle
    property string statusLabel
    property string icon
    // "plain", "blue" (read) or "red" (failed).
    property string tone: "plain"
    readonly property color toneColor: tone === "red" ? Theme.error : tone === "blue" ? Theme.primary : Theme.slate

    implicitHeight: Math.max(64, content.implicitHeight + 20)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        spacing: 12
        Icon {
            objectName: "rowIcon"
            glyph: row.icon
            color: row.toneColor
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                objectName: "rowTitle"
                text: row.title
                font.bold: true
                color: Theme.textPrimary
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Label {
                objectName: "rowSubtitle"
                text: row.subtitle
                color: Theme.mutedText
                font.pointSize: Theme.labelPointSize
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        Rectangle {
            objectName: "statusChip"
            radius: height / 2
            color: Theme.tint(row.toneColor, 30)
            implicitWidth: chipText.implicitWidth + 20
            implicitHeight: chipText.implicitHeight + 8
            Layout.alignment: Qt.AlignVCenter
            Label {
                id: chipText
                anchors.centerIn: parent
                text: row.statusLabel
                color: row.toneColor
                font.pointSize: Theme.labelPointSize
                font.bold: true
            }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }
}
