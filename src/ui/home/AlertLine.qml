import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One home alert: a card tinted with its colour, the icon in the full colour.
Rectangle {
    id: line
    property string text
    property string iconName
    property color tone: Theme.alertError

    implicitHeight: row.implicitHeight + 24
    radius: Theme.cardRadius
    color: Theme.tint(tone, Theme.alertTintAlpha)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        Icon { glyph: line.iconName; color: line.tone; Layout.alignment: Qt.AlignVCenter }
        Label {
            text: line.text
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font.pointSize: Theme.bodyPointSize
            Layout.fillWidth: true
        }
    }
}
