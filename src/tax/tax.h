#pragma once
// Tax invoicing: the VAT configuration in force, the Saudi national address, VAT
// numbers, and the VAT contained in a VAT-inclusive total.

#include "vocabulary/settings.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The VAT rate in basis points; fixed by law, not a setting.
inline constexpr int kVatRateBp = 1500;

// The national address. Every field is held trimmed; the numeric ones hold
// ASCII digits only once built by fromMap.
struct TaxAddress {
    QString building; // building number, four digits
    QString street;
    QString district;
    QString city;
    QString postal;   // postal code, five digits
    QString extra;    // additional number, four digits or empty

    // From a map keyed by SettingKey::addressParts; absent keys read as "".
    static TaxAddress fromMap(const QVariantMap &map);

    bool valid() const;
    // "building، street، district، city postal[، extra]".
    QString line() const;
};

// Arabic-Indic digits become ASCII digits; every other non-digit is dropped.
QString digitsOnly(const QString &text);

// Fifteen ASCII digits, the first and the last being 3.
bool validVatNumber(const QString &text);

struct VatSplit {
    qint64 vat;
    qint64 net;
};
// The VAT contained in a VAT-inclusive total (total >= 0), rounded to the
// nearest halala; net = total - vat.
VatSplit splitVat(qint64 total);

// "ضريبة القيمة المضافة 15%" for 1500 basis points.
QString vatLineLabel(int vatRateBp);

struct TaxConfig {
    bool enabled = false;     // switched on by the provisioned plan or by hand
    bool provisioned = false; // the VAT number is the provisioned one
    bool manual = false;      // switched on by hand in the tax card
    QString vatNumber;
    QString sellerName;
    TaxAddress address;

    // Orders created now become simplified tax invoices.
    bool active() const;
    // Switched on but missing a valid VAT number or address.
    bool incomplete() const;
};

// The configuration in force, read afresh from the settings on every call.
TaxConfig taxConfig(const SettingReader &read);

// The tax fields frozen on one simplified order, with its credit note if any.
struct InvoiceTax {
    qint64 vatAmount = 0;
    qint64 netAmount = 0;
    int vatRateBp = 0;
    QString sellerVat;
    QString sellerName;
    QString sellerAddress;
    std::optional<qint64> noteNo;
    std::optional<qint64> noteCreatedAt; // ms since the epoch
    QString stampedQr; // the signed document's QR (its credit note's once cancelled), when signed

    bool isCreditNote() const { return noteNo.has_value(); }
};

// "فاتورة ضريبية مبسطة", or "إشعار دائن رقم N" for a cancelled order.
QString invoiceTitle(const InvoiceTax &tax);
