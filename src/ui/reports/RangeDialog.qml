import QtQuick
import QtQuick.Controls
import Lumara

// "فترة تختارها": the first and last days of a period, typed as 18/12/2026.
FormDialog {
    id: dialog
    property ReportsScreen reports
    objectName: "rangeDialog"
    partName: "range"
    title: "فترة تختارها"
    acceptText: "عرض"
    errorText: reports ? reports.rangeError : ""

    function openRange() {
        open()
        firstField.input.forceActiveFocus()
    }
    function choose() {
        if (reports && reports.chooseRange(firstField.text, lastField.text))
            close()
    }
    onAcceptClicked: choose()

    FormField {
        id: firstField
        objectName: "rangeFirst"
        label: "من يوم"
        placeholderText: "1/12/2026"
        leftToRight: true
        inputMethodHints: Qt.ImhPreferNumbers
        onAccepted: lastField.input.forceActiveFocus()
    }
    FormField {
        id: lastField
        objectName: "rangeLast"
        label: "إلى يوم"
        placeholderText: "18/12/2026"
        leftToRight: true
        inputMethodHints: Qt.ImhPreferNumbers
        onAccepted: dialog.choose()
    }
}
