import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "التقرير الضريبي": one month's simplified invoices and credit notes.
Dialog {
    id: dialog
    objectName: "taxReportDialog"
    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 32 : 380, 380 + 2 * padding)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 20
    title: "التقرير الضريبي"
    font.family: Theme.fontFamily

    TaxReportModel { id: report; objectName: "taxReportView"; state: App }
    // Every opening starts on the first month of the list, the newest.
    onAboutToShow: report.month = 0

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }
    header: Label {
        text: dialog.title
        font.bold: true
        font.pointSize: Theme.headerPointSize
        color: Theme.textPrimary
        padding: 20
        bottomPadding: 0
        horizontalAlignment: Text.AlignLeft
    }
    // The rows' labels are measured, so the content is made at once, not deferred.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 8
        ComboBox {
            objectName: "taxMonth"
            model: report.months
            currentIndex: report.month
            onActivated: index => report.month = index
            Layout.fillWidth: true
        }
        Repeater {
            model: report.rows
            Item {
                id: row
                required property string label
                required property string value
                required property bool bold
                required property bool divider
                objectName: "taxRow"
                Layout.fillWidth: true
                implicitHeight: divider ? 9 : Math.max(labelText.implicitHeight, valueText.implicitHeight) + 6
                Rectangle { visible: row.divider; anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: Theme.divider }
                Label { id: labelText; visible: !row.divider; anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter; text: row.label; font.bold: row.bold; color: Theme.textPrimary }
                Label { id: valueText; objectName: "taxRowValue"; visible: !row.divider; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: row.value; font.bold: row.bold; color: Theme.textPrimary }
            }
        }
        PlainButton { objectName: "taxReportClose"; text: "إغلاق"; Layout.alignment: Qt.AlignRight; onClicked: dialog.close() }
    }
}
