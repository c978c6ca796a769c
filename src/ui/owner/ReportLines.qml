pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A report's lines as on paper: section titles on a grey band, labelled figures,
// totals in bold, and a difference to look at in red.
ColumnLayout {
    id: lines
    property alias model: repeater.model
    spacing: 2

    Repeater {
        id: repeater
        delegate: Item {
            id: line
            required property string label
            required property string value
            required property string kind
            readonly property bool section: kind === "section"
            objectName: "reportLine"
            Layout.fillWidth: true
            Layout.topMargin: section ? 10 : 0
            implicitHeight: section ? band.implicitHeight : row.implicitHeight + 8
            Rectangle {
                id: band
                visible: line.section
                anchors.left: parent.left
                anchors.right: parent.right
                implicitHeight: bandLabel.implicitHeight + 10
                radius: 8
                color: Theme.pageBackground
                Label {
                    id: bandLabel
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    text: line.label
                    font.bold: true
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignLeft
                }
            }
            RowLayout {
                id: row
                visible: !line.section
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                Label {
                    text: line.label
                    font.bold: line.kind !== "row"
                    color: line.kind === "alert" ? Theme.error : Theme.textPrimary
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "reportValue"
                    text: line.value
                    font.bold: line.kind !== "row"
                    color: line.kind === "alert" ? Theme.error : Theme.textPrimary
                }
            }
        }
    }
}
