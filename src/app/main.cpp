// The process entry: the splash at once, then the start-up chain, then the root
// screen or the start-up error. Nothing here deletes a file.

#include "app/startup.h"
#include "domain/engine.h"
#include "platform/log.h"
#include "printing/fonts.h"
#include "startup_controller.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <optional>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lumara"));
    QApplication::setApplicationName(QStringLiteral("LumaraLaundry"));
    QApplication::setApplicationVersion(QStringLiteral(LAUNDRY_APP_VERSION));
    QLocale::setDefault(QLocale(QStringLiteral("ar")));
    QApplication::setLayoutDirection(Qt::RightToLeft);

    try {
        QApplication::setFont(QFont(ensureCairoFont()));
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QString::fromUtf8(e.what());
    }
    QQuickStyle::setStyle(QStringLiteral("Material"));

    StartupController startup;
    // Services are handed to QML by instance under their own import, beside the compiled module.
    qmlRegisterSingletonInstance("Lumara.Services", 1, 0, "Startup", &startup);

    QQmlApplicationEngine qml;
    qml.addImportPath(QStringLiteral("qrc:/"));
    qml.load(QUrl(QStringLiteral("qrc:/Lumara/qml/Main.qml")));
    if (qml.rootObjects().isEmpty())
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
