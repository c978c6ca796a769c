#pragma once
// The shop's backups as the application runs them. The owner sets a folder and a
// passphrase once; the passphrase's derived key is stored in the shop's own
// encrypted database, so the background tick can write backups without asking
// again: one after the day's first order (or from the evening on a day without
// orders), and one after the day's last order, when the counter has been idle a
// while after orders or payments (at most every few hours), and on a normal close
// of the window when anything was sold since the last one. The copy and the
// rotation of old files run on a thread of their own on a connection of their
// own; the counter's thread only reads and writes a few settings. A write that
// hangs (a stalled network share) is given up after a limit and counted as a
// failure. A failure never touches the live database: it is logged ("backup
// failed: ...") and kept for the settings card and the home alert, as is a last
// backup that is too old or whose file is gone from the folder.
//
// A restore is prepared here (checked, then written next to the live database as
// laundry.db.restore, keyed with this machine's key); the start-up chain puts it
// in place on the next start (applyPendingRestore in startup.h). The restored
// books protect the backups written after the restored one from rotation for a
// week, or until a backup is made on purpose.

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
// this machine's `key`, off the counter's thread; the caller starts again. The
// restored books keep the backups newer than this one from rotation until a week
// after `now`.
QFuture<BackupSummary> prepareRestoreOf(const QString &dbPath, const QString &key, const QString &path,
                                        const QString &passphrase, qint64 now);

class BackupService : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultKeep = 14;
    // A day without orders is backed up from this local hour on.
    static constexpr int kEveningHour = 18;
    // After a failed attempt the tick waits this long before the next.
    static constexpr qint64 kRetryMs = 3600000;
    // The backup after the last order: this long without an order or a payment...
    static constexpr qint64 kIdleMs = 30 * 60000;
    // ...and at least this long after the last backup.
    static constexpr qint64 kIdleGapMs = 3 * 3600000;
    // A last good backup older than this is an alert.
    static constexpr qint64 kStaleMs = 2 * 86400000LL;
    // A write still running after this is given up and counted as a failure.
    static constexpr qint64 kWriteLimitMs = 10 * 60000;
    // How long restored books keep newer backups from rotation.
    static constexpr qint64 kProtectMs = 7 * 86400000LL;
    static constexpr int kMinPassphrase = 10;

    // Why backups no longer protect the shop although none failed.
    enum class Staleness { Fresh, Old, FileGone };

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
        // Failures on two different local days in a row (the home page says so):
        // the first failure of the run; nothing otherwise.
        std::optional<qint64> alertSince;
        // Old when the last good backup is more than kStaleMs old; FileGone when
        // its file was not found by the last look at the folder (each tick, off
        // the counter's thread). A last backup in the future (a clock set ahead
        // once) is not old: a backup is due at once and puts it right.
        Staleness staleness = Staleness::Fresh;
    };

    // `dbPath` and `dbKey` (64 hex digits) open the live database on a second
    // connection; empty when the shop's database is not a file (tests).
    BackupService(Engine &engine, std::function<qint64()> now, QString dbPath, QString dbKey, QObject *parent = nullptr);

    Status status();
    bool running() const { return running_; }

    // What is wrong with a new passphrase (Arabic), or nothing: at least
    // kMinPassphrase characters, not only digits.
    static std::optional<QString> passphraseProblem(const QString &passphrase);
    // One plain line on how strong it is, for the set-up dialog; empty for nothing typed.
    static QString passphraseStrength(const QString &passphrase);
    // The function that writes a file (writeBackup); tests put a slow one here.
    using Writer = std::function<void(const QString &livePath, const QString &liveKey, const BackupKey &key,
                                      const QString &target)>;
    void setWriter(Writer writer, qint64 limitMs = kWriteLimitMs);

    // Stores the folder, the key of the passphrase (derived off the thread;
    // passphraseProblem() refuses it first) and how many files to keep, then
    // writes a first backup. Fails with an Arabic text as a std::runtime_error.
    QFuture<QString> configure(const QString &folder, const QString &passphrase, int keep);
    // One backup now; its file's path. Fails with the reason (also recorded). A
    // backup made on purpose ends the protection of newer backups after a restore.
    QFuture<QString> backupNow(bool deliberate = true);
    // Whether the tick should write one now.
    bool due();
    // Called by the background tick: a backup when due, and a look at the folder.
    void tick();
    // The look at the folder on its own (whether the last backup's file is there).
    QFuture<bool> checkLastFile();
    // On a normal close: when orders or payments came after the last backup,
    // writes one and waits for it (at most the write limit). Whether one was written.
    bool backUpBeforeClose();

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

    // The current books, to set beside a backup before it replaces them: the
    // shop's name, its newest order and how many orders are newer than `than`
    // (all of them when the backup has none).
    struct Books {
        QString shopName;
        std::optional<qint64> lastOrderAt;
        qint64 newerOrders = 0;
    };
    Books booksBeside(std::optional<qint64> than);

    // The Arabic text of a refusal code or of a failure.
    static QString refusalText(const QString &code);

Q_SIGNALS:
    // After every attempt, successful or not, once its outcome is stored.
    void recorded();

private:
    QFuture<QString> start(const BackupKey &key, const QString &folder, int keep, bool deliberate);
    void record(bool ok, const QString &fileOrError, bool deliberate);
    // The newest order's or payment's time, up to now.
    std::optional<qint64> lastSaleAt();
    Staleness stalenessOf(std::optional<qint64> lastAt, const QString &folder);

    Engine &engine_;
    std::function<qint64()> now_;
    QString dbPath_, dbKey_;
    Writer writer_;
    qint64 writeLimitMs_ = kWriteLimitMs;
    bool running_ = false;
    int attempt_ = 0; // of the running write; a given-up write's late end is ignored
    bool lastFileMissing_ = false;
    bool checking_ = false;
};

// Waits up to `ms` for backup writes still running (at exit); whether none is left.
bool waitForBackupWrites(int ms);
