// The application's start-up exactly as main() runs it (through runCashier), for
// bench_startup only: after the first frame that shows the home page it prints
// "home drawn" and quits.

#include "shell/run_cashier.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

void quitAfterHomeFrame(QQuickWindow &window)
{
    struct Watch {
        std::atomic<bool> homeInFrame{false};
        std::atomic<bool> reported{false};
    };
    auto watch = std::make_shared<Watch>();
    // Both run where the scene graph runs them. During synchronisation the item
    // tree holds still (polished, the GUI thread waiting), so the frame swapped
    // after a synchronisation that saw the home page is the one that shows it.
    QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&window, watch] {
            if (watch->homeInFrame)
                return;
            const QQuickItem *home = findItem(window.contentItem(), QStringLiteral("page_0"));
            watch->homeInFrame = home && home->isVisible();
        },
        Qt::DirectConnection);
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [watch] {
            if (!watch->homeInFrame || watch->reported.exchange(true))
                return;
            std::puts("home drawn");
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace

int main(int argc, char *argv[])
{
    return runCashier(argc, argv, quitAfterHomeFrame);
}
