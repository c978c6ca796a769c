import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// One catalogue item in the grid: its picture (or the garment icon), its name and
// its price for the current type; a tap adds one. With pieces in the cart it is
// highlighted, shows their count at its top start corner and a remove button at
// its top end corner.
AbstractButton {
    id: tile
    property string name
    property string picture
    property string priceText
    property int quantity: 0
    property string badge
    signal removeRequested()
    hoverEnabled: true
    text: name
    background: Rectangle {
        radius: Theme.cardRadius
        color: tile.quantity > 0 ? Theme.primaryContainer : (tile.down ? Theme.pageBackground : Theme.card)
        border.width: tile.quantity > 0 ? 2 : 1
        border.color: tile.quantity > 0 ? Theme.primary : Theme.cardBorder
    }
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 4
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Image {
                id: image
                anchors.fill: parent
                anchors.margins: 4
                source: tile.picture
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 240
                sourceSize.height: 240
                asynchronous: true
                visible: status === Image.Ready
            }
            Icon {
                objectName: "garmentIcon"
                anchors.centerIn: parent
                visible: image.status !== Image.Ready && image.status !== Image.Loading
                // Drawn only while shown: a tile with a picture never rasterises it.
                glyph: visible ? "checkroom" : ""
                size: Math.min(parent.width, parent.height) * 0.6
                color: Theme.mutedText
            }
        }
        Label {
            text: tile.name
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            font.bold: true
            color: Theme.textPrimary
            Layout.fillWidth: true
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: price.implicitWidth + 16
            implicitHeight: price.implicitHeight + 4
            radius: height / 2
            color: Theme.tint(Theme.success, 28)
            Label {
                id: price
                anchors.centerIn: parent
                text: tile.priceText
                color: Theme.success
                font.bold: true
                font.pointSize: Theme.labelPointSize
            }
        }
    }
    CountBadge {
        objectName: "tileBadge"
        text: tile.badge
        fill: Theme.primary
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 6
    }
    RoundButton {
        objectName: "tileRemove"
        visible: tile.quantity > 0
        width: 28
        height: 28
        padding: 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 2
        onClicked: tile.removeRequested()
        contentItem: Icon { glyph: "remove"; size: 18; color: Theme.inkOnPrimary }
        background: Rectangle { radius: width / 2; color: Theme.error }
    }
}
