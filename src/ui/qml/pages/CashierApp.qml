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
        sourceComponent: root.screen === RootChoice.UpdateRequired ? updateRequired
                       : root.screen === RootChoice.Shell ? shell
                       : setup
    }
    Component { id: updateRequired; UpdateRequiredPage {} }
    Component { id: setup; SetupPage {} }
    Component { id: shell; Shell {} }

    SnackBar {}
    ConfirmDialog {}
    WaitOverlay {}
}
