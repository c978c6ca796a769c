pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The sales of the period as bars (hours, days or months, in time order from
// the right), the period before as a faint step over them, on one scale.
Card {
    id: card
    property string title
    property var model
    property bool empty: true

    implicitHeight: content.implicitHeight + 28

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Label {
                text: card.title
                font.bold: true
                font.pointSize: Theme.bodyPointSize
                color: Theme.textPrimary
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            Rectangle { implicitWidth: 14; implicitHeight: 10; radius: 2; color: Theme.primary }
            Label { text: "هذه الفترة"; color: Theme.mutedText; font.pointSize: Theme.smallPointSize }
            Rectangle { implicitWidth: 14; implicitHeight: 3; color: Theme.tint(Theme.slate, 110) }
            Label { text: "الفترة السابقة"; color: Theme.mutedText; font.pointSize: Theme.smallPointSize }
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 190
            Label {
                objectName: "salesChartEmpty"
                visible: card.empty
                anchors.centerIn: parent
                text: "لا مبيعات في هذه الفترة"
                color: Theme.mutedText
            }
            Row {
                id: bars
                objectName: "salesBars"
                anchors.fill: parent
                readonly property real slot: repeater.count > 0 ? width / repeater.count : width
                // Labels under every bar while they fit, else every few.
                readonly property int labelEvery: slot > 0 ? Math.max(1, Math.ceil(34 / slot)) : 1
                Repeater {
                    id: repeater
                    model: card.model
                    Item {
                        id: bar
                        required property int index
                        required property string label
                        required property string valueText
                        required property real share
                        required property real previousShare
                        objectName: "salesBar"
                        width: bars.slot
                        height: bars.height
                        readonly property real chartHeight: height - 22
                        Rectangle {
                            objectName: "salesBarFill"
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: bar.chartHeight * (1 - bar.share)
                            width: Math.max(2, bars.slot * 0.62)
                            height: Math.max(bar.share > 0 ? 2 : 0, bar.chartHeight * bar.share)
                            radius: Math.min(3, width / 2)
                            color: Theme.primary
                        }
                        Rectangle {
                            visible: bar.previousShare > 0
                            x: 0
                            width: parent.width
                            y: bar.chartHeight * (1 - bar.previousShare) - 1
                            height: 3
                            color: Theme.tint(Theme.slate, 110)
                        }
                        Label {
                            visible: bar.index % bars.labelEvery === 0
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            text: bar.label
                            color: Theme.mutedText
                            font.pointSize: Theme.smallPointSize - 1
                        }
                        ToolTip.visible: hover.hovered
                        ToolTip.text: bar.label + ": " + bar.valueText
                        HoverHandler { id: hover }
                    }
                }
            }
        }
    }
}
