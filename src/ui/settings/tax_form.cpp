/*
 * Derives the tax card's body and fact lines from the tax configuration, and stores a hand-entered
 * activation. refresh() recomputes the body and lines on each run but fills the entry fields only
 * while loaded_ is false, so a notification does not overwrite typing. save() validates cleaned
 * copies of the fields and writes those same copies in one transaction. reload() and stop() work
 * through the same two switches: loaded_ for the fields and the taxManual setting for the
 * activation.
 */
#include "settings/tax_form.h"

#include "domain/engine.h"
#include "tax/tax.h"
#include "vocabulary/settings.h"

namespace {

// The order must match the values array in save(): index i pairs a key part with its text, so
// moving one alone would store, say, the city under "district".
const QString kAddressParts[6] = {QStringLiteral("building"), QStringLiteral("street"), QStringLiteral("district"),
                                  QStringLiteral("city"),     QStringLiteral("postal"), QStringLiteral("extra")};

} // namespace

void TaxForm::refresh()
{
    Engine &engine = state()->engine();
    const TaxConfig tax = guard([&] { return engine.tax(); });
    // active() is asked first: active gives 1, enabled but not active gives 2, neither gives 3.
    body_ = tax.active() ? 1 : tax.enabled ? 2 : 3;
    provisioned_ = tax.provisioned;
    manual_ = tax.manual;
    vatLine_ = QStringLiteral("الرقم الضريبي: ") + tax.vatNumber;
    nameLine_ = QStringLiteral("اسم المنشأة: ") + tax.sellerName;
    addressLine_ = QStringLiteral("العنوان الوطني: ") + tax.address.line();
    if (loaded_)
        return;
    loaded_ = true;
    auto text = [&](const QString &key) { return guard([&] { return engine.setting(key); }); };
    vat_ = text(SettingKey::taxLocalVat).value_or(QString());
    // The shop's name stands in only when no tax name was ever stored; a stored empty name stays
    // empty.
    name_ = text(SettingKey::taxLocalName).value_or(text(SettingKey::laundryName).value_or(QString()));
    // The address comes from the configuration in force, not from the single address settings that
    // save() writes.
    building_ = tax.address.building;
    street_ = tax.address.street;
    district_ = tax.address.district;
    city_ = tax.address.city;
    postal_ = tax.address.postal;
    extra_ = tax.address.extra;
    Q_EMIT fieldsChanged();
}

bool TaxForm::vatValid() const
{
    // Tests the same digitsOnly form that save() stores, so the check mark speaks of the value
    // that would be written.
    return validVatNumber(digitsOnly(vat_));
}

void TaxForm::save()
{
    if (!state())
        return;
    // Taken once, so the confirmation check and the taxManual write below go by the same answer
    // even if body_ changes.
    const bool confirmBox = body_ == 3;
    const TaxAddress address{digitsOnly(building_), street_.trimmed(), district_.trimmed(),
                             city_.trimmed(),       digitsOnly(postal_), digitsOnly(extra_)};
    QString refusal;
    if (!vatValid())
        refusal = QStringLiteral("الرقم الضريبي غير صحيح: 15 رقماً يبدأ وينتهي بـ 3");
    else if (name_.trimmed().isEmpty())
        refusal = QStringLiteral("اكتب اسم المنشأة");
    else if (!address.valid())
        refusal = QStringLiteral("العنوان الوطني إلزامي: رقم المبنى 4 أرقام، الشارع، الحي، المدينة، الرمز البريدي 5 أرقام");
    else if (confirmBox && !confirmed_)
        refusal = QStringLiteral("أكّد أن منشأتك مسجّلة في ضريبة القيمة المضافة");
    if (!refusal.isEmpty()) {
        Q_EMIT failed(refusal);
        return;
    }
    Engine &engine = state()->engine();
    const QString values[6] = {address.building, address.street, address.district,
                               address.city,     address.postal, address.extra};
    const bool saved = !write([&] {
        state()->owner().require(OwnerGuard::Settings);
        // In one transaction, so the activation is never stored without the number, name and
        // address it needs.
        engine.tx([&] {
            engine.setSetting(SettingKey::taxLocalVat, digitsOnly(vat_));
            engine.setSetting(SettingKey::taxLocalName, name_.trimmed());
            for (int i = 0; i < 6; ++i)
                engine.setSetting(SettingKey::taxLocalAddr(kAddressParts[i]), values[i]);
            if (confirmBox)
                engine.setSetting(SettingKey::taxManual, QStringLiteral("1"));
        });
    });
    if (saved)
        Q_EMIT done(QStringLiteral("تم تفعيل الفاتورة الضريبية للطلبات القادمة"));
}

void TaxForm::stop()
{
    if (!state())
        return;
    Engine &engine = state()->engine();
    if (!write([&] {
            state()->owner().require(OwnerGuard::Settings);
            // Only the switch changes; "0" is stored explicitly and the entered details are not
            // touched.
            engine.setSetting(SettingKey::taxManual, QStringLiteral("0"));
        }))
        Q_EMIT done(QStringLiteral("تم إيقاف الفاتورة الضريبية"));
}

void TaxForm::reload()
{
    // Must be dropped before reread(), or refresh() would return before filling the fields.
    loaded_ = false;
    reread();
}
