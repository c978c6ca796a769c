/*
 * Keeps the shop's details as typed until save(), and tracks what is known about a newer release.
 * refresh() treats the two differently: the release state is read on every run, the fields only
 * while loaded_ is false. checkNow() ends in reread() to bring the version card up to date, and
 * reload() clears loaded_ first so that the stored values replace the typed ones.
 */
#include "settings/laundry_form.h"

#include "domain/engine.h"
#include "vocabulary/settings.h"

#include <QPromise>

void LaundryForm::setFeedback(Feedback *feedback)
{
    if (feedback == feedback_)
        return;
    feedback_ = feedback;
    Q_EMIT feedbackChanged();
}

void LaundryForm::refresh()
{
    AppState &app = *state();
    updateKnown_ = guard([&] { return app.updateAvailable(); }, false);
    const std::optional<ReleaseInfo> release = updateKnown_ ? app.release() : std::nullopt;
    latest_ = release ? release->latest : QString();
    checked_ = app.updateService().lastCheckSucceeded();
    // Later runs stop here; going on would overwrite text that was typed but not yet saved.
    if (loaded_)
        return;
    loaded_ = true;
    Engine &engine = app.engine();
    auto text = [&](const QString &key) { return guard([&] { return engine.setting(key).value_or(QString()); }); };
    name_ = text(SettingKey::laundryName);
    address_ = text(SettingKey::locationText);
    mapUrl_ = text(SettingKey::locationUrl);
    phone_ = text(SettingKey::phone);
    footer_ = text(SettingKey::invoiceFooter);
    // Any stored value other than a4, or none at all, is read as roll.
    paper_ = text(SettingKey::paper) == Paper::a4 ? Paper::a4 : Paper::roll;
    // Only a stored "0" turns this off, so a shop that never set it starts with it on.
    autoWhatsapp_ = text(SettingKey::autoWhatsappInvoice) != QLatin1String("0");
    Q_EMIT fieldsChanged();
}

QString LaundryForm::versionTitle() const
{
    return state() ? QStringLiteral("إصدار التطبيق ") + state()->version() : QString();
}

QString LaundryForm::versionSubtitle() const
{
    if (updateKnown_)
        return keepWrittenOrder(QStringLiteral("يوجد تحديث جديد (") + latest_ + QStringLiteral(")"));
    if (!checked_)
        return QStringLiteral("لم يُتحقق من التحديثات بعد");
    return *checked_ ? QStringLiteral("أنت على آخر إصدار")
                     : QStringLiteral("تعذّر التحقق من التحديثات");
}

void LaundryForm::save()
{
    if (!state())
        return;
    if (name_.trimmed().isEmpty()) {
        Q_EMIT failed(QStringLiteral("اسم المغسلة مطلوب"));
        return;
    }
    Engine &engine = state()->engine();
    const bool saved = !write([&] {
        state()->owner().require(OwnerGuard::Settings);
        // The seven settings go in one transaction, so a failure midway does not leave a new name
        // beside an old phone.
        engine.tx([&] {
            engine.setSetting(SettingKey::laundryName, name_.trimmed());
            engine.setSetting(SettingKey::locationText, address_.trimmed());
            engine.setSetting(SettingKey::locationUrl, mapUrl_.trimmed());
            engine.setSetting(SettingKey::phone, phone_.trimmed());
            engine.setSetting(SettingKey::invoiceFooter, footer_.trimmed());
            engine.setSetting(SettingKey::paper, paper_ == Paper::a4 ? paper_ : Paper::roll);
            engine.setSetting(SettingKey::autoWhatsappInvoice, autoWhatsapp_ ? QStringLiteral("1") : QStringLiteral("0"));
        });
    });
    if (saved)
        Q_EMIT done(QStringLiteral("تم الحفظ"));
}

void LaundryForm::checkNow()
{
    if (!state())
        return;
    // QPromise cannot be copied; the shared pointer lets the slot below hold it after this method
    // returns.
    auto checked = std::make_shared<QPromise<void>>();
    checked->start();
    QFuture<void> task = checked->future();
    // Connected before checkUpdate() is called, so a check that finishes at once is not missed.
    // The connection ends with the first signal, so a later check does not finish this promise
    // again.
    connect(state(), &AppState::updateCheckFinished, this, [checked] { checked->finish(); },
            Qt::SingleShotConnection);
    if (feedback_)
        task = feedback_->withLoader(task, QStringLiteral("جارٍ البحث عن تحديث..."));
    task.then(this, [this] { reread(); });
    state()->checkUpdate(true);
}

void LaundryForm::reload()
{
    loaded_ = false;
    reread();
}
