#pragma once
// A simplified tax invoice or credit note as ZATCA's e-invoicing takes it: a UBL
// 2.1 Invoice document (profile "reporting:1.0"). The shop's prices include VAT;
// the document states net amounts, so the order's VAT-inclusive figures are turned
// into net ones here, keeping the order's own total and VAT exact.

#include "tax/tax.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

enum class DocumentType {
    invoice,    // 388
    creditNote, // 381
};

struct DocumentLine {
    QString name;
    qint64 qty = 1;
    qint64 amount = 0; // VAT-inclusive, qty × unit price, halalas
};

struct SellerParty {
    QString name;      // the legal name
    QString vatNumber; // fifteen digits
    QString crNumber;  // commercial registration number
    TaxAddress address;
};

struct TaxDocument {
    DocumentType type = DocumentType::invoice;
    QString id;   // the number printed on it
    QString uuid;
    QDateTime issuedAt; // the shop's local time
    qint64 icv = 0;     // the invoice counter
    QByteArray previousHash; // base64, the hash of the document before it in the chain
    SellerParty seller;
    QList<DocumentLine> lines;
    qint64 discount = 0; // VAT-inclusive, on the whole order
    qint64 total = 0;    // VAT-inclusive: the lines less the discount
    qint64 vat = 0;      // the VAT contained in the total
    QString paymentMeans = QStringLiteral("10"); // UNTDID 4461
    // A credit note's invoice and reason.
    QString billingReference;
    QString reason;
};

// The document's amounts in net terms, halalas.
struct DocumentAmounts {
    QList<qint64> lineNet; // per line, adding up to linesNet
    QList<qint64> lineVat; // per line, its net's 15%
    qint64 linesNet = 0;
    qint64 allowanceNet = 0; // the discount without its VAT
    qint64 taxable = 0;      // linesNet - allowanceNet = total - vat
    qint64 vat = 0;
    qint64 total = 0;
};
DocumentAmounts documentAmounts(const TaxDocument &doc);

// "388" or "381".
QByteArray typeCode(DocumentType type);

// UNTDID 4461 code of a payment method ("cash", "card", "transfer", ...); "1"
// (not defined) when the order is not paid at the counter.
QString paymentMeansOf(const QString &payMethod);

// The document's parts in canonical XML. `withoutStamp` is the document as its
// hash covers it (no extensions, no signature reference, no QR); `stamped` puts
// the signature extension, the QR and the signature reference in their places.
struct UblParts {
    QByteArray rootStart;  // <Invoice xmlns...>
    QByteArray head;       // profile .. PIH
    QByteArray rest;       // signature reference excluded: supplier .. lines
    QByteArray rootEnd;

    QByteArray withoutStamp() const { return rootStart + head + rest + rootEnd; }
    QByteArray stamped(const QByteArray &extensions, const QString &qr) const;
};
UblParts ublParts(const TaxDocument &doc);

// "2026-12-18" and "14:05:09".
QString issueDate(const QDateTime &at);
QString issueTime(const QDateTime &at);
