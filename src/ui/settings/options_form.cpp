/*
 * Shows and stores the shop-wide choice of payment methods, services and whether deferring is
 * allowed. refresh() reads the settings into enabled_ and disabled_; setMethod() and setService()
 * work out the whole new list from those and write it in one piece. Methods are stored as the list
 * of those switched on, services as the list of those switched off, so the two helpers test
 * opposite conditions.
 */
#include "settings/options_form.h"

#include "domain/engine.h"
#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

std::optional<QString> payMethodsValue(const QStringList &enabled, const QString &code, bool on)
{
    // With methods a, b, c of which c and a are enabled, switching b on gives "a,b,c": the labels
    // set the order, not the enabled list.
    QStringList kept;
    for (const CodeLabel &m : payMethodLabels())
        if (m.code == code ? on : enabled.contains(m.code))
            kept.append(m.code);
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char(','));
}

std::optional<QString> disabledServicesValue(const QSet<QString> &disabled, const QString &code, bool offered)
{
    QStringList off;
    for (const CodeLabel &s : serviceTypeLabels())
        if (s.code == code ? !offered : disabled.contains(s.code))
            off.append(s.code);
    // An empty text is a valid result here and means that every service is offered; no value means
    // the change would switch off the last one.
    if (off.size() == serviceTypeLabels().size())
        return std::nullopt;
    return off.join(QLatin1Char(','));
}

void OptionsForm::refresh()
{
    Engine &engine = state()->engine();
    const SettingReader settings = [&engine](const QString &key) { return engine.setting(key); };
    enabled_.clear();
    // When this read fails, the methods all count as enabled.
    for (const CodeLabel &m : guard([&] { return enabledMethods(settings); }, payMethodLabels()))
        enabled_.append(m.code);
    disabled_ = guard([&] { return disabledServices(settings); });
    deferred_ = guard([&] { return deferredAllowed(settings); }, true);

    QList<RecordListModel::Row> methods;
    for (const CodeLabel &m : payMethodLabels())
        methods.append({m.code, m.label, enabled_.contains(m.code)});
    methods_.replace(methods);
    QList<RecordListModel::Row> services;
    for (const CodeLabel &s : serviceTypeLabels())
        services.append({s.code, s.label, s.icon, !disabled_.contains(s.code)});
    services_.replace(services);
}

bool OptionsForm::setMethod(const QString &code, bool on)
{
    // An unknown code matches no label, so without this check the list would be written back
    // without the change and reported as stored.
    if (!state() || !hasCode(payMethodLabels(), code))
        return false;
    const std::optional<QString> value = payMethodsValue(enabled_, code, on);
    if (!value) {
        Q_EMIT failed(QStringLiteral("أبقِ طريقة دفع واحدة على الأقل"));
        return false;
    }
    return !write([&] {
        state()->owner().require(OwnerGuard::Settings);
        state()->engine().setSetting(SettingKey::payMethods, *value);
    });
}

bool OptionsForm::setDeferred(bool on)
{
    if (!state())
        return false;
    return !write([&] {
        state()->owner().require(OwnerGuard::Settings);
        state()->engine().setSetting(SettingKey::allowDeferred, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

bool OptionsForm::setService(const QString &code, bool offered)
{
    if (!state() || !hasCode(serviceTypeLabels(), code))
        return false;
    const std::optional<QString> value = disabledServicesValue(disabled_, code, offered);
    if (!value) {
        Q_EMIT failed(QStringLiteral("أبقِ خدمة واحدة على الأقل"));
        return false;
    }
    return !write([&] {
        state()->owner().require(OwnerGuard::Settings);
        state()->engine().setSetting(SettingKey::disabledServices, *value);
    });
}
