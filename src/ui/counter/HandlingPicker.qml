pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The order's handling requests (finish, packing and the like): closed at first,
// its summary under the title; opened, one row of chips per group. Choosing the
// chosen chip clears its group.
Card {
    id: picker
    property NewOrderScreen desk: NewOrderScreen {}
    property bool open: false
    implicitHeight: column.implicitHeight + 16

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 6
        ItemDelegate {
            objectName: "specialToggle"
            Layout.fillWidth: true
            padding: 4
            onClicked: picker.open = !picker.open
            background: Item {}
            contentItem: RowLayout {
                spacing: 10
                Icon { glyph: "tune"; color: Theme.primary }
                ColumnLayout {
                    spacing: 0
                    Layout.fillWidth: true
                    Label { text: "الخدمة الخاصة"; font.bold: true; color: Theme.textPrimary }
                    Label {
                        objectName: "specialSummary"
                        visible: text !== ""
                        text: picker.desk.specialSummary
                        color: Theme.mutedText
                        font.pointSize: Theme.labelPointSize
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Icon { glyph: picker.open ? "expand_less" : "expand_more"; color: Theme.slate }
            }
        }
        Repeater {
            model: picker.open ? picker.desk.specialGroups : null
            RowLayout {
                id: groupRow
                required property string group
                required property string title
                required property var options
                spacing: 6
                Layout.fillWidth: true
                Label {
                    text: groupRow.title
                    font.bold: true
                    color: Theme.slate
                    Layout.preferredWidth: 56
                    Layout.alignment: Qt.AlignTop
                    topPadding: 8
                }
                Flow {
                    spacing: 6
                    Layout.fillWidth: true
                    Repeater {
                        model: groupRow.options
                        ChoiceChip {
                            required property var modelData
                            objectName: "special_" + groupRow.group + "_" + modelData.option
                            text: modelData.label
                            selected: modelData.selected
                            onClicked: picker.desk.chooseSpecial(groupRow.group, modelData.option)
                        }
                    }
                }
            }
        }
    }
}
