pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// "إغلاق الصندوق": the money counted for each payment method, typed without
// seeing what the books expect. A count that differs asks for the owner's PIN
// when one is set; the closing is then stored for good and its Z report shown.
FormDialog {
    id: dialog
    objectName: "closeShiftDialog"
    signal closed(int shiftNo)

    function begin() {
        if (!form.begin()) {
            Feedback.snack("الصندوق غير مفتوح", true)
            return
        }
        // A new count every time: a field kept from a cancelled closing would
        // show an amount the form no longer holds.
        for (let i = 0; i < countFields.count; ++i)
            (countFields.itemAt(i) as FormField).text = ""
        open()
    }
    function save() {
        Feedback.withOwner(form.ownerReasonForClose(), () => form.save())
    }

    title: "إغلاق الصندوق"
    partName: "closeShift"
    acceptText: "إغلاق وطباعة تقرير Z"
    maxWidth: 420
    errorText: form.errorText
    acceptEnabled: form.canSubmit
    onAcceptClicked: dialog.save()

    CloseShiftForm {
        id: form
        state: App
        onClosed: shiftNo => {
            dialog.close()
            Feedback.snack("أُغلق الصندوق")
            dialog.closed(shiftNo)
        }
    }

    Label {
        text: "عُدّ ما في الصندوق لكل طريقة دفع وأدخله كما هو."
        color: Theme.mutedText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    Repeater {
        id: countFields
        model: form.methods
        delegate: FormField {
            id: count
            required property string method
            required property string methodLabel
            objectName: "count_" + method
            label: "المعدود — " + methodLabel
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            leftToRight: true
            Layout.fillWidth: true
            onTextChanged: form.setCount(method, text)
            onAccepted: dialog.save()
        }
    }
}
