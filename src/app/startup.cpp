#include "app/startup.h"

#include "platform/log.h"
#include "storage/db_security.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>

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
                    const std::function<qint64()> &now, QString *keyOut)
{
    const bool exists = QFileInfo::exists(files.database);
    const bool plain = exists && DbSecurity::isPlain(files.database);
    const QString key = DbSecurity::loadOrCreateKey(exists, plain, files.keyFile, protector);
    if (plain)
        DbSecurity::encryptPlainDatabase(files.database, key);
    applyPendingRestore(files.database, key, now());
    if (keyOut)
        *keyOut = key;
    return openLaundryDatabase(
        files.database,
        [&](Db &db, int fromVersion) { backupBeforeUpgrade(db, files.database, fromVersion, now()); },
        key, now());
}

void copyAside(Db &db, const QString &dbPath, int version, qint64 nowMs)
{
    db.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
    const QString copy = dbPath + QStringLiteral(".before-v") + QString::number(version) + QLatin1Char('-')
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
}

void backupBeforeUpgrade(Db &db, const QString &dbPath, int fromVersion, qint64 nowMs)
{
    try {
        copyAside(db, dbPath, fromVersion, nowMs);
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << "backup before upgrade failed: " + QString::fromUtf8(e.what());
    }
}

QString pendingRestoreFile(const QString &dbPath)
{
    return dbPath + QStringLiteral(".restore");
}

void applyPendingRestore(const QString &dbPath, const QString &key, qint64 nowMs)
{
    const QString pending = pendingRestoreFile(dbPath);
    if (!QFileInfo::exists(pending))
        return;
    try {
        if (QFileInfo::exists(dbPath)) {
            Db current = Db::open(dbPath, Db::Mode::ReadWrite);
            DbSecurity::applyKey(current, key);
            const int version = int(current.scalar(QStringLiteral("pragma user_version")).toLongLong());
            copyAside(current, dbPath, version, nowMs);
        }
        for (const QString &side : {dbPath + QStringLiteral("-wal"), dbPath + QStringLiteral("-shm")})
            if (QFileInfo::exists(side) && !QFile::remove(side))
                throw std::runtime_error(("could not delete " + side).toStdString());
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(pending.toStdU16String()), std::filesystem::path(dbPath.toStdU16String()), ec);
        if (ec)
            throw std::runtime_error("could not put the restored database in place: " + ec.message());
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << "restore failed: " + QString::fromUtf8(e.what());
        QFile::remove(pending);
    }
}
