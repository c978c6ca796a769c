/*
 * Gathers what an invoice says, apart from how it is drawn. InvoiceData::from flattens an order
 * and the shop's settings into plain fields, and invoiceContent turns those fields into labelled
 * rows, sections and a code. The small helpers for sections, amounts and line texts keep the
 * wording and sums in one place for other layouts. Totals are copied from the order and never
 * recomputed from its lines.
 */
#include "printing/invoice_content.h"

#include "domain/engine.h"
#include "vocabulary/vocabulary.h"
#include "tax/zatca_qr.h"

// Sections follow the order of serviceTypeLabels(), not that of the lines, while lines inside a
// section keep their given order. A type without lines yields no section, and a line whose type is
// not in the table appears in none. Two lines worth 1500 and 700 give a subtotal of 2200.
QList<InvoiceSection> invoiceSections(const QList<LineView> &lines)
{
    QList<InvoiceSection> sections;
    for (const CodeLabel &type : serviceTypeLabels()) {
        InvoiceSection section;
        section.type = type.code;
        for (const LineView &line : lines) {
            if (line.serviceType != type.code)
                continue;
            section.lines << line;
            section.subtotal += lineAmount(line);
        }
        if (!section.lines.isEmpty())
            sections << section;
    }
    return sections;
}

// Splits a ten-character code into two groups of five, so 1234567890 reads 12345 67890. Other
// lengths come back unchanged. The result is for display; symbols encode the unspaced token.
QString formatCode(const QString &code)
{
    if (code.size() != 10)
        return code;
    return code.left(5) + QLatin1Char(' ') + code.right(5);
}

qint64 lineAmount(const LineView &line)
{
    return line.qty * line.unitPrice;
}

QString lineText(const LineView &line)
{
    QString text = line.itemName + QStringLiteral(" × ") + QString::number(line.qty);
    // Only the unit code "m" adds a suffix after the quantity; other units show the bare number.
    if (line.unit == QLatin1String("m"))
        text += QStringLiteral(" م");
    return text;
}

QString sectionSumLabel(const QString &type)
{
    return QStringLiteral("مجموع ") + labelOf(serviceTypeLabels(), type);
}

// Takes settings through a callable, so no Engine is needed here. Unset settings become empty
// strings, which the layouts test with isEmpty() to drop a line or use a default.
InvoiceData InvoiceData::from(const SettingReader &settings, const OrderDetail &order)
{
    InvoiceData d;
    d.laundryName = settings(SettingKey::laundryName).value_or(QString());
    d.locationText = settings(SettingKey::locationText).value_or(QString());
    d.shopPhone = settings(SettingKey::phone).value_or(QString());
    d.footer = settings(SettingKey::invoiceFooter).value_or(QString());
    d.orderNo = order.row.orderNo;
    d.createdAt = order.row.createdAt;
    d.subtotal = order.subtotal;
    d.discount = order.discount;
    d.total = order.row.total;
    d.creditApplied = order.row.creditApplied;
    d.paidAmount = order.row.paidAmount;
    d.due = order.row.due();
    d.cancelled = order.row.status == OrderStatus::cancelled;
    if (order.customer) {
        d.customerName = order.customer->name;
        // The customer's phone gets a leading zero here, so 512 becomes 0512; a number already
        // starting with zero would get a second one.
        d.customerPhone = QStringLiteral("0") + order.customer->phone;
        // The block shows the customer's credit of this moment, even on an old
        // or cancelled order; a known expiry alone is enough to show it.
        if (order.customer->credit >= 1 || order.customer->nextExpiry) {
            d.subscriptionCredit = order.customer->credit;
            // With a credit of 0 and a known expiry, the block still shows the zero balance but
            // leaves out the date.
            if (order.customer->credit > 0)
                d.subscriptionExpiry = order.customer->nextExpiry;
        }
    }
    // Notes of nothing but whitespace count as absent; others are kept untrimmed.
    if (order.notes && !order.notes->trimmed().isEmpty())
        d.notes = order.notes;
    d.scanToken = order.scanToken;
    d.lines = order.lines;
    // The leading :: is required: inside this class the plain name finds the member list, not the
    // free function.
    d.specialLines = ::specialLines(order.special);
    d.tax = order.tax;
    return d;
}

InvoiceData InvoiceData::from(Engine &engine, const OrderDetail &order)
{
    // The lambda holds the engine by reference, which is enough because the reader is used only
    // during this call.
    return from([&engine](const QString &key) { return engine.setting(key); }, order);
}

QString InvoiceData::qrText() const
{
    // Empty without tax data, so callers test tax before using it.
    return tax ? invoiceQr(*tax, createdAt, total) : QString();
}

InvoiceContent invoiceContent(const InvoiceData &d)
{
    using Role = InvoiceRow::Role;
    InvoiceContent c;
    c.laundryName = d.laundryName;
    for (const QString &line : {d.locationText, d.shopPhone})
        if (!line.isEmpty())
            c.shopLines << line;

    if (d.tax) {
        InvoiceTaxHeader h;
        h.sellerName = d.tax->sellerName;
        h.vatLine = QStringLiteral("الرقم الضريبي: ") + d.tax->sellerVat;
        h.sellerAddress = d.tax->sellerAddress;
        h.title = invoiceTitle(*d.tax);
        // On a credit note the order number identifies the invoice being credited, hence this
        // extra reference.
        if (d.tax->isCreditNote())
            h.noteReference = QStringLiteral("عن الفاتورة رقم #") + QString::number(d.orderNo);
        c.taxHeader = h;
    }

    c.heading << InvoiceRow{Role::Number, d.tax ? QStringLiteral("رقم الفاتورة") : QStringLiteral("رقم الطلب"),
                            QStringLiteral("#") + QString::number(d.orderNo), true};
    c.heading << InvoiceRow{Role::Date, QStringLiteral("التاريخ"), dateTime(d.createdAt)};
    c.heading << InvoiceRow{Role::Customer, QStringLiteral("العميل"), d.customerName.value_or(QStringLiteral("عميل عابر"))};
    if (d.customerPhone)
        c.heading << InvoiceRow{Role::Phone, QStringLiteral("الجوال"), *d.customerPhone};

    c.sections = invoiceSections(d.lines);
    c.special = d.specialLines.join(QStringLiteral(" • "));

    // The subtotal appears only beside a discount, since otherwise it would add nothing to the
    // total. The discount is stored positive and shown negated: 500 is printed as minus 500.
    if (d.discount > 0) {
        c.totals << InvoiceRow{Role::Subtotal, QStringLiteral("المجموع"), money(d.subtotal)};
        c.totals << InvoiceRow{Role::Discount, QStringLiteral("الخصم"), money(-d.discount)};
    }
    if (d.tax) {
        c.totals << InvoiceRow{Role::Net, QStringLiteral("الإجمالي قبل الضريبة"), money(d.tax->netAmount)};
        c.totals << InvoiceRow{Role::Vat, vatLineLabel(d.tax->vatRateBp), money(d.tax->vatAmount)};
    }
    c.totals << InvoiceRow{Role::Total, d.tax ? QStringLiteral("الإجمالي شامل الضريبة") : QStringLiteral("الإجمالي"),
                           money(d.total), true};
    if (d.creditApplied > 0)
        c.totals << InvoiceRow{Role::CreditApplied, QStringLiteral("مخصوم من الاشتراك"), money(d.creditApplied)};
    if (d.paidAmount > 0)
        c.totals << InvoiceRow{Role::Paid, QStringLiteral("مدفوع"), money(d.paidAmount)};

    // A cancelled order keeps the default status, with neither a due nor a settled row. Otherwise
    // a due of 0 or less counts as settled.
    if (!d.cancelled) {
        c.status = d.due > 0 ? InvoiceRow{Role::Due, QStringLiteral("المتبقي"), money(d.due), true}
                             : InvoiceRow{Role::Settled, QStringLiteral("الحالة"), QStringLiteral("مدفوعة"), true};
    }

    if (d.subscriptionCredit) {
        c.subscription << InvoiceRow{Role::SubscriptionCredit, QStringLiteral("المتبقي من الاشتراك"),
                                     money(*d.subscriptionCredit), true};
        if (d.subscriptionExpiry)
            c.subscription << InvoiceRow{Role::SubscriptionExpiry, QStringLiteral("ينتهي في"), dateOnly(*d.subscriptionExpiry)};
    }

    if (d.notes)
        c.notes = QStringLiteral("ملاحظات: ") + *d.notes;

    // The flag selects the symbol: true carries the QR text with a caption, false the raw scan
    // token with its grouped digits as the caption.
    if (d.tax)
        c.code = InvoiceCode{true, d.qrText(), QStringLiteral("رمز الطلب والتحقق الضريبي")};
    else
        c.code = InvoiceCode{false, d.scanToken, formatCode(d.scanToken)};

    c.footer = d.footer;
    return c;
}
