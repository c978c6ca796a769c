import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A label at the start and its amount at the end.
RowLayout {
    id: row
    property string label
    property string amount
    property bool bold: false
    property bool large: false
    property color ink: Theme.textPrimary
    spacing: 8
    Label {
        text: row.label
        font.bold: row.bold
        font.pointSize: row.large ? Theme.bannerTitlePointSize : Theme.bodyPointSize
        color: row.ink
        Layout.fillWidth: true
    }
    Label {
        objectName: "amount"
        text: row.amount
        font.bold: row.bold
        font.pointSize: row.large ? Theme.bannerTitlePointSize : Theme.bodyPointSize
        color: row.ink
    }
}
