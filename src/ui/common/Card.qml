import QtQuick
import Lumara

// A white flat card with the theme's border and radius.
Rectangle {
    color: Theme.card
    radius: Theme.cardRadius
    border.color: Theme.cardBorder
    border.width: Theme.cardBorderWidth
}
