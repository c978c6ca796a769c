// Renders the window in each start-up phase to PNG files, for people to look at:
//   window_shots <output folder> [width height]
// Writes splash.png, startup-error.png and startup-error-restore.png; the root screens are page_shots' work.

#include "shell/startup_controller.h"
#include "shell/run_cashier.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [width height]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    configureApplication();

    StartupController startup;
    QQmlApplicationEngine qml;
    if (!loadMainWindow(qml, startup))
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().constFirst());
    if (argc >= 4)
        window->resize(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt());

    auto shoot = [&](const QString &name) {
        QTest::qWait(300);
        const QString path = out.filePath(name);
        if (!window->grabWindow().save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    };
    shoot(QStringLiteral("splash.png"));
    startup.setFailed(QStringLiteral("the database key is missing from the key store"));
    shoot(QStringLiteral("startup-error.png"));
    // A shop file that will not open though its key was had: the restore is offered.
    startup.setFailed(QStringLiteral("the shop's database file is damaged: database disk image is malformed"));
    startup.setRestorable(out.filePath(QStringLiteral("laundry.db")), QString(64, QLatin1Char('0')));
    shoot(QStringLiteral("startup-error-restore.png"));
    return 0;
}
