#pragma once
// The start-up chain: from the data folder to an open database at the current
// layout. Every failure is raised with its text; nothing is deleted on the way.

#include "platform/key_protector.h"
#include "storage/db.h"

#include <QString>

#include <functional>

struct DataFiles {
    explicit DataFiles(const QString &dataDir);
    QString dir;
    QString database; // laundry.db
    QString keyFile;  // laundry.key
};

// The per-user application data folder, created when missing.
QString ensureDataFolder();

// Converts a plain database, obtains the key, puts a pending restore in place and
// opens the database, copying the file before any upgrade. `now` stamps the upgrade copies and the catalogue items
// a creation or upgrade adds.
// `keyOut`, when given, receives the key (the backups open a second connection).
Db openShopDatabase(const DataFiles &files, const platform::KeyProtector &protector,
                    const std::function<qint64()> &now, QString *keyOut = nullptr);

// Copies the database before a migration, keeping the three copies whose names
// sort last. Never raises: a failure is logged and the upgrade goes on.
void backupBeforeUpgrade(Db &db, const QString &dbPath, int fromVersion, qint64 nowMs);
// The same copy, raising on failure.
void copyAside(Db &db, const QString &dbPath, int version, qint64 nowMs);

// The restore the settings prepared, beside the database: <database>.restore.
QString pendingRestoreFile(const QString &dbPath);
// Puts a pending restore in place before the database is opened: the current
// database is copied aside first under the upgrade copies' naming, then replaced
// in one rename. When the copy aside fails the pending file is dropped and the
// current database kept ("restore failed: ..." in the log). Nothing without a
// pending file.
void applyPendingRestore(const QString &dbPath, const QString &key, qint64 nowMs);
