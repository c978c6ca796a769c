/*
 * Keeps one generated shop per order count and derives the benchmarks' shops from it. shopFolder
 * finds or generates that master, and the other functions take their database or key from its
 * folder. workingShopState copies both files as they are, so the copy opens with benchProtector,
 * while copyShopForThisMachine reseals the key for the system's protector. Changes a benchmark
 * makes through a copy therefore don't reach the master.
 */
#include "bench_shop.h"

#include "app/app_state.h"
#include "app/startup.h"
#include "demo/demo_shop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFile>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

const platform::LinuxKeyProtector &benchProtector()
{
    static const platform::LinuxKeyProtector p("bench-machine", 1000);
    return p;
}

QString benchDataRoot()
{
    const QByteArray env = qgetenv("LAUNDRY_BENCH_DATA");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data") : QString::fromLocal8Bit(env);
}

QString shopFolder(int orders)
{
    const QString folder = benchDataRoot() + QStringLiteral("/orders-%1").arg(orders);
    if (QFile::exists(folder + QStringLiteral("/laundry.db"))) {
        // Opened once a run, as the program opens it, so that a shop generated
        // by an older build has the indexes added since before it is copied.
        static QSet<int> opened;
        if (!opened.contains(orders)) {
            openShopDatabase(DataFiles(folder), benchProtector(), wallClock());
            opened.insert(orders);
        }
        return folder;
    }
    QDir().mkpath(folder);
    std::fprintf(stderr, "generating %s ...\n", qPrintable(folder));
    // Both clocks capture this variable by reference, so the database and the engine always read
    // the same time.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    Engine engine(openShopDatabase(DataFiles(folder), benchProtector(), [&] { return now; }), [&] { return now; });
    // SQLite then doesn't wait for the disk on each commit, which speeds up the bulk fill but can
    // corrupt the file on a power loss.
    engine.db().exec(QStringLiteral("pragma synchronous = off"));
    fillDemoShop(engine, now, DemoSize{orders, 20000, 42});
    return folder;
}

static QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void copyShopForThisMachine(int orders, const QString &dataFolder)
{
    const DataFiles source(shopFolder(orders));
    const DataFiles target(dataFolder);
    QDir().mkpath(target.dir);
    // QFile::copy refuses to overwrite an existing file, and a leftover write-ahead log must not
    // be paired with the new database.
    for (const QString &f : {target.database, target.keyFile, target.database + QStringLiteral("-wal"),
                             target.database + QStringLiteral("-shm")})
        QFile::remove(f);
    if (!QFile::copy(source.database, target.database))
        throw std::runtime_error("cannot copy " + source.database.toStdString());
    // Unsealed with the bench identity, sealed again for this machine and user.
    const QByteArray sealed = readAll(source.keyFile);
    const platform::Bytes key = benchProtector().unprotect(platform::Bytes(sealed.constData(), sealed.size()));
    const platform::Bytes resealed = platform::systemKeyProtector()->protect(key);
    QFile out(target.keyFile);
    // A short write counts as a failure too, since a truncated key file could not be unsealed.
    if (!out.open(QIODevice::WriteOnly) || out.write(resealed.data(), qint64(resealed.size())) != qint64(resealed.size()))
        throw std::runtime_error("cannot write " + target.keyFile.toStdString());
}

AppState &workingShopState(int orders, const QString &folderName)
{
    static std::map<QString, std::unique_ptr<AppState>> states;
    // The folder name alone is the key: a second call with the same name returns the first state,
    // whatever `orders` it passes.
    std::unique_ptr<AppState> &state = states[folderName];
    if (!state) {
        const QString folder = workingShopFolder(folderName);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const char *f : {"laundry.db", "laundry.key"})
            QFile::copy(shopFolder(orders) + QLatin1Char('/') + QLatin1String(f), folder + QLatin1Char('/') + QLatin1String(f));
        state = std::make_unique<AppState>(openShopDatabase(DataFiles(folder), benchProtector(), wallClock()),
                                           QStringLiteral("bench"));
    }
    return *state;
}

QString workingShopFolder(const QString &folderName)
{
    return QDir::tempPath() + QLatin1Char('/') + folderName;
}

QString shopKey(int orders)
{
    const QByteArray sealed = readAll(DataFiles(shopFolder(orders)).keyFile);
    const platform::Bytes key = benchProtector().unprotect(platform::Bytes(sealed.constData(), sealed.size()));
    // The key is text, so each byte becomes one character.
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

int benchOrders()
{
    bool ok = false;
    const int orders = qEnvironmentVariableIntValue("LAUNDRY_BENCH_ORDERS", &ok);
    // Unset, non-numeric, zero or negative values give 100000; "300000" gives 300000.
    return ok && orders > 0 ? orders : 100000;
}
