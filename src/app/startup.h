#pragma once
// The start-up chain: from the data folder to an open database at the current
// layout. Every failure is raised with its text; nothing is deleted on the way.

#include "domain/audit.h"
#include "platform/key_protector.h"
#include "storage/db.h"
#include "storage/schema.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

struct DataFiles {
    explicit DataFiles(const QString &dataDir);
    QString dir;
    QString database; // laundry.db
    QString keyFile;  // laundry.key
};

// The per-user application data folder, created when missing.
QString ensureDataFolder();

// The key was had but the shop's file would not open as our database (damaged,
// cut short, keyed otherwise): the start-up error page offers a restore.
class ShopFileUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RestoreOutcome;

// Converts a plain database, obtains the key, puts a pending restore in place and
// opens the database, copying the file before any upgrade. `now` stamps the upgrade copies and the catalogue items
// a creation or upgrade adds. A file that will not open raises ShopFileUnreadable.
// `keyOut`, when given, receives the key (the backups open a second connection);
// `restoreOut` what became of a prepared restore. With FileCheck::KeyOnly the
// caller runs wholeFileDamage() on the file itself (schema.h).
Db openShopDatabase(const DataFiles &files, const platform::KeyProtector &protector,
                    const std::function<qint64()> &now, QString *keyOut = nullptr,
                    RestoreOutcome *restoreOut = nullptr, FileCheck check = FileCheck::Whole);

// Where the audit trail of the file breaks, read on a read-only connection of
// its own (so it may run off the window's thread); nothing when it holds.
// Raises DbError when the file cannot be read.
std::optional<AuditBreak> auditTrailBreak(const QString &dbPath, const QString &key);

// Copies the database before a migration, keeping the three copies whose names
// sort last. Never raises: a failure is logged and the upgrade goes on.
void backupBeforeUpgrade(Db &db, const QString &dbPath, int fromVersion, qint64 nowMs);
// The same copy, raising on failure.
void copyAside(Db &db, const QString &dbPath, int version, qint64 nowMs);

// The restore the settings prepared, beside the database: <database>.restore.
QString pendingRestoreFile(const QString &dbPath);

// The books a restore replaced, beside the database:
// <database>.before-restore-<epoch ms>, with "-wal" beside it when the replaced
// file could not be opened and its log was kept as it was. These are apart from
// the upgrade copies and never deleted by the program.
QString restoreAsideFile(const QString &dbPath, qint64 nowMs);
// The copies set aside by restores, newest first.
QStringList restoreAsideFiles(const QString &dbPath);

// What became of a prepared restore at this start.
struct RestoreOutcome {
    enum class Kind {
        None,    // nothing was prepared
        Applied, // the backup's books are in place; the ones before are in `aside`
        Kept,    // a step failed that may pass (a full disk, a file held open): the
                 // prepared restore waits for the next start, the books are as they were
        Dropped, // the prepared file itself could not be read: it is kept aside as
                 // <database>.restore-unusable-<ms>, the books are as they were
    };
    Kind kind = Kind::None;
    QString detail; // the failure, in the system's words
    QString aside;  // Applied: where the replaced books are
};

// The file operations of a restore, replaceable in tests (a rename a virus
// scanner refuses, a process killed between two steps).
struct RestoreSteps {
    // Renames `from` over `to`; false with `error` set when refused.
    std::function<bool(const QString &from, const QString &to, QString *error)> rename;
    // Called as each step is reached ("checked", "set_aside", "synced", "logs_removed",
    // "renamed"), before it is done, and once the new books are in place ("in_place").
    std::function<void(const char *step)> reached;
};

// Puts a prepared restore in place before the database is opened. The prepared
// file is proved readable with the key first (else Dropped). The current books
// are copied aside (checkpointed first, the copy synced to disk) or, when they
// cannot be opened, renamed aside with their log; the prepared file is synced and
// renamed over the database. At every moment the database's name holds the old
// books or the new ones, but while damaged books were being renamed aside (the
// next start then finishes the restore). Never raises.
RestoreOutcome applyPendingRestore(const QString &dbPath, const QString &key, qint64 nowMs,
                                   const RestoreSteps &steps = {});

// "تراجع عن الاستعادة": the newest copy set aside by a restore becomes the
// prepared restore (renamed, nothing copied), so the next start puts it back and
// sets the current books aside in turn. False when there is no such copy or a
// restore is already prepared.
bool prepareUndoRestore(const QString &dbPath, QString *error = nullptr);
