#pragma once
// What an invoice says, whatever its layout: the lines grouped by service type,
// the facts shown with their labels and the conditions for each, and what the
// order's code encodes. The thermal receipt, the colour invoice and the
// on-screen invoice all draw from these records.

#include "domain/models.h"
#include "vocabulary/settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Engine;

// The lines of one service type, in their stored order.
struct InvoiceSection {
    QList<LineView> lines;
    qint64 subtotal = 0; // sum of quantity × unit price, halalas
    QString type;        // service type code
};

// One section per service type present, in the fixed service order
// (wash_iron, express, iron_only, iron_express, wash_only, steam).
QList<InvoiceSection> invoiceSections(const QList<LineView> &lines);

// A 10-character code as two groups of five ("12345 67890"); any other code unchanged.
QString formatCode(const QString &code);

// Quantity × unit price.
qint64 lineAmount(const LineView &line);
// "item × 3", and "item × 3 م" for a line sold by the metre.
QString lineText(const LineView &line);
// "مجموع " and the service type's label.
QString sectionSumLabel(const QString &type);

// A flat snapshot of one invoice at the moment it is drawn: payments and the
// customer's credit as they are now, VAT figures and seller as frozen on the order.
struct InvoiceData {
    QString laundryName;  // settings, "" when missing
    QString locationText;
    QString shopPhone;
    QString footer;
    qint64 orderNo = 0;
    qint64 createdAt = 0;
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 total = 0;
    qint64 creditApplied = 0;
    qint64 paidAmount = 0;
    qint64 due = 0; // what is still owed (OrderRow::due)
    bool cancelled = false;
    std::optional<QString> customerName;  // absent for a walk-in order
    std::optional<QString> customerPhone; // "0" and the nine digits
    std::optional<QString> notes;
    QString scanToken;
    QList<LineView> lines;
    std::optional<qint64> subscriptionCredit; // present when the subscription block shows
    std::optional<qint64> subscriptionExpiry; // present when it shows and the credit is above zero
    QStringList specialLines;
    std::optional<InvoiceTax> tax;

    static InvoiceData from(const SettingReader &settings, const OrderDetail &order);
    static InvoiceData from(Engine &engine, const OrderDetail &order);

    bool isTaxInvoice() const { return tax.has_value(); }
    bool isCreditNote() const { return tax && tax->isCreditNote(); }
    // The ZATCA QR text of a tax invoice (stamped with the credit note's time
    // for a credit note); "" for a plain invoice.
    QString qrText() const;
};

// One labelled amount or fact. The role tells layouts which emphasis or colour
// it takes; the label and value are the exact texts.
struct InvoiceRow {
    enum class Role {
        Number, Date, Customer, Phone,
        Subtotal, Discount, Net, Vat, Total, CreditApplied, Paid,
        Due, Settled,
        SubscriptionCredit, SubscriptionExpiry,
    };
    Role role;
    QString label;
    QString value;
    bool bold = false;
    bool operator==(const InvoiceRow &) const = default;
};

struct InvoiceTaxHeader {
    QString sellerName;     // may be empty
    QString vatLine;        // "الرقم الضريبي: " and the VAT number
    QString sellerAddress;  // may be empty
    QString title;          // invoiceTitle
    QString noteReference;  // credit note only: "عن الفاتورة رقم #" and the order number
};

// What the order's code carries and the text printed with it.
struct InvoiceCode {
    bool qr = false;  // ZATCA QR on a tax invoice, else a Code 128 barcode
    QString payload;  // the scan token, or the QR text
    QString text;     // the spaced token under a barcode, or the QR caption
};

// The facts of an invoice in reading order, each present only when it shows.
struct InvoiceContent {
    QString laundryName;                     // may be empty
    QStringList shopLines;                   // location text, shop phone (each when non-empty)
    std::optional<InvoiceTaxHeader> taxHeader;
    QList<InvoiceRow> heading;               // number, date, customer and phone
    QList<InvoiceSection> sections;
    QString special;                         // option texts joined by " • ", "" when none
    QList<InvoiceRow> totals;                // subtotal and discount, net and VAT, total, credit, paid
    std::optional<InvoiceRow> status;        // absent on a cancelled order
    QList<InvoiceRow> subscription;          // empty when the block does not show
    QString notes;                           // "ملاحظات: " and the notes, "" when none
    InvoiceCode code;
    QString footer;                          // "" when none
};

InvoiceContent invoiceContent(const InvoiceData &data);
