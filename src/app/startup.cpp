/*
 * Takes a data folder to an open, keyed database, and swaps the books for a prepared restore on
 * the way. openShopDatabase runs the steps in order: key, encryption of a plain file, restore,
 * then the open with a copy before an upgrade. Restores are driven by file names beside the
 * database: a file at pendingRestoreFile is the request, replaced books go to a name stamped with
 * the time, and prepareUndoRestore turns the newest of those back into a request.
 */
#include "app/startup.h"

#include "platform/log.h"
#include "storage/db_security.h"
#include "storage/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

DataFiles::DataFiles(const QString &dataDir)
    : dir(dataDir),
      database(QDir(dataDir).filePath(QStringLiteral("laundry.db"))),
      keyFile(QDir(dataDir).filePath(QStringLiteral("laundry.key")))
{
}

QString ensureDataFolder()
{
    // An empty answer is refused, as names built on it would be relative to the working directory.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        throw std::runtime_error("the system reports no application data folder");
    if (!QDir().mkpath(dir))
        throw std::runtime_error(("could not create the data folder " + dir).toStdString());
    return dir;
}

Db openShopDatabase(const DataFiles &files, const platform::KeyProtector &protector,
                    const std::function<qint64()> &now, QString *keyOut, RestoreOutcome *restoreOut,
                    FileCheck check)
{
    const bool exists = QFileInfo::exists(files.database);
    const bool plain = exists && DbSecurity::isPlain(files.database);
    const QString key = DbSecurity::loadOrCreateKey(exists, plain, files.keyFile, protector);
    if (plain)
        DbSecurity::encryptPlainDatabase(files.database, key);
    // The restore opens the current books with the key, so a plain file has to be encrypted before
    // this. It must also end before the open below, since it replaces the file under the
    // database's name.
    const RestoreOutcome restored = applyPendingRestore(files.database, key, now());
    if (restoreOut)
        *restoreOut = restored;
    // Handed out before the open, so a caller that catches ShopFileUnreadable still has the key.
    if (keyOut)
        *keyOut = key;
    // Only failures of the open become ShopFileUnreadable. One from the key or the encryption
    // above leaves with its own type, so the caller can tell the cases apart.
    try {
        return openLaundryDatabase(
            files.database,
            [&](Db &db, int fromVersion) { backupBeforeUpgrade(db, files.database, fromVersion, now()); },
            key, now(), check);
    } catch (const std::exception &e) {
        throw ShopFileUnreadable(e.what());
    }
}

std::optional<AuditBreak> auditTrailBreak(const QString &dbPath, const QString &key)
{
    Db db = Db::open(dbPath, Db::Mode::ReadOnly);
    DbSecurity::applyKey(db, key);
    return checkAuditTrail(db);
}

void copyAside(Db &db, const QString &dbPath, int version, qint64 nowMs)
{
    // Recent commits may sit only in the -wal file, which is not copied, so the log is written
    // into the main file first.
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
    // Pruning comes after the copy, so a failed copy deletes nothing. Indexes 0 to 2 stay; with
    // five copies found, those at 3 and 4 go.
    for (qsizetype i = 3; i < copies.size(); ++i)
        if (!QFile::remove(copies.at(i)))
            throw std::runtime_error(("could not delete " + copies.at(i)).toStdString());
}

void backupBeforeUpgrade(Db &db, const QString &dbPath, int fromVersion, qint64 nowMs)
{
    // This runs as the callback of openLaundryDatabase, inside the try of openShopDatabase. An
    // exception let out here could be reported as an unreadable shop file when only the copy had
    // failed.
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

QString restoreAsideFile(const QString &dbPath, qint64 nowMs)
{
    return dbPath + QStringLiteral(".before-restore-") + QString::number(nowMs);
}

QStringList restoreAsideFiles(const QString &dbPath)
{
    const QFileInfo info(dbPath);
    const QString prefix = info.fileName() + QStringLiteral(".before-restore-");
    QList<std::pair<qint64, QString>> found;
    for (const QFileInfo &f : QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!f.fileName().startsWith(prefix))
            continue;
        bool number = false;
        // The whole rest of the name must be a number. For before-restore-1700 it is 1700; for
        // before-restore-1700-wal the conversion fails, so a log is not listed as books of its
        // own.
        const qint64 ms = f.fileName().mid(prefix.size()).toLongLong(&number);
        if (number)
            found.append({ms, f.filePath()});
    }
    // By the time in the name, as a number: text order would put 9… after 10….
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList out;
    for (const auto &f : found)
        out << f.second;
    return out;
}

namespace {

// Forces what was written to the file onto the disk before a rename relies on it.
void syncToDisk(const QString &path)
{
    // Windows refuses _commit on a handle without write access, hence ReadWrite although nothing
    // is written.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error(("could not open " + path + ": " + file.errorString()).toStdString());
#ifdef Q_OS_WIN
    const int failed = _commit(file.handle());
#else
    const int failed = ::fsync(file.handle());
#endif
    if (failed != 0)
        throw std::runtime_error(("could not sync " + path).toStdString());
}

// A byte copy written under a temporary name, synced and renamed by QSaveFile.
void copySynced(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(("could not read " + from + ": " + in.errorString()).toStdString());
    // Leaving by an exception destroys the QSaveFile without a commit, which discards the
    // temporary file, so the target name never holds half a copy.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(("could not write " + to + ": " + out.errorString()).toStdString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw std::runtime_error(("could not read " + from + ": " + in.errorString()).toStdString());
        if (out.write(chunk) != chunk.size())
            throw std::runtime_error(("could not write " + to + ": " + out.errorString()).toStdString());
    }
    if (!out.commit())
        throw std::runtime_error(("could not write " + to + ": " + out.errorString()).toStdString());
}

bool renameFile(const QString &from, const QString &to, QString *error)
{
    std::error_code ec;
    // Unlike QFile::rename, this replaces an existing target, which putting the restore over the
    // database depends on. The UTF-16 form keeps names outside the system code page intact on
    // Windows.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), ec);
    if (ec && error)
        *error = QString::fromStdString(ec.message());
    return !ec;
}

// The books' log checkpointed into the file; false when they cannot be opened.
bool checkpointed(const QString &dbPath, const QString &key)
{
    try {
        Db current = Db::open(dbPath, Db::Mode::ReadWrite);
        DbSecurity::applyKey(current, key);
        // The first column is SQLite's busy flag: 1 means the checkpoint was kept from finishing,
        // and the main file alone could then lack recent commits. The connection closes on return,
        // before the caller copies or renames the file.
        const Row r = *current.first(QStringLiteral("pragma wal_checkpoint(truncate)"));
        return r.at(0).toLongLong() == 0; // not busy
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

RestoreOutcome applyPendingRestore(const QString &dbPath, const QString &key, qint64 nowMs, const RestoreSteps &given)
{
    const QString pending = pendingRestoreFile(dbPath);
    if (!QFileInfo::exists(pending))
        return {};
    const auto reached = [&](const char *step) {
        if (given.reached)
            given.reached(step);
    };
    const auto tryRename = [&](const QString &from, const QString &to, QString *error) {
        return given.rename ? given.rename(from, to, error) : renameFile(from, to, error);
    };
    const auto rename = [&](const QString &from, const QString &to) {
        QString error;
        if (!tryRename(from, to, &error))
            throw std::runtime_error(("could not rename " + from + " to " + to + ": " + error).toStdString());
    };

    // The prepared file first: one that cannot be read is no restore at all.
    reached("checked");
    try {
        Db restored = Db::open(pending, Db::Mode::ReadOnly);
        DbSecurity::applyKey(restored, key);
        // SQLite reads next to nothing at open, so a damaged file or a wrong key may show only at
        // the first query. Unwinding closes the connection before the handler renames the file.
        restored.scalar(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const std::exception &e) {
        RestoreOutcome out{RestoreOutcome::Kind::Dropped, QString::fromUtf8(e.what()), {}};
        qCWarning(lcStorage).noquote() << "restore dropped: " + out.detail;
        QString error;
        const QString unusable = dbPath + QStringLiteral(".restore-unusable-") + QString::number(nowMs);
        // A failed rename is only logged: the file keeps its pending name and is tried again at
        // the next start.
        if (!tryRename(pending, unusable, &error))
            qCWarning(lcStorage).noquote() << "restore dropped: could not set the file aside: " + error;
        return out;
    }

    const QString aside = restoreAsideFile(dbPath, nowMs);
    const QString wal = dbPath + QStringLiteral("-wal"), shm = dbPath + QStringLiteral("-shm");
    try {
        reached("set_aside");
        if (QFileInfo::exists(dbPath)) {
            if (checkpointed(dbPath, key)) {
                // A copy, not a rename, so the database's name keeps the old books until the
                // prepared file replaces them.
                copySynced(dbPath, aside);
            } else {
                // Books that cannot be opened are moved aside untouched, their log
                // with them: nothing is read, rewritten or needs room on the disk.
                rename(dbPath, aside);
                if (QFileInfo::exists(wal))
                    rename(wal, aside + QStringLiteral("-wal"));
            }
        }
        reached("synced");
        // Synced before the rename, or a power cut could leave the database's name on a file whose
        // contents never reached the disk.
        syncToDisk(pending);
        reached("logs_removed");
        // The log is in the file (checkpointed) or set aside: the new books start without one.
        for (const QString &side : {shm, wal})
            if (QFileInfo::exists(side) && !QFile::remove(side))
                throw std::runtime_error(("could not delete " + side).toStdString());
        reached("renamed");
        rename(pending, dbPath);
        // A pending file can have a log when prepareUndoRestore picked books that were moved aside
        // with theirs. SQLite looks for the log under the database's own name, so it has to move
        // along.
        if (QFileInfo::exists(pending + QStringLiteral("-wal")))
            rename(pending + QStringLiteral("-wal"), wal);
        reached("in_place");
    } catch (const std::exception &e) {
        RestoreOutcome out{RestoreOutcome::Kind::Kept, QString::fromUtf8(e.what()), {}};
        qCWarning(lcStorage).noquote() << "restore postponed: " + out.detail;
        return out;
    }
    return {RestoreOutcome::Kind::Applied, {}, aside};
}

bool prepareUndoRestore(const QString &dbPath, QString *error)
{
    const QStringList asides = restoreAsideFiles(dbPath);
    const QString pending = pendingRestoreFile(dbPath);
    // A waiting restore is refused because renameFile would silently replace it.
    if (asides.isEmpty() || QFileInfo::exists(pending)) {
        if (error)
            *error = asides.isEmpty() ? QStringLiteral("no books were set aside") : QStringLiteral("a restore is prepared");
        return false;
    }
    // The list is newest first. If B replaced A, A becomes pending here; the next start sets B
    // aside and puts A in place, and a further call would bring B back.
    const QString newest = asides.first();
    if (!renameFile(newest, pending, error))
        return false;
    if (QFileInfo::exists(newest + QStringLiteral("-wal")))
        renameFile(newest + QStringLiteral("-wal"), pending + QStringLiteral("-wal"), nullptr);
    return true;
}
