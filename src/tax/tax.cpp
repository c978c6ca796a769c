#include "tax/tax.h"

#include "vocabulary/vocabulary.h"

#include <QRegularExpression>

namespace {

const QString kSeparator = QStringLiteral("، "); // Arabic comma and a space

// Exactly `count` ASCII digits; \d would also take other scripts' digits.
bool isDigits(const QString &text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

TaxAddress readAddress(const SettingReader &read, QString (*key)(const QString &))
{
    QVariantMap map;
    for (const QString &part : SettingKey::addressParts)
        map.insert(part, read(key(part)).value_or(QString()));
    return TaxAddress::fromMap(map);
}

} // namespace

TaxAddress TaxAddress::fromMap(const QVariantMap &map)
{
    const auto text = [&map](const char *part) {
        return map.value(QLatin1String(part)).toString().trimmed();
    };
    TaxAddress a;
    a.building = digitsOnly(text("building"));
    a.street = text("street");
    a.district = text("district");
    a.city = text("city");
    a.postal = digitsOnly(text("postal"));
    a.extra = digitsOnly(text("extra"));
    return a;
}

bool TaxAddress::valid() const
{
    return isDigits(building, 4) && isDigits(postal, 5) && !street.trimmed().isEmpty()
        && !district.trimmed().isEmpty() && !city.trimmed().isEmpty()
        && (extra.isEmpty() || isDigits(extra, 4));
}

QString TaxAddress::line() const
{
    QString text = building + kSeparator + street + kSeparator + district + kSeparator + city
        + QLatin1Char(' ') + postal;
    if (!extra.isEmpty())
        text += kSeparator + extra;
    return text;
}

QString digitsOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar d = westernDigit(c);
        if (isAsciiDigit(d))
            out += d;
    }
    return out;
}

bool validVatNumber(const QString &text)
{
    return isDigits(text, 15) && text.front() == QLatin1Char('3') && text.back() == QLatin1Char('3');
}

VatSplit splitVat(qint64 total)
{
    // total × rate / (10000 + rate) rounded to the nearest halala, in integers
    // so that no double ever touches money. An exact half cannot occur. Every
    // whole 10000 + rate of the total holds exactly `rate` of VAT; only the rest
    // is multiplied, so no total is too large.
    constexpr qint64 gross = 10000 + kVatRateBp;
    const qint64 whole = total / gross, rest = total % gross;
    const qint64 vat = whole * kVatRateBp + (rest * 2 * kVatRateBp + gross) / (2 * gross);
    return {vat, total - vat};
}

QString vatLineLabel(int vatRateBp)
{
    return QStringLiteral("ضريبة القيمة المضافة ") + QString::number(vatRateBp / 100) + QLatin1Char('%');
}

bool TaxConfig::active() const
{
    return enabled && validVatNumber(vatNumber) && address.valid();
}

bool TaxConfig::incomplete() const
{
    return enabled && !active();
}

TaxConfig taxConfig(const SettingReader &read)
{
    // The provisioned identity wins wherever it is usable; the values typed in
    // the tax card fill the gaps, and the shop name is the last resort.
    TaxConfig c;
    const QString provisionedVat = read(SettingKey::taxVatNumber).value_or(QString());
    const std::optional<QString> localVat = read(SettingKey::taxLocalVat);

    c.sellerName = read(SettingKey::taxLegalName).value_or(QString());
    if (c.sellerName.isEmpty())
        c.sellerName = read(SettingKey::taxLocalName).value_or(QString());

    const bool vatPlan = read(SettingKey::taxPlan) == QStringLiteral("vat");
    // The manual switch only matters for a shop not provisioned for VAT.
    c.manual = !vatPlan && read(SettingKey::taxManual) == QStringLiteral("1");

    c.address = readAddress(read, SettingKey::taxAddr);
    c.enabled = vatPlan || c.manual;

    if (c.sellerName.isEmpty())
        c.sellerName = read(SettingKey::laundryName).value_or(QString());

    if (!c.address.valid())
        c.address = readAddress(read, SettingKey::taxLocalAddr);

    c.vatNumber = !provisionedVat.isEmpty() ? provisionedVat : localVat.value_or(QString());
    c.provisioned = !provisionedVat.isEmpty();
    return c;
}

QString invoiceTitle(const InvoiceTax &tax)
{
    if (!tax.isCreditNote())
        return QStringLiteral("فاتورة ضريبية مبسطة");
    return QStringLiteral("إشعار دائن رقم ") + QString::number(*tax.noteNo);
}
