#pragma once
// For the fuzz targets that draw or open a shop: the application object Qt's
// fonts and images need, on the offscreen platform in Riyadh's time zone.

#include <QGuiApplication>

namespace fuzz {

inline void startGuiApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Riyadh");
    // Never destroyed: Qt's own globals go first at exit.
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    Q_UNUSED(app);
}

} // namespace fuzz
