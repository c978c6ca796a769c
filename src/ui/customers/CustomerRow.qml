import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One customer in a list: the avatar (the name's first letter, or an icon), the
// name over "0…  •  #id", and at the end the credit (green) over the debt (red).
ItemDelegate {
    id: row
    property string name
    property string initial
    property string subtitle
    property string creditText
    property string debtText
    // An icon instead of the first letter.
    property string avatarIcon
    property bool divided: true

    implicitHeight: Math.max(64, implicitContentHeight + 20)
    leftPadding: 16
    rightPadding: 16
    topInset: 0
    bottomInset: 0

    contentItem: RowLayout {
        spacing: 12
        Rectangle {
            width: 40
            height: 40
            radius: 20
            color: Theme.railSelected
            Layout.alignment: Qt.AlignVCenter
            Label {
                visible: row.avatarIcon === ""
                anchors.centerIn: parent
                text: row.initial
                font.bold: true
                color: Theme.primary
            }
            Icon {
                visible: row.avatarIcon !== ""
                anchors.centerIn: parent
                glyph: row.avatarIcon
                color: Theme.primary
            }
        }
        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Label {
                objectName: "rowName"
                text: row.name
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
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            spacing: 0
            Layout.alignment: Qt.AlignVCenter
            Label {
                objectName: "rowCredit"
                visible: row.creditText !== ""
                text: row.creditText
                color: Theme.tone("green")
                font.pointSize: Theme.labelPointSize
                font.bold: true
                Layout.alignment: Qt.AlignRight
            }
            Label {
                objectName: "rowDebt"
                visible: row.debtText !== ""
                text: row.debtText
                color: Theme.error
                font.pointSize: Theme.labelPointSize
                font.bold: true
                Layout.alignment: Qt.AlignRight
            }
        }
    }
    background: Rectangle {
        color: row.down ? Theme.tint(Theme.primary, 30) : row.hovered ? Theme.tint(Theme.primary, 12) : "transparent"
        Rectangle {
            visible: row.divided
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1
            color: Theme.divider
        }
    }
}
