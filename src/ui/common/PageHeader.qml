import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The header bar of the list pages: the brand mark and the title at the start
// (right), the page's actions at the end. A shadow only when content scrolls under.
Rectangle {
    id: header
    property string title
    // Items put at the end of the line.
    default property alias actions: actionRow.data
    property bool raised: false

    implicitHeight: Theme.headerHeight
    color: Theme.card
    z: 1

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        spacing: 8

        LaundryLogo { size: Theme.headerLogoSize; Layout.alignment: Qt.AlignVCenter }
        Label {
            objectName: "pageTitle"
            text: header.title
            font.bold: true
            font.pointSize: Theme.headerPointSize
            color: Theme.textPrimary
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        RowLayout { id: actionRow; spacing: 4 }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.divider
    }
    Rectangle {
        visible: header.raised
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.bottom
        height: 3
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.10) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}
