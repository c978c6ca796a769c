import QtQuick
import Lumara

// The root screen, chosen again on every notification of the state: the
// required-update page, the first-run setup, or the frame. The window-wide
// feedback (snack, confirm, waiting overlay) lives here, above all three.
Item {
    RootChoice { id: root; state: App }

    Loader {
        objectName: "rootScreen"
        anchors.fill: parent
        // Named by file, so that only the screen shown is loaded.
        source: root.screen === RootChoice.UpdateRequired ? "UpdateRequiredPage.qml"
              : root.screen === RootChoice.Shell ? "Shell.qml"
              : "SetupPage.qml"
    }

    SnackBar {}
    ConfirmDialog {}
    WaitOverlay {}
}
