#include "app/app_state.h"

#include "about/legal_service.h"
#include "domain/repository.h"
#include "domain/settings.h"
#include "messaging/message_sender.h"
#include "messaging/relay.h"
#include "platform/desktop.h"
#include "platform/log.h"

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
    if (!scanner_)
        scanner_ = std::make_unique<ScanService>(*this, monotonic_);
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

// ---- getters

qint64 AppState::now()
{
    return engine().clock();
}

bool AppState::setupDone()
{
    return engine().setting(SettingKey::setupDone) == QStringLiteral("1");
}

QString AppState::laundryName()
{
    return engine().setting(SettingKey::laundryName).value_or(QString());
}

bool AppState::updateAvailable()
{
    return release_ && UpdateService::isNewer(*release_, version_);
}

bool AppState::updateRequired()
{
    return release_ && UpdateService::isRequired(*release_, version_);
}

bool AppState::updateSnoozed()
{
    if (!release_)
        return false;
    const QStringList parts = engine().setting(SettingKey::updateSnooze).value_or(QString()).split(QLatin1Char('|'));
    if (parts.size() != 2 || parts[0] != release_->latest)
        return false;
    return now() < parts[1].toLongLong(); // unreadable reads as 0: not snoozed
}

const About &AppState::about()
{
    if (!about_)
        about_ = legalService().load();
    return *about_;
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
    ++revision_;
    Q_EMIT changed();
}

QString AppState::databaseFailureText(const DbError &e)
{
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
    engine().setSetting(SettingKey::appVersion, version_);
    ensureDeviceId(engine());
    disposed_ = false;
    delete timer_;
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &AppState::tick);
    timer_->start();
    tick();
}

void AppState::housekeeping()
{
    try {
        if (repo().expireDueLots())
            notify();
    } catch (const DbError &e) {
        databaseFailureText(e);
    }
}

void AppState::tick()
{
    flushMessages();
    checkUpdate(false);
    refreshAbout();
}

void AppState::endFlush()
{
    flushing_ = false;
    Q_EMIT flushFinished();
}

void AppState::flushMessages()
{
    if (flushing_)
        return;
    flushing_ = true;
    QFuture<FlushReport> flush;
    try {
        flush = messageSender().flush();
    } catch (const std::exception &e) {
        qCWarning(lcMessaging).noquote() << QStringLiteral("message flush failed: ") + QString::fromUtf8(e.what());
        endFlush();
        return;
    }
    flush
        .then(this,
              [this](QFuture<FlushReport> done) {
                  try {
                      const FlushReport report = done.result();
                      if (report.sent > 0 || report.failed > 0 || report.errorCode != lastFlushError_)
                          notify();
                      lastFlushError_ = report.errorCode;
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
    if (!force && t - lastUpdateCheck_ < kUpdateCheckEveryMs)
        return;
    lastUpdateCheck_ = t;
    QFuture<std::optional<ReleaseInfo>> fetch;
    try {
        fetch = updateService().fetch();
    } catch (const DbError &e) {
        databaseFailureText(e);
        Q_EMIT updateCheckFinished();
        return;
    }
    fetch.then(this, [this](const std::optional<ReleaseInfo> &release) {
        if (release && !disposed_) {
            release_ = release;
            notify();
            try {
                if (updateAvailable() && engine().setting(SettingKey::updateNotified) != release_->latest)
                    engine().setSetting(SettingKey::updateNotified, release_->latest);
            } catch (const DbError &e) {
                databaseFailureText(e);
            }
        }
        Q_EMIT updateCheckFinished();
    });
}

void AppState::snoozeUpdate()
{
    if (!release_)
        return;
    engine().setSetting(SettingKey::updateSnooze,
                        release_->latest + QLatin1Char('|') + QString::number(now() + kSnoozeMs));
    notify();
}

void AppState::refreshAbout()
{
    const qint64 t = now();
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
            if (const auto about = done.result(); about && !disposed_) {
                about_ = about;
                notify();
            }
        } catch (const DbError &e) {
            databaseFailureText(e);
        }
        Q_EMIT aboutRefreshFinished();
    });
}

QFuture<QString> AppState::runUpdate(const std::function<void(double)> &onProgress)
{
    if (!release_ || !release_->windowsFile)
        return QtFuture::makeExceptionalFuture<QString>(
            std::make_exception_ptr(std::runtime_error("no windows release")));
    return updateService().downloadRelease(*release_, onProgress);
}

void AppState::dispose()
{
    if (timer_)
        timer_->stop();
    disposed_ = true;
}
