import QtQuick
import Lumara

// The animated brand mark: one five-second cycle of turning and breathing,
// repeated; the clock runs only while the mark is visible.
BrandMark {
    id: mark
    property int size: 110
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    spinning: true

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 5000
        loops: Animation.Infinite
        running: mark.visible
    }
}
