import QtQuick
import QtQuick.Controls
import Lumara

// The settings page's tab; its content comes next.
Item {
    objectName: "settingsTabOptions"
}
