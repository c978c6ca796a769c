pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Lumara

// "تصدير للمحاسب": the period's files, Excel or CSV, into a folder the owner
// chooses; a progress bar and a cancel while they are written.
FormDialog {
    id: dialog
    objectName: "exportDialog"
    partName: "export"
    title: "تصدير للمحاسب"
    maxWidth: 520
    acceptText: "تصدير"
    // A second click of a hurried double click lands on a disabled button, not
    // on a stop: stopping has its own button beside the progress.
    acceptEnabled: !form.running
    errorText: form.errorText
    closePolicy: form.running ? Popup.NoAutoClose : Popup.CloseOnEscape

    function openFor(reports) {
        form.begin(reports)
        open()
    }
    onAcceptClicked: form.exportFiles()

    ExportForm { id: form; objectName: "exportForm"; state: App }

    FolderDialog {
        id: folderPicker
        title: "اختر مجلد الحفظ"
        currentFolder: form.folderUrl
        onAccepted: form.setFolderUrl(selectedFolder)
    }

    Label {
        objectName: "exportPeriod"
        text: form.periodText
        font.bold: true
        color: Theme.textPrimary
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    Flow {
        spacing: 6
        Layout.fillWidth: true
        Repeater {
            model: form.parts
            ChoiceChip {
                required property string code
                required property string label
                required selected
                objectName: "exportPart_" + code
                text: label
                enabled: !form.running
                onClicked: form.togglePart(code)
            }
        }
    }
    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        Label { text: "الصيغة:"; color: Theme.mutedText }
        ChoiceChip { objectName: "exportXlsx"; text: "Excel"; selected: form.xlsx; enabled: !form.running; onClicked: form.xlsx = true }
        ChoiceChip { objectName: "exportCsv"; text: "CSV"; selected: !form.xlsx; enabled: !form.running; onClicked: form.xlsx = false }
        Item { Layout.fillWidth: true }
    }
    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Label {
            objectName: "exportFolder"
            text: form.folderText
            color: Theme.textPrimary
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        PlainButton {
            objectName: "exportChooseFolder"
            text: "تغيير المجلد"
            enabled: !form.running
            onClicked: folderPicker.open()
        }
    }
    Label {
        objectName: "exportFileNames"
        text: form.fileNames
        color: Theme.mutedText
        font.pointSize: Theme.smallPointSize
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    RowLayout {
        visible: form.running
        spacing: 8
        Layout.fillWidth: true
        ProgressBar {
            objectName: "exportProgress"
            value: form.progress
            Layout.fillWidth: true
        }
        PlainButton { objectName: "exportStop"; text: "إيقاف"; onClicked: form.cancel() }
    }
    RowLayout {
        visible: form.doneText !== ""
        spacing: 8
        Layout.fillWidth: true
        Label {
            objectName: "exportDone"
            text: form.doneText
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            Layout.fillWidth: true
        }
        PlainButton { objectName: "exportShowFolder"; text: "فتح المجلد"; onClicked: form.showFolder() }
    }
}
