/*
 * Answers QML's questions about the known release from the AppState and runs one download at a
 * time. The queries read the state afresh on each call and give false or empty values without a
 * state. start() checks its conditions, resets the progress, lets runUpdate report into progress_,
 * and ends with a finished signal carrying the message.
 */
#include "update_flow.h"

#include "app/app_state.h"

#include <QPointer>

#include <cmath>

QObject *UpdateFlow::stateObject() const
{
    return state_;
}

void UpdateFlow::setStateObject(QObject *state)
{
    // An object of another type casts to null, which leaves the flow without a state.
    setState(qobject_cast<AppState *>(state));
}

void UpdateFlow::setState(AppState *state)
{
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged();
}

bool UpdateFlow::bannerShown() const
{
    return state_ && state_->release() && state_->updateAvailable() && !state_->updateSnoozed();
}

bool UpdateFlow::hasRelease() const
{
    return state_ && state_->release().has_value();
}

QString UpdateFlow::latest() const
{
    return hasRelease() ? state_->release()->latest : QString();
}

QStringList UpdateFlow::bannerNotes() const
{
    return notes().mid(0, 3);
}

QStringList UpdateFlow::notes() const
{
    return hasRelease() ? state_->release()->notes : QStringList();
}

QString UpdateFlow::percentText() const
{
    // Below zero means no report yet. Otherwise 0.456 becomes 45.6, rounds to 46 and reads "46%".
    if (progress_ < 0)
        return QString();
    return QString::number(std::lround(progress_ * 100)) + QLatin1Char('%');
}

void UpdateFlow::setDownloading(bool on)
{
    if (on == downloading_)
        return;
    downloading_ = on;
    Q_EMIT downloadingChanged();
}

void UpdateFlow::start()
{
    if (!state_ || downloading_ || !state_->release() || !state_->release()->windowsFile)
        return;
    // Clears the last run's value, so percentText() is empty until the first report.
    progress_ = -1;
    Q_EMIT progressChanged();
    setDownloading(true);
    // The context object `this` drops both callbacks once the screen is gone.
    state_
        ->runUpdate([self = QPointer<UpdateFlow>(this)](double received) {
            if (!self)
                return;
            self->progress_ = received;
            Q_EMIT self->progressChanged();
        })
        .then(this,
              [this](QFuture<QString> done) {
                  // Cleared before finished is emitted, since start() returns early while it is
                  // set.
                  setDownloading(false);
                  try {
                      // result() rethrows the download's exception, which picks the failure
                      // message.
                      done.result();
                      Q_EMIT finished(QStringLiteral("تم التنزيل في مجلد التنزيلات. أغلق التطبيق وفُكّ الضغط ثم شغّل النسخة الجديدة"),
                                      false);
                  } catch (...) {
                      Q_EMIT finished(QStringLiteral("تعذّر تنزيل التحديث. تحقق من الإنترنت وحاول لاحقاً"), true);
                  }
              });
}
