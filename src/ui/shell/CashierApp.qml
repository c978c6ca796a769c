import QtQuick
import Lumara

// The root screen, chosen again on every notification of the state: the
// required-update page, the first-run setup, or the frame. The window-wide
// feedback (snack, confirm, the owner's PIN, waiting overlay) lives here, above
// all three.
Item {
    RootChoice { id: root; state: App }

    Loader {
        objectName: "rootScreen"
        anchors.fill: parent
        // Named by file, so that only the screen shown is loaded.
        source: root.screen === RootChoice.UpdateRequired ? "UpdateRequiredPage.qml"
              : root.screen === RootChoice.Shell ? "Shell.qml"
              : "../setup/SetupPage.qml"
    }

    SnackBar {}
    // The question and the waiting overlay are made when first asked for (and kept).
    DialogHost {
        id: confirmHost
        source: "../common/ConfirmDialog.qml"
    }
    // The owner's PIN before a guarded step, made when first asked for.
    DialogHost {
        id: ownerHost
        source: "../owner/OwnerPinDialog.qml"
    }
    Connections {
        target: Feedback
        function onConfirmRequested() {
            confirmHost.open()
        }
        function onOwnerRequested() {
            ownerHost.open()
        }
    }
    Loader {
        property bool used: false
        active: used || Feedback.loaderShown
        source: "../common/WaitOverlay.qml"
        onLoaded: used = true
    }
}
