/*
 * Builds services on first use over a single engine and brings the results of writes and
 * background work to the screens. The constructor only keeps the connection; the first engine()
 * call moves it into the engine, which the service accessors then pass on. A timer drives tick(),
 * which starts the message flush, the release check, the about refresh and the backup work. Their
 * continuations run on this object and call notify() when there is news, which raises the revision
 * and emits changed. dispose() silences notify() until startBackground() runs again.
 */
#include "app/app_state.h"

#include "about/legal_service.h"
#include "app/backup_service.h"
#include "app/report_reader.h"
#include "domain/owner_pin.h"
#include "domain/repository.h"
#include "vocabulary/settings.h"
#include "messaging/message_sender.h"
#include "net/relay.h"
#include "platform/desktop.h"
#include "platform/log.h"

#include <QFileInfo>
#include <QTimer>

AppState::AppState(Db db, QString version, Clock clock, MonotonicClock monotonic,
                   std::unique_ptr<platform::Desktop> desktop, QObject *parent)
    : QObject(parent), db_(std::move(db)), version_(std::move(version)), clock_(std::move(clock)),
      monotonic_(std::move(monotonic)), desktop_(desktop ? std::move(desktop) : platform::systemDesktop())
{
}

AppState::~AppState()
{
    dispose();
    // Services first, while the engine and this object still exist: ending their
    // network work may still call back here, and then finds the state disposed.
    reports_.reset(); // waits for a read still running
    backups_.reset();
    update_.reset();
    legal_.reset();
    sender_.reset();
    scanner_.reset();
    repo_.reset();
    engine_.reset();
}

// ---- services

Engine &AppState::engine()
{
    // The connection can be moved out only once, so db_ is emptied here and later calls rely on
    // engine_ being set.
    if (!engine_) {
        engine_ = std::make_unique<Engine>(std::move(*db_), clock_);
        db_.reset();
    }
    return *engine_;
}

Repository &AppState::repo()
{
    if (!repo_)
        repo_ = std::make_unique<Repository>(engine());
    return *repo_;
}

ScanService &AppState::scanner()
{
    // The callback first lets screens read the scan's result, then flushes, so waiting messages
    // need not stay for the next 30-second tick.
    if (!scanner_)
        scanner_ = std::make_unique<ScanService>(engine(), repo(), monotonic_, [this] {
            notify();
            flushMessages();
        });
    return *scanner_;
}

MessageSender &AppState::messageSender()
{
    if (!sender_)
        sender_ = std::make_unique<MessageSender>(engine());
    return *sender_;
}

LegalService &AppState::legalService()
{
    if (!legal_)
        legal_ = std::make_unique<LegalService>(engine());
    return *legal_;
}

UpdateService &AppState::updateService()
{
    if (!update_)
        update_ = std::make_unique<UpdateService>(engine(), *desktop_);
    return *update_;
}

BackupService &AppState::backups()
{
    if (!backups_)
        backups_ = std::make_unique<BackupService>(engine(), [this] { return now(); }, dbPath_, dbKey_);
    return *backups_;
}

ReportReader &AppState::reportReader()
{
    if (!reports_)
        reports_ = std::make_unique<ReportReader>(dbPath_, dbKey_, engine().db());
    return *reports_;
}

void AppState::setDatabaseFile(const QString &path, const QString &key)
{
    dbPath_ = path;
    dbKey_ = key;
    // Services built earlier were handed the previous path and key. Dropping them makes the next
    // accessor call build new ones; references taken before this call are no longer valid.
    backups_.reset();
    reports_.reset();
}

// ---- getters

qint64 AppState::now()
{
    return engine().clock();
}

bool AppState::setupDone()
{
    // An absent setting compares unequal to "1", so a new shop counts as not set up.
    return engine().setting(SettingKey::setupDone) == QStringLiteral("1");
}

QString AppState::laundryName()
{
    return engine().setting(SettingKey::laundryName).value_or(QString());
}

bool AppState::updateAvailable()
{
    return updateService().available(version_);
}

bool AppState::updateRequired()
{
    return updateService().required(version_);
}

bool AppState::updateSnoozed()
{
    return updateService().snoozed(now());
}

const std::optional<ReleaseInfo> &AppState::release()
{
    return updateService().release();
}

const About &AppState::about()
{
    return legalService().about();
}

bool AppState::backgroundRunning() const
{
    return timer_ && timer_->isActive();
}

// ---- writes

void AppState::notify()
{
    if (disposed_)
        return;
    // Raised before the signal, so whoever reads the revision while handling changed sees the new
    // number.
    ++revision_;
    Q_EMIT changed();
}

QString AppState::databaseFailureText(const DbError &e)
{
    // The log gets the technical what() text, the caller the message meant for the screen.
    qCWarning(lcApp).noquote() << QStringLiteral("sqlite error: ") + QString::fromUtf8(e.what());
    return QStringLiteral("تعذّر الحفظ: ") + e.message();
}

std::optional<QString> AppState::run(const std::function<void()> &action)
{
    try {
        action();
    } catch (const DomainError &e) {
        notify();
        return errorMessage(e.code());
    } catch (const DbError &e) {
        return databaseFailureText(e);
    }
    notify();
    return std::nullopt;
}

// ---- background work

void AppState::startBackground()
{
    // A database failure in this line or the next is not caught here and reaches the caller.
    engine().setSetting(SettingKey::appVersion, version_);
    ensureDeviceId(engine());
    // Cleared before the first tick, because notify() does nothing while it is set.
    disposed_ = false;
    // A second start replaces the old timer, so ticks do not double; on the first start the
    // pointer is null and the delete does nothing.
    delete timer_;
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &AppState::tick);
    timer_->start();
    // The timer fires only after a full interval, so the first round is run by hand.
    tick();
}

OwnerPin &AppState::owner()
{
    if (!owner_)
        owner_ = std::make_unique<OwnerPin>(engine());
    return *owner_;
}

void AppState::setAuditBreak(const AuditBreak &found)
{
    auditBreak_ = found;
    notify();
}

void AppState::housekeeping()
{
    try {
        if (restoreOutcome_.kind == RestoreOutcome::Kind::Applied && !restoreRecorded_) {
            // Set before the transaction: a later call adds no second entry, and a failed one is
            // not tried again in this run.
            restoreRecorded_ = true;
            engine().tx([&] {
                engine().audit({AuditAction::backupRestored, AuditSubject::backup, std::nullopt,
                                QStringLiteral("البيانات"), QStringLiteral("حُفظت جانباً: ") + QFileInfo(restoreOutcome_.aside).fileName(),
                                QStringLiteral("من النسخة الاحتياطية")});
            });
            notify();
        }
        if (repo().expireDueLots())
            notify();
    } catch (const DbError &e) {
        // Called for its log line; the returned text is dropped. A failure while recording the
        // restore also skips the lot expiry of this call.
        databaseFailureText(e);
    }
}

void AppState::tick()
{
    flushMessages();
    checkUpdate(false);
    refreshAbout();
    try {
        backups().tick();
    } catch (const DbError &e) {
        databaseFailureText(e);
    }
}

void AppState::endFlush()
{
    // Cleared before the signal, so a slot that answers it with flushMessages() is not turned
    // away.
    flushing_ = false;
    Q_EMIT flushFinished();
}

void AppState::flushMessages()
{
    if (flushing_)
        return;
    // Held until the flush ends, so a tick and a scan cannot start two at once. Each way out below
    // has to clear it, or no later flush would start.
    flushing_ = true;
    QFuture<FlushReport> flush;
    try {
        flush = messageSender().flush();
    } catch (const std::exception &e) {
        qCWarning(lcMessaging).noquote() << QStringLiteral("message flush failed: ") + QString::fromUtf8(e.what());
        endFlush();
        return;
    }
    // Taking the future instead of its value makes the continuation run after a failure too, where
    // result() rethrows inside the try. A cancelled flush skips the continuation and only clears
    // the flag.
    flush
        .then(this,
              [this](QFuture<FlushReport> done) {
                  try {
                      const FlushReport report = done.result();
                      // A flush that sent 0, failed 0 and ended with the same error code as the
                      // last one is no news, so a lasting outage does not refresh the screens at
                      // each tick.
                      const bool news = report.sent > 0 || report.failed > 0 || report.errorCode != lastFlushError_;
                      // Stored before the screens read it again, so they show this flush's problem.
                      lastFlushError_ = report.errorCode;
                      if (news)
                          notify();
                  } catch (const std::exception &e) {
                      // lastFlushError stays: the failure is no relay answer.
                      qCWarning(lcMessaging).noquote()
                          << QStringLiteral("message flush failed: ") + QString::fromUtf8(e.what());
                  }
                  endFlush();
              })
        .onCanceled(this, [this] { flushing_ = false; });
}

void AppState::checkUpdate(bool force)
{
    const qint64 t = now();
    // With the last check at 1000000, an unforced call at 22599999 returns and one at 22600000
    // goes on.
    if (!force && t - lastUpdateCheck_ < kUpdateCheckEveryMs)
        return;
    // Noted before the answer is known and for forced checks too, so even a failed attempt puts
    // off the next unforced one.
    lastUpdateCheck_ = t;
    QFuture<bool> check;
    try {
        check = updateService().check(version_);
    } catch (const DbError &e) {
        databaseFailureText(e);
        // No continuation is attached on this path, so the end signal has to come from here.
        Q_EMIT updateCheckFinished();
        return;
    }
    const std::optional<bool> before = updateService().lastCheckSucceeded();
    check.then(this, [this, before](QFuture<bool> done) {
        try {
            // A kept release is news; so is a check that fails after one that did
            // not (the version card stops saying the program is up to date), but
            // not each failure after it.
            if ((done.result() || updateService().lastCheckSucceeded() != before) && !disposed_)
                notify();
        } catch (const DbError &e) {
            // The release is known; only its note in update_notified failed.
            databaseFailureText(e);
            if (!disposed_)
                notify();
        }
        Q_EMIT updateCheckFinished();
    });
}

void AppState::snoozeUpdate()
{
    if (!release())
        return;
    updateService().snooze(now());
    notify();
}

void AppState::refreshAbout()
{
    const qint64 t = now();
    // A gap of 86399999 still returns and one of 86400000 fetches.
    if (t - lastAboutFetch_ <= kAboutRefreshAfterMs)
        return;
    // Noted before the result is known: a failed attempt also waits a day.
    lastAboutFetch_ = t;
    QFuture<std::optional<About>> fetch;
    try {
        fetch = legalService().fetch();
    } catch (const DbError &e) {
        databaseFailureText(e);
        Q_EMIT aboutRefreshFinished();
        return;
    }
    fetch.then(this, [this](QFuture<std::optional<About>> done) {
        try {
            // An empty result means that the earlier record still stands, so screens are not told.
            if (done.result() && !disposed_)
                notify();
        } catch (const DbError &e) {
            databaseFailureText(e);
        }
        Q_EMIT aboutRefreshFinished();
    });
}

QFuture<QString> AppState::runUpdate(const std::function<void(double)> &onProgress)
{
    return updateService().downloadKnownRelease(onProgress);
}

void AppState::dispose()
{
    // The timer is null if the background work was never started. Requests under way are not
    // cancelled: they may still finish and emit their end signals, but notify() then returns
    // early.
    if (timer_)
        timer_->stop();
    disposed_ = true;
}
