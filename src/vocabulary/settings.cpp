/*
 * Supplies the fallback for a setting that has no row, and turns stored flags, codes and comma
 * lists into values callers can use directly. The views read through the SettingReader they are
 * given and check codes against the label tables, so an unknown code is dropped or replaced. They
 * do not call settingDefault but carry fallbacks of their own, so a default changed in one place
 * must be changed in the other.
 */
#include "vocabulary/settings.h"

#include <QHash>

std::optional<QString> settingDefault(const QString &key)
{
    static const QHash<QString, QString> defaults = [] {
        QHash<QString, QString> d = {
            {SettingKey::laundryName, QString()},
            {SettingKey::phone, QString()},
            {SettingKey::locationText, QString()},
            {SettingKey::locationUrl, QString()},
            {SettingKey::invoiceFooter, QString()},
            {SettingKey::paper, Paper::roll},
            {SettingKey::autoWhatsappInvoice, QStringLiteral("1")},
            {SettingKey::allowDeferred, QStringLiteral("1")},
            {SettingKey::lastServiceType, ServiceType::washIron},
            {SettingKey::relayUrl, kDefaultRelayUrl},
            {SettingKey::taxVatNumber, QString()},
            {SettingKey::taxLegalName, QString()},
            {SettingKey::taxCr, QString()},
            {SettingKey::taxLocalVat, QString()},
            {SettingKey::taxLocalName, QString()},
        };
        // Both key families come from one list, so a part added to addressParts gets its two empty
        // defaults here.
        for (const QString &part : SettingKey::addressParts) {
            d.insert(SettingKey::taxAddr(part), QString());
            d.insert(SettingKey::taxLocalAddr(part), QString());
        }
        return d;
    }();
    const auto it = defaults.constFind(key);
    if (it == defaults.constEnd())
        return std::nullopt;
    return *it;
}

static QStringList listSetting(const SettingReader &read, const QString &key)
{
    // An absent or empty setting splits into one empty string, which matches no code. Parts are
    // not trimmed, so codes must be stored without spaces.
    return read(key).value_or(QString()).split(QLatin1Char(','));
}

LabelTable enabledMethods(const SettingReader &read)
{
    const QStringList parts = listSetting(read, SettingKey::payMethods);
    LabelTable kept;
    // Walking the table, not the stored list, fixes the order and drops repeats:
    // "transfer,cash,cash" gives cash, then transfer.
    for (const CodeLabel &method : payMethodLabels())
        if (parts.contains(method.code))
            kept << method;
    return kept.isEmpty() ? payMethodLabels() : kept;
}

QSet<QString> disabledServices(const SettingReader &read)
{
    QSet<QString> disabled;
    for (const QString &part : listSetting(read, SettingKey::disabledServices))
        if (hasCode(serviceTypeLabels(), part))
            disabled.insert(part);
    return disabled;
}

bool deferredAllowed(const SettingReader &read)
{
    const auto value = read(SettingKey::allowDeferred);
    // Any stored text other than "1", even an empty one, means not allowed.
    return !value || *value == QLatin1String("1");
}

QString lastServiceType(const SettingReader &read)
{
    const auto value = read(SettingKey::lastServiceType);
    if (value && hasCode(serviceTypeLabels(), *value))
        return *value;
    return ServiceType::washIron;
}
