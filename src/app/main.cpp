// The process entry: the splash at once, then the start-up chain, then the root
// screen or the start-up error. Nothing here deletes a file.

#include "app/app_state.h"
#include "app/startup.h"
#include "feedback.h"
#include "startup_controller.h"
#include "window_setup.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    configureApplication();

    StartupController startup;
    // Declared before the QML engine so that it outlives everything QML holds.
    std::unique_ptr<AppState> state;
    Feedback feedback;
    QQmlApplicationEngine qml;
    if (!loadMainWindow(qml, startup))
        return 1;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &startup, [&] {
        if (state)
            state->dispose();
    });

    auto runChain = [&] {
        try {
            const DataFiles files(ensureDataFolder());
            const auto protector = platform::systemKeyProtector();
            state = std::make_unique<AppState>(openShopDatabase(files, *protector, wallClock()),
                                               QCoreApplication::applicationVersion());
            publishAppState(*state);
            publishFeedback(feedback);
            state->startBackground();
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
