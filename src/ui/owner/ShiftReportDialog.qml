import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// A closed shift's Z report as it was stored, never to be changed: shown, and
// printed again on request (or at once, right after the closing).
Dialog {
    id: dialog
    objectName: "shiftReportDialog"

    function openFor(shiftNo, printNow) {
        report.shiftNo = shiftNo
        open()
        if (printNow)
            report.printReport()
    }

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width - 32 : 460, 460)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - height) / 2) : 0
    padding: 20
    font.family: Theme.fontFamily
    background: Rectangle { radius: Theme.dialogRadius; color: Theme.card }

    ShiftReportModel { id: report; objectName: "shiftReport"; state: App }

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 8
        Label {
            objectName: "shiftReportTitle"
            text: report.title
            font.bold: true
            font.pointSize: Theme.headerPointSize
            color: Theme.textPrimary
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        Label {
            text: report.heading
            color: Theme.mutedText
            font.pointSize: Theme.labelPointSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        ScrollView {
            id: scroller
            contentWidth: availableWidth
            clip: true
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: lines.implicitHeight
            ReportLines { id: lines; width: scroller.availableWidth; model: report.lines }
        }
        RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            PlainButton { objectName: "shiftReportClose"; text: "إغلاق"; onClicked: dialog.close() }
            FilledButton { objectName: "shiftReportPrint"; text: "طباعة"; onClicked: report.printReport() }
        }
    }
}
