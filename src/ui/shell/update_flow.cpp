#include "shell/update_flow.h"

#include <QPointer>

#include <cmath>

const QString UpdateFlow::kDownloaded =
    QStringLiteral("تم التنزيل في مجلد التنزيلات. أغلق التطبيق وفُكّ الضغط ثم شغّل النسخة الجديدة");
const QString UpdateFlow::kDownloadFailed = QStringLiteral("تعذّر تنزيل التحديث. تحقق من الإنترنت وحاول لاحقاً");

void UpdateFlow::refresh()
{
    AppState &app = *state();
    const std::optional<ReleaseInfo> release = app.release();
    latest_ = release ? release->latest : QString();
    notes_ = release ? release->notes : QStringList();
    // The snooze is a setting: read through the guard.
    bannerShown_ = release && app.updateAvailable() && !guard([&] { return app.updateSnoozed(); }, true);
}

QString UpdateFlow::percentText() const
{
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

void UpdateFlow::setProgress(double progress)
{
    progress_ = progress;
    Q_EMIT progressChanged();
}

void UpdateFlow::snooze()
{
    write([&] { state()->snoozeUpdate(); });
}

void UpdateFlow::start()
{
    if (!state() || downloading_ || !state()->release() || !state()->release()->windowsFile)
        return;
    // Finding the Downloads folder reads the settings; a failure there fails like the download.
    std::optional<QFuture<QString>> download = guard([&] {
        return std::optional(state()->runUpdate([self = QPointer<UpdateFlow>(this)](double received) {
            if (self)
                self->setProgress(received);
        }));
    });
    if (!download) {
        Q_EMIT finished(kDownloadFailed, true);
        return;
    }
    setProgress(-1);
    setDownloading(true);
    // The context object `this` drops the outcome once the screen is gone.
    download->then(this, [this](QFuture<QString> done) {
        setDownloading(false);
        try {
            done.result();
            Q_EMIT finished(kDownloaded, false);
        } catch (const std::exception &e) {
            // A release without a usable checksum is no network problem: say so.
            const QString reason = QString::fromUtf8(e.what());
            Q_EMIT finished(reason == UpdateService::kUncheckedRelease ? reason : kDownloadFailed, true);
        } catch (...) {
            Q_EMIT finished(kDownloadFailed, true);
        }
    });
}
