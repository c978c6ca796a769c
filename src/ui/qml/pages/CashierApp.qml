import QtQuick
import QtQuick.Controls
import Lumara
import Lumara.Services

// The root screen, chosen again on every notification of the state: the
// required-update page, the first-run setup, or the frame. The window-wide
// feedback (snack, confirm, waiting overlay) lives here, above all three.
Item {
    id: root
    readonly property int choice: {
        App.revision
        return App.updateRequired ? 0 : App.setupDone ? 2 : 1
    }

    Loader {
        id: screen
        objectName: "rootScreen"
        anchors.fill: parent
        sourceComponent: root.choice === 0 ? updateRequired : root.choice === 2 ? shell : setup
    }
    Component { id: updateRequired; UpdateRequiredPage {} }
    Component { id: setup; SetupPage {} }
    Component { id: shell; Shell {} }

    SnackBar {}
    ConfirmDialog {}
    WaitOverlay {}
}
