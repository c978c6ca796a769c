#pragma once
// The shop's backups as the application runs them. The owner sets a folder and a
// passphrase once; the passphrase's derived key is stored in the shop's own
// encrypted database, so the background tick can write a backup at most once a
// day (after the day's first order, or from the evening on a day without orders)
// without asking again. The copy and the rotation of old files run on the thread
// pool on a connection of their own; the counter's thread only reads and writes a
// few settings. A failure never touches the live database: it is logged
// ("backup failed: ...") and kept for the settings card and the home alert.
//
// A restore is prepared here (checked, then written next to the live database as
// laundry.db.restore, keyed with this machine's key); the start-up chain puts it
// in place on the next start (applyPendingRestore in startup.h).

#include "storage/backup.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Engine;

// The summary of a backup file (or its refusal), checked in the folder of the
// shop's database `dbPath`, off the counter's thread.
QFuture<BackupSummary> inspectBackupBeside(const QString &dbPath, const QString &path, const QString &passphrase);
// The backup checked and written as the prepared restore of `dbPath`, keyed with
// this machine's `key`, off the counter's thread; the caller starts again.
QFuture<BackupSummary> prepareRestoreOf(const QString &dbPath, const QString &key, const QString &path,
                                        const QString &passphrase);

class BackupService : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultKeep = 14;
    // A day without orders is backed up from this local hour on.
    static constexpr int kEveningHour = 18;
    // After a failed attempt the tick waits this long before the next.
    static constexpr qint64 kRetryMs = 3600000;
    static constexpr int kMinPassphrase = 8;

    struct Status {
        bool available = false;  // the shop's database is a file this service can copy
        bool configured = false; // a folder and a key are stored
        QString folder;
        int keep = kDefaultKeep;
        std::optional<qint64> lastAt;
        QString lastFile;
        std::optional<qint64> lastAttempt;
        std::optional<qint64> failingSince;
        QString lastError;
    };

    // `dbPath` and `dbKey` (64 hex digits) open the live database on a second
    // connection; empty when the shop's database is not a file (tests).
    BackupService(Engine &engine, std::function<qint64()> now, QString dbPath, QString dbKey, QObject *parent = nullptr);

    Status status();
    bool running() const { return running_; }
    // Failures on two different days in a row: the home page says so.
    bool alertDue();
    // The first failure of the run when alertDue(), else nothing.
    std::optional<qint64> alertSince();

    // Stores the folder, the key of the passphrase (derived off the thread; at
    // least kMinPassphrase characters) and how many files to keep, then writes a
    // first backup. Fails with an Arabic text as a std::runtime_error.
    QFuture<QString> configure(const QString &folder, const QString &passphrase, int keep);
    // One backup now; its file's path. Fails with the reason (also recorded).
    QFuture<QString> backupNow();
    // Whether the tick should write one now.
    bool due();
    // Called by the background tick.
    void tick();

    // The summary of a backup file, or its refusal (BackupRefused).
    QFuture<BackupSummary> inspect(const QString &path, const QString &passphrase);
    // Checks the file and writes it as the pending restore; the caller restarts.
    QFuture<BackupSummary> prepareRestore(const QString &path, const QString &passphrase);
    QString pendingRestorePath() const;
    // A copy of books a restore replaced exists and no restore is prepared: the
    // backup card offers "تراجع عن الاستعادة".
    bool undoRestoreAvailable() const;
    // Makes the newest such copy the prepared restore (prepareUndoRestore); the
    // caller restarts. Fails with the reason as a std::runtime_error.
    void prepareUndoRestore();

    // The Arabic text of a refusal code or of a failure.
    static QString refusalText(const QString &code);

Q_SIGNALS:
    // After every attempt, successful or not, once its outcome is stored.
    void recorded();

private:
    QFuture<QString> start(const BackupKey &key, const QString &folder, int keep);
    void record(bool ok, const QString &fileOrError);

    Engine &engine_;
    std::function<qint64()> now_;
    QString dbPath_, dbKey_;
    bool running_ = false;
};
