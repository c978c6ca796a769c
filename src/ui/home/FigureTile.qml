import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A figure of the day: a round badge with the icon, the label above the value.
Card {
    id: tile
    property string label
    property string value
    property string iconName
    property color tone: Theme.primary

    width: Theme.tileWidth
    implicitHeight: row.implicitHeight + 28

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12
        Rectangle {
            width: Theme.badgeSize
            height: Theme.badgeSize
            radius: width / 2
            color: Theme.tint(tile.tone, 255 * Theme.badgeOpacity)
            Layout.alignment: Qt.AlignVCenter
            Icon { anchors.centerIn: parent; glyph: tile.iconName; color: tile.tone }
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                text: tile.label
                color: Theme.mutedText
                font.pointSize: Theme.labelPointSize
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
            // The whole figure, always: a large amount shrinks to fit the tile,
            // and only below the smallest size does it wrap, the tile growing.
            Label {
                id: valueText
                objectName: "tileValue"
                text: tile.value
                color: Theme.textPrimary
                font.bold: true
                font.pointSize: Theme.tileValuePointSize
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: Theme.tileValueMinPointSize
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
                // The implicit height is that of the text at full size, wrapped;
                // a shrunk figure keeps one full-size line, a wrapped one its lines.
                Layout.preferredHeight: lineCount > 1 ? contentHeight : fullLine.height
                FontMetrics { id: fullLine; font: valueText.font }
            }
        }
    }
}
