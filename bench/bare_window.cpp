// The yardstick of bench_startup: a bare Qt Quick window in the Material style,
// no content, printing "drawn" after its first frame and quitting.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine qml;
    qml.loadData("import QtQuick\nimport QtQuick.Controls\n"
                 "ApplicationWindow { width: 1280; height: 800; visible: true }");
    auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().value(0));
    if (!window)
        return 1;
    static std::atomic<bool> reported{false};
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            if (reported.exchange(true))
                return;
            std::puts("drawn");
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    return app.exec();
}
