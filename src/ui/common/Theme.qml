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

    // ---- more text sizes (points)
    readonly property int bodyPointSize: 13
    readonly property int headerPointSize: 18
    readonly property int headlineSmallPointSize: 18
    readonly property int bannerTitlePointSize: 15
    readonly property int tileValuePointSize: 20
    readonly property int tileValueMinPointSize: 12 // a large amount shrinks down to this
    readonly property int labelPointSize: 12

    readonly property color inkOnPrimary: "#FFFFFF"
    readonly property color divider: "#E2E8F0"
    readonly property color slate: "#334155"
    readonly property color errorContainer: "#FEE2E2"
    readonly property color inkOnErrorContainer: "#7F1D1D"
    readonly property color snackBackground: "#1E293B"
    readonly property color scrim: Qt.rgba(0, 0, 0, 0.38)

    // ---- alert severities and tile colours
    readonly property color alertError: "#DC2626"
    readonly property color alertWarning: "#EA580C"
    readonly property int alertTintAlpha: 20 // of 255
    readonly property real badgeOpacity: 0.15
    readonly property var tones: ({
        "teal": "#0D9488", "indigo": "#4F46E5", "orange": "#EA580C",
        "green": "#16A34A", "red": "#DC2626", "purple": "#9333EA"
    })
    function tone(name) { return tones[name] }
    function severityColor(severity) { return severity === "error" ? alertError : alertWarning }
    function tint(c, alpha255) { return Qt.rgba(c.r, c.g, c.b, alpha255 / 255) }

    // ---- banners
    readonly property color updateBannerBackground: "#EAF2FF"
    readonly property color updateBannerInk: "#1E3A5F"
    readonly property color taxBannerBackground: "#FFF4E5"
    readonly property color taxBannerInk: "#B45309"
    readonly property color mutedText: "#64748B"

    // ---- frame
    readonly property int headerHeight: 56
    readonly property int headerLogoSize: 30
    readonly property int railLogoSize: 44
    readonly property int compactRailWidth: 96
    readonly property int extendedRailWidth: 220
    readonly property int bottomBarHeight: 68
    readonly property int scanFabSize: 60
    readonly property color railSelected: "#DBEAFE"
    readonly property int iconSize: 24
    readonly property int tileWidth: 250
    readonly property int tileGap: 12
    readonly property int badgeSize: 44
    readonly property int pageMargin: 16
    readonly property int setupMaxWidth: 520
    readonly property int updatePageMaxWidth: 460
    readonly property int loaderOverlaySize: 110
    readonly property int splashLoaderSize: 120
    readonly property int downloadLoaderSize: 100
    readonly property int progressBarWidth: 220

    // ---- stacking in the window's overlay, where every popup and its dim lie
    // (their z is 0): the tour above every page and dialog, the message above all.
    readonly property real tourZ: 1000
    readonly property real snackZ: 2000

    // ---- the counter
    readonly property color success: "#16A34A"
    readonly property color successContainer: "#DCFCE7"
    readonly property color successDark: "#15803D" // a scan's outcome
    readonly property color errorDark: "#B91C1C"
    readonly property color primaryContainer: "#DBEAFE"
    readonly property color membershipContainer: "#F3E8FF" // a customer's prepaid credit
    readonly property int cartBreakpoint: 900
    readonly property int cartPanelWidth: 430
    readonly property int tileMaxWidth: 170
    readonly property real tileAspect: 0.78 // width : height
    readonly property int chipHeight: 42
    readonly property int searchBoxWidth: 180
    readonly property int cartBarHeight: 64
    readonly property real sheetHeightShare: 0.85

    // ---- orders: a colour per status
    readonly property var statusColors: ({
        "in_progress": "#EA580C", "ready": "#16A34A", "delivered": "#64748B", "cancelled": "#DC2626"
    })
    function statusColor(code) { return statusColors[code] !== undefined ? statusColors[code] : slate }
}
