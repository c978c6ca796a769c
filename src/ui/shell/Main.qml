import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Lumara

ApplicationWindow {
    id: window
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: "لومارا للمغاسل"
    color: Theme.pageBackground
    // The lint of Qt 6.4 knows no type for `locale` (a QLocale value); it binds fine.
    locale: Qt.locale("ar") // qmllint disable type
    font.family: Theme.fontFamily

    Material.theme: Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.pageBackground

    // Right to left for the whole window, set once here; every page inherits it.
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    // Named by file: only the screen of the phase is loaded (the error page and
    // its restore dialog are rare).
    Loader {
        anchors.fill: parent
        source: Startup.phase === Startup.Splash ? "Splash.qml"
              : Startup.phase === Startup.Failed ? "StartupErrorPage.qml"
              : "CashierApp.qml"
    }
}
