#pragma once
// The QR text of a simplified tax invoice or credit note: five tag-length-value
// fields (seller name, VAT number, UTC time stamp, total, VAT), base64-encoded.
// The same text is the order's scan code, so it is also parsed back.

#include "tax/tax.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Halalas as "riyals.hh": 11500 -> "115.00", 5 -> "0.05". QR amounts are never
// negative.
QString money2(qint64 halalas);

QString zatcaQr(qint64 timeMs, const QString &sellerName, qint64 total, qint64 vat, const QString &vatNumber);

// The QR of an order: its signed document's when it has one; else stamped with
// its credit note's time when it has one, else with its creation time, the total
// being the order's in both cases.
QString invoiceQr(const InvoiceTax &tax, qint64 orderCreatedAt, qint64 orderTotal);

// The stamp a phase-2 QR adds after the five fields: tags 6 to 9.
struct QrStamp {
    QByteArray hash;                 // the invoice hash, base64 text
    QByteArray signature;            // the ECDSA signature, base64 text
    QByteArray publicKey;            // the unit's public key, DER
    QByteArray certificateSignature; // the signature of the unit's certificate, DER
    bool operator==(const QrStamp &) const = default;
};

// The QR of a stamped document: the five fields (its time as written, the shop's
// local time without a zone) and the stamp.
QString zatcaQrStamped(const QString &time, const QString &sellerName, qint64 total, qint64 vat,
                       const QString &vatNumber, const QrStamp &stamp);

// What identifies the order again: its time (whole seconds for our own QRs) and
// its total.
struct ZatcaQrInfo {
    qint64 issuedAt;     // ms since the epoch
    qint64 totalHalalas;
    std::optional<QrStamp> stamp{}; // when tags 6 to 9 are all there
};

// Nothing when the text is not a well-formed payload with a seller name, a VAT
// number, a time, a total and a VAT amount. A time without a zone is Saudi time
// (UTC+3), as stamped documents write it. Tags past the fifth may hold bytes.
// Never throws.
std::optional<ZatcaQrInfo> parseZatcaQr(const QString &text);

// At least 40 base64 characters (nothing else, not even spaces) that parse.
bool looksLikeZatcaQr(const QString &text);
