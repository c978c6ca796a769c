#include "app/startup.h"

#include "platform/log.h"
#include "storage/db_security.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

DataFiles::DataFiles(const QString &dataDir)
    : dir(dataDir),
      database(QDir(dataDir).filePath(QStringLiteral("laundry.db"))),
      keyFile(QDir(dataDir).filePath(QStringLiteral("laundry.key")))
{
}

QString ensureDataFolder()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        throw std::runtime_error("the system reports no application data folder");
    if (!QDir().mkpath(dir))
        throw std::runtime_error(("could not create the data folder " + dir).toStdString());
    return dir;
}

Db openShopDatabase(const DataFiles &files, const platform::KeyProtector &protector,
                    const std::function<qint64()> &now)
{
    const bool exists = QFileInfo::exists(files.database);
    const bool plain = exists && DbSecurity::isPlain(files.database);
    const QString key = DbSecurity::loadOrCreateKey(exists, plain, files.keyFile, protector);
    if (plain)
        DbSecurity::encryptPlainDatabase(files.database, key);
    return openLaundryDatabase(
        files.database,
        [&](Db &db, int fromVersion) { backupBeforeUpgrade(db, files.database, fromVersion, now()); },
        key, now());
}

void backupBeforeUpgrade(Db &db, const QString &dbPath, int fromVersion, qint64 nowMs)
{
    try {
        db.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        const QString copy = dbPath + QStringLiteral(".before-v") + QString::number(fromVersion) + QLatin1Char('-')
                             + QString::number(nowMs);
        QFile source(dbPath);
        if (!source.copy(copy))
            throw std::runtime_error(("could not copy to " + copy + ": " + source.errorString()).toStdString());

        const QFileInfo info(dbPath);
        QStringList copies;
        for (const QFileInfo &f : QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
            if (f.isFile() && f.filePath().contains(QLatin1String("laundry.db.before-v")))
                copies << f.filePath();
        }
        // Plain code-unit order, highest first: a copy from version 9 outranks one from 10.
        std::sort(copies.begin(), copies.end(), [](const QString &a, const QString &b) { return b < a; });
        for (qsizetype i = 3; i < copies.size(); ++i)
            if (!QFile::remove(copies.at(i)))
                throw std::runtime_error(("could not delete " + copies.at(i)).toStdString());
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << "backup before upgrade failed: " + QString::fromUtf8(e.what());
    }
}
