#include "domain/engine.h"

#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

#include <QDateTime>

Engine::Engine(Db db, Clock clock)
    : db_(std::move(db)), clock_(std::move(clock)), outbox_(db_, clock_, [this](const QString &key) { return setting(key); })
{
}

bool Engine::queueInvoiceMessage(qint64 orderId, const QByteArray &pdf, const QString &dueText,
                                 const QString &subscriptionText, const QString &totalText)
{
    return tx([&] { return outbox_.queueInvoice(order(orderId), pdf, dueText, subscriptionText, totalText); });
}

std::optional<QString> Engine::setting(const QString &key)
{
    const auto row = db_.first(QStringLiteral("select value from settings where key = ?"), {key});
    if (!row)
        return std::nullopt;
    return row->at(0).toString();
}

QString Engine::settingOrDefault(const QString &key)
{
    if (auto v = setting(key))
        return *v;
    return settingDefault(key).value_or(QString());
}

namespace {

// A setting whose change the audit trail records: the action, and the setting
// as the trail names it.
struct AuditedSetting {
    QString action;
    QString name;
    bool secret = false; // recorded as changed, without its values
};

std::optional<AuditedSetting> auditedSetting(const QString &key)
{
    using namespace SettingKey;
    if (key == payMethods)
        return AuditedSetting{AuditAction::payMethodsChanged, QStringLiteral("طرق الدفع")};
    if (key == SettingKey::disabledServices)
        return AuditedSetting{AuditAction::servicesChanged, QStringLiteral("الخدمات الموقوفة")};
    if (key == allowDeferred)
        return AuditedSetting{AuditAction::deferredChanged, QStringLiteral("الدفع الآجل")};
    if (key == taxLocalVat)
        return AuditedSetting{AuditAction::taxSettings, QStringLiteral("الرقم الضريبي")};
    if (key == taxLocalName)
        return AuditedSetting{AuditAction::taxSettings, QStringLiteral("الاسم القانوني")};
    if (key == taxManual)
        return AuditedSetting{AuditAction::taxSettings, QStringLiteral("بيانات الضريبة اليدوية")};
    for (const QString &part : addressParts)
        if (key == taxLocalAddr(part))
            return AuditedSetting{AuditAction::taxSettings, QStringLiteral("العنوان الوطني")};
    if (key == backupFolder)
        return AuditedSetting{AuditAction::backupSetup, QStringLiteral("مجلد النسخ")};
    if (key == backupKeep)
        return AuditedSetting{AuditAction::backupSetup, QStringLiteral("عدد النسخ المحفوظة")};
    if (key == backupKey)
        return AuditedSetting{AuditAction::backupSetup, QStringLiteral("كلمة مرور النسخ"), true};
    return std::nullopt;
}

QString labelList(const LabelTable &table, const QStringList &codes)
{
    QStringList labels;
    for (const CodeLabel &c : table)
        if (codes.contains(c.code))
            labels << c.label;
    return labels.isEmpty() ? QStringLiteral("لا شيء") : labels.join(QStringLiteral("، "));
}

// A setting's value as the trail shows it.
QString shownSetting(const QString &key, const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (key == SettingKey::payMethods)
        return labelList(payMethodLabels(), parts.isEmpty() ? QStringList{PayMethod::cash, QStringLiteral("card"),
                                                                          QStringLiteral("transfer"), QStringLiteral("other")}
                                                            : parts);
    if (key == SettingKey::disabledServices)
        return labelList(serviceTypeLabels(), parts);
    if (key == SettingKey::allowDeferred)
        return value == QLatin1String("0") ? QStringLiteral("غير مسموح") : QStringLiteral("مسموح");
    if (key == SettingKey::taxManual)
        return value == QLatin1String("1") ? QStringLiteral("مستعملة") : QStringLiteral("غير مستعملة");
    return value;
}

} // namespace

void Engine::setSetting(const QString &key, const QString &value)
{
    const auto audited = auditedSetting(key);
    auto store = [&] {
        db_.run(QStringLiteral("insert into settings (key, value) values (?, ?) "
                               "on conflict (key) do update set value = excluded.value"),
                {key, value});
    };
    if (!audited)
        return store();
    auto storeAndRecord = [&] {
        const QString before = settingOrDefault(key);
        store();
        if (before == value)
            return;
        const bool secret = audited->secret;
        audit({audited->action, AuditSubject::setting, std::nullopt, audited->name,
               secret ? QString() : shownSetting(key, before), secret ? QStringLiteral("تغيّرت") : shownSetting(key, value)});
    };
    if (db_.inTransaction())
        storeAndRecord();
    else
        tx(storeAndRecord);
}

void Engine::audit(const AuditEntry &entry)
{
    appendAudit(db_, clock(), entry);
}

Row Engine::one(const QString &sql, const QVariantList &args)
{
    auto row = db_.first(sql, args);
    if (!row)
        throw DomainError(ErrorCode::notFound);
    return *row;
}

Row Engine::order(qint64 id)
{
    auto row = db_.first(QStringLiteral("select * from orders where id = ?"), {id});
    if (!row)
        throw DomainError(ErrorCode::orderNotFound);
    return *row;
}

Engine::Transaction::Transaction(Db &db) : db_(db)
{
    db_.exec(QStringLiteral("begin immediate"));
}

void Engine::Transaction::commit()
{
    db_.exec(QStringLiteral("commit"));
    done_ = true;
}

Engine::Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        db_.exec(QStringLiteral("rollback"));
    } catch (const DbError &) {
        // The failure that brought us here is the one the caller must see.
    }
}

bool Engine::taxInvoicing()
{
    return tax().active();
}

TaxConfig Engine::tax()
{
    return taxConfig([this](const QString &key) { return setting(key); });
}
