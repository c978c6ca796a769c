#pragma once
// The one object every screen reads. It owns the engine over the open database
// and the services built on it (each made on first use), tells screens when data
// changed (revision + changed), turns business and database failures of writes
// into one Arabic text, and runs the 30-second background tick: outbox flush,
// release check and about refresh, none of them awaited.
// Everything runs on the one event loop; nothing here blocks it.

#include "about/about.h"
#include "domain/audit.h"
#include "app/startup.h"
#include "vocabulary/domain_error.h"
#include "domain/engine.h"
#include "vocabulary/vocabulary.h"
#include "platform/desktop.h"
#include "scanning/scan_service.h"
#include "update/update_service.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class Repository;
class MessageSender;
class LegalService;
class BackupService;
class OwnerPin;
class ReportReader;

class AppState : public QObject {
    Q_OBJECT
    // Only what never touches the database is a property: screens read the rest
    // through their backend (ScreenBackend), whose guard keeps a failed read from
    // raising through the QML engine.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QString version READ version CONSTANT)

public:
    static constexpr int kTickMs = 30000;
    static constexpr qint64 kUpdateCheckEveryMs = 21600000;  // six hours
    static constexpr qint64 kAboutRefreshAfterMs = 86399999; // more than this: a day
    static constexpr qint64 kSnoozeMs = UpdateService::kSnoozeMs;

    // `desktop` defaults to this system's; tests pass their own.
    AppState(Db db, QString version, Clock clock = wallClock(), MonotonicClock monotonic = steadyClock(),
             std::unique_ptr<platform::Desktop> desktop = nullptr, QObject *parent = nullptr);
    ~AppState() override;

    // ---- services, made on first use and kept for the life of the state
    Engine &engine();
    Repository &repo();
    ScanService &scanner();
    MessageSender &messageSender();
    LegalService &legalService();
    UpdateService &updateService();
    BackupService &backups();
    // The owner's PIN and the grant it opened (kept for the life of the state).
    OwnerPin &owner();
    // The owner's reports' reads, on a connection of their own off this thread
    // when the state knows its database file.
    ReportReader &reportReader();
    platform::Desktop &desktop() { return *desktop_; }
    // Microseconds of the state's monotonic clock (short intervals: scans, key timing).
    qint64 monotonicNow() const { return monotonic_(); }

    // ---- what screens read, through their backend
    int revision() const { return revision_; }
    QString version() const { return version_; }
    bool setupDone();
    QString laundryName();
    bool updateAvailable();
    bool updateRequired();
    bool updateSnoozed();
    const About &about();
    const std::optional<ReleaseInfo> &release();

    // ---- background state, for the home alert and tests
    bool flushing() const { return flushing_; }
    std::optional<QString> lastFlushError() const { return lastFlushError_; }
    bool backgroundRunning() const;

    // Screens query again after this.
    void notify();

    // Logs "sqlite error: ..." and gives "تعذّر الحفظ: " followed by the engine's
    // message; the screens' guard words database failures with it too.
    static QString databaseFailureText(const DbError &e);

    // Runs a write. Absent on success; otherwise the Arabic text of a business
    // failure (after notifying) or of a database failure (logged, no notification).
    // Any other failure is raised.
    std::optional<QString> run(const std::function<void()> &action);

    // Runs a write that gives a value. On success notifies and returns it; on a
    // business or database failure passes the Arabic text to `onError`, returns
    // nothing and does not notify. Any other failure is raised.
    template <typename Action>
    auto runValue(Action &&action, const std::function<void(const QString &)> &onError)
        -> std::optional<std::invoke_result_t<Action &>>
    {
        try {
            auto result = action();
            notify();
            return result;
        } catch (const DomainError &e) {
            onError(errorMessage(e.code()));
        } catch (const DbError &e) {
            onError(databaseFailureText(e));
        }
        return std::nullopt;
    }

    // Where the shop's database file is and its key, for the backups' own
    // connection; a state without them (an in-memory shop) cannot back up.
    void setDatabaseFile(const QString &path, const QString &key);
    // Asks the application to close and start again (after a restore was prepared).
    void requestRestart() { Q_EMIT restartRequested(); }
    // What became of a restore prepared before this start (the home page says it).
    void setRestoreOutcome(const RestoreOutcome &outcome) { restoreOutcome_ = outcome; }
    const RestoreOutcome &restoreOutcome() const { return restoreOutcome_; }
    // Where the start-up check found the audit trail broken (the home page's alert).
    void setAuditBreak(const AuditBreak &found);
    const std::optional<AuditBreak> &auditBreak() const { return auditBreak_; }

    // Records the running version, then ticks now and every 30 seconds.
    void startBackground();
    // Work that waits until the window shows its first screen and the whole file
    // was found sound: records a restore applied at this start in the audit trail
    // of the books it brought, and expires the credit lots whose time has come
    // since the last run (notifying when there were any; figures on screen leave
    // such lots out already, so nothing shown was wrong).
    void housekeeping();
    // Starts the flush, the release check and the about refresh without waiting.
    void tick();

    // One outbox flush unless one is already running.
    void flushMessages();
    // Asks the service for the release manifest, at most every six hours unless forced.
    void checkUpdate(bool force = false);
    // Hides the banner of the current release for seven days.
    void snoozeUpdate();
    // Fetches the about content when the last attempt is more than a day old.
    void refreshAbout();

    // Downloads the current release into the Downloads folder and shows it in the
    // file manager; gives the file's path. Fails when no Windows release is known.
    QFuture<QString> runUpdate(const std::function<void(double)> &onProgress);

    // Stops the tick; later background results no longer notify.
    void dispose();

Q_SIGNALS:
    void changed();
    // The end of each background task, whatever its result (screens showing a
    // loader for a forced check, and tests, wait for these).
    void flushFinished();
    void updateCheckFinished();
    void aboutRefreshFinished();
    // The application should close and start again.
    void restartRequested();

private:
    qint64 now();
    void endFlush();

    std::optional<Db> db_; // until the engine takes the connection
    QString version_;
    Clock clock_;
    MonotonicClock monotonic_;
    std::unique_ptr<platform::Desktop> desktop_;

    // Declared first so that it is destroyed last: every service below uses it.
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Repository> repo_;
    std::unique_ptr<ScanService> scanner_;
    std::unique_ptr<MessageSender> sender_;
    std::unique_ptr<LegalService> legal_;
    std::unique_ptr<UpdateService> update_;
    std::unique_ptr<BackupService> backups_;
    std::unique_ptr<OwnerPin> owner_;
    std::unique_ptr<ReportReader> reports_;
    std::optional<AuditBreak> auditBreak_;
    bool restoreRecorded_ = false;
    QString dbPath_, dbKey_;

    QTimer *timer_ = nullptr;
    int revision_ = 0;
    bool disposed_ = false;
    bool flushing_ = false;
    std::optional<QString> lastFlushError_;
    RestoreOutcome restoreOutcome_;
    qint64 lastAboutFetch_ = 0;
    qint64 lastUpdateCheck_ = 0;
};
