pragma Singleton
import QtQuick

// Every colour, radius and size of the screens, in one place.
QtObject {
    readonly property string fontFamily: "Cairo"

    readonly property color pageBackground: "#F1F5F9"
    readonly property color card: "#FFFFFF"
    readonly property color cardBorder: "#E2E8F0"
    readonly property int cardRadius: 14
    readonly property int cardBorderWidth: 1

    readonly property int buttonHeight: 46
    readonly property int buttonRadius: 12
    readonly property int dialogRadius: 20

    readonly property color fieldBackground: "#FFFFFF"
    readonly property color fieldOutline: "#CBD5E1"
    readonly property color fieldOutlineFocused: "#2563EB"
    readonly property int fieldRadius: 12

    // Seed of the colour scheme.
    readonly property color primary: "#2563EB"
    readonly property color accent: "#0EA5E9"
    readonly property color error: "#DC2626"
    readonly property color textPrimary: "#0F172A"
    readonly property color textSecondary: "#64748B"

    readonly property int spacing: 16
    readonly property int titlePointSize: 20
    readonly property int smallPointSize: 11
}
