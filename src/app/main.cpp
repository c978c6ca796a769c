// The process entry: the splash at once, then the start-up chain, then the root
// screen or the start-up error. Nothing here deletes a file.

#include "app/startup.h"
#include "domain/engine.h"
#include "startup_controller.h"
#include "window_setup.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    configureApplication();

    StartupController startup;
    QQmlApplicationEngine qml;
    if (!loadMainWindow(qml, startup))
        return 1;

    // Until the application state exists, the engine is held here for the life of the window.
    std::optional<Engine> engine;
    auto runChain = [&] {
        try {
            const DataFiles files(ensureDataFolder());
            const auto protector = platform::systemKeyProtector();
            engine.emplace(openShopDatabase(files, *protector, wallClock()), wallClock());
            startup.setReady();
        } catch (const std::exception &e) {
            startup.setFailed(QString::fromUtf8(e.what()));
        } catch (...) {
            startup.setFailed(QStringLiteral("unknown failure"));
        }
    };

    // Let the splash reach the screen before the synchronous database work starts.
    auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().constFirst());
    if (window)
        QObject::connect(window, &QQuickWindow::frameSwapped, &startup,
                         [&] { QTimer::singleShot(0, &startup, runChain); }, Qt::SingleShotConnection);
    else
        QTimer::singleShot(0, &startup, runChain);

    return app.exec();
}
