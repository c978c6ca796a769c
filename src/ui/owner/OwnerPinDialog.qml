import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumara

// The owner's PIN before a guarded step, opened by the root screen when
// Feedback asks. A right PIN lets the step go ahead; closing, or a scan meanwhile,
// drops it.
FormDialog {
    id: dialog
    objectName: "ownerPinDialog"

    title: "رمز المالك"
    partName: "ownerPin"
    acceptText: "تأكيد"
    maxWidth: 360
    errorText: form.errorText
    acceptEnabled: form.canSubmit
    onAcceptClicked: dialog.unlock()
    // The ask this opening answers.
    property int ticket: 0
    onAboutToShow: {
        ticket = Feedback.ownerTicket
        form.begin()
        pinField.text = ""
    }
    onOpened: pinField.input.forceActiveFocus()
    // Any close that is not a right PIN drops the step, but only its own: a new
    // ask that came while this one faded out stays.
    onClosed: {
        Feedback.ownerClosed(ticket)
        if (Feedback.ownerOpen)
            open()
    }

    function unlock() {
        if (!form.unlock(pinField.text)) {
            pinField.text = ""
            return
        }
        Feedback.ownerAnswered(true)
        dialog.close()
    }

    Connections {
        target: Feedback
        // Dropped elsewhere (a scan): the dialog closes with it.
        function onOwnerChanged() {
            if (!Feedback.ownerOpen)
                dialog.close()
        }
    }

    OwnerPinForm { id: form; state: App }

    Label {
        objectName: "ownerPinReason"
        text: Feedback.ownerReason + " يحتاج رمز المالك."
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        Layout.fillWidth: true
    }
    FormField {
        id: pinField
        objectName: "ownerPinField"
        label: "الرمز"
        input.echoMode: TextInput.Password
        inputMethodHints: Qt.ImhDigitsOnly
        leftToRight: true
        passesScans: true
        Layout.fillWidth: true
        onAccepted: dialog.unlock()
    }
}
