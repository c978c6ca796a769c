import QtQuick
import QtQuick.Controls.impl
import Lumara

// A Material icon from the resources, tinted.
IconImage {
    property string glyph
    property int size: Theme.iconSize
    source: glyph ? "qrc:/icons/" + glyph + ".svg" : ""
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
}
