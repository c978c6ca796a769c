/*
 * Sets the application-wide defaults, loads the main window and registers the objects QML reaches
 * as singletons. Startup is registered before the load, while App and Feedback have their own
 * calls for later.
 */
#include "window_setup.h"

#include "app/app_state.h"
#include "feedback.h"
#include "platform/log.h"
#include "printing/fonts.h"
#include "startup_controller.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

void configureApplication()
{
    QGuiApplication::setOrganizationName(QStringLiteral("Lumara"));
    QGuiApplication::setApplicationName(QStringLiteral("LumaraLaundry"));
    QGuiApplication::setApplicationVersion(QStringLiteral(LAUNDRY_APP_VERSION));
    QLocale::setDefault(QLocale(QStringLiteral("ar")));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    try {
        // A missing font is no reason to stop: the failure is logged and the default font stays.
        QGuiApplication::setFont(QFont(ensureCairoFont()));
    } catch (const std::exception &e) {
        qCWarning(lcApp).noquote() << QString::fromUtf8(e.what());
    }
    // Qt Quick Controls takes its style when first loaded, so this must precede the QML load.
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

bool loadMainWindow(QQmlApplicationEngine &qml, StartupController &startup)
{
    // Services are handed to QML by instance under their own import, beside the compiled module.
    qmlRegisterSingletonInstance("Lumara.Services", 1, 0, "Startup", &startup);
    qml.addImportPath(QStringLiteral("qrc:/"));
    qml.load(QUrl(QStringLiteral("qrc:/Lumara/qml/Main.qml")));
    // load() returns nothing; a failed load shows as an empty list of root objects.
    return !qml.rootObjects().isEmpty();
}

void publishAppState(AppState &state)
{
    qmlRegisterSingletonInstance("Lumara.Services", 1, 0, "App", &state);
}

void publishFeedback(Feedback &feedback)
{
    qmlRegisterSingletonInstance("Lumara.Services", 1, 0, "Feedback", &feedback);
}
