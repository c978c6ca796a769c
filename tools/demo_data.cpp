// Makes a data folder holding a demo shop, for screenshots, benchmarks and trying
// the application out:
//   demo_data <folder> [orders] [customers] [seed]
// The folder gets laundry.db and laundry.key exactly as the application makes
// them for the signed-in user, so pointing the application's data folder at it
// opens the shop.

#include "app/startup.h"
#include "demo/demo_shop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <folder> [orders=1000] [customers=200] [seed=1]\n", argv[0]);
        return 2;
    }
    DemoSize size;
    size.orders = args.value(2, QStringLiteral("1000")).toInt();
    size.customers = args.value(3, QStringLiteral("200")).toInt();
    size.seed = args.value(4, QStringLiteral("1")).toUInt();
    const QString folder = args.at(1);
    if (!QDir().mkpath(folder) || QFileInfo::exists(QDir(folder).filePath(QStringLiteral("laundry.db")))) {
        std::fprintf(stderr, "%s must be a new or empty folder\n", qPrintable(folder));
        return 1;
    }
    try {
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto protector = platform::systemKeyProtector();
        Engine engine(openShopDatabase(DataFiles(folder), *protector, [&] { return now; }), [&] { return now; });
        // A tool's bulk load: no need to wait for the disk after every order.
        engine.db().exec(QStringLiteral("pragma synchronous = off"));
        QElapsedTimer timer;
        timer.start();
        const DemoReport r = fillDemoShop(engine, now, size);
        std::printf("%d orders (%d delivered, %d cancelled), %d customers, %d plans sold, %d settlements in %.1f s\n",
                    r.orders, r.delivered, r.cancelled, r.customers, r.plans, r.settlements, timer.elapsed() / 1000.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
