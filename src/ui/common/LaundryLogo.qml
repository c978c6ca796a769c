import QtQuick
import Lumara

// The static brand mark, `size` × `size`, black.
BrandMark {
    property int size: 30
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
}
