/*
 * Fills the on-screen invoice from an order and paints its code. The order comes either from the
 * attached page, each time that page reports a change, or from the card's own read by id; both
 * paths end in show, which replaces the fields and row models together. The code's payload and
 * kind are then handed on as plain properties, and CodeSymbol encodes them at its next paint.
 */
#include "orders/invoice_card.h"

#include "domain/repository.h"
#include "platform/log.h"
#include "printing/invoice_content.h"
#include "vocabulary/vocabulary.h"

#include <QPainter>

#include <stdexcept>

void InvoiceCard::setOrderId(qint64 id)
{
    if (id == orderId_)
        return;
    orderId_ = id;
    Q_EMIT orderIdChanged();
    reread();
}

void InvoiceCard::setPage(OrderDetailScreen *page)
{
    if (page == page_)
        return;
    // Without this the former page would go on refreshing the card after a switch.
    disconnect(pageRead_);
    page_ = page;
    if (page_)
        pageRead_ = connect(page_, &ScreenBackend::changed, this, &InvoiceCard::showPage);
    Q_EMIT pageChanged();
    // The page may have read its order already, so its content is shown now rather than at its
    // next change.
    showPage();
}

void InvoiceCard::showPage()
{
    if (!page_ || !page_->state())
        return;
    show(page_->detail(), page_->state()->engine());
    // This path does not pass through refresh, so it signals the new values itself.
    Q_EMIT changed();
}

void InvoiceCard::refresh()
{
    if (page_)
        return; // the page's read is shown when the page has read
    std::optional<OrderDetail> order;
    guard([&] {
        order = state()->repo().orderDetail(orderId_);
        return true;
    }, false);
    show(order, state()->engine());
}

void InvoiceCard::show(const std::optional<OrderDetail> &order, Engine &engine)
{
    std::optional<InvoiceContent> content;
    // Content stays empty when there is no order. The default content used below then blanks the
    // fields and lists, so no earlier invoice stays on screen.
    guard([&] {
        if (order)
            content = invoiceContent(InvoiceData::from(engine, *order));
        return true;
    }, false);
    exists_ = content.has_value();
    const InvoiceContent c = content.value_or(InvoiceContent{});

    laundryName_ = c.laundryName;
    shopLines_.clear();
    for (const QString &line : c.shopLines)
        shopLines_ << keepWrittenOrder(line);
    taxShown_ = c.taxHeader.has_value();
    const InvoiceTaxHeader tax = c.taxHeader.value_or(InvoiceTaxHeader{});
    sellerName_ = tax.sellerName;
    vatLine_ = keepWrittenOrder(tax.vatLine);
    sellerAddress_ = tax.sellerAddress;
    taxTitle_ = tax.title;
    noteReference_ = keepWrittenOrder(tax.noteReference);

    // The optional fourth value fills the "large" role, which only the totals model has; the
    // number of values must match the roles of the model that takes them.
    auto rows = [](const QList<InvoiceRow> &from, bool withLarge) {
        QList<RecordListModel::Row> out;
        for (const InvoiceRow &r : from) {
            RecordListModel::Row row{r.label, keepWrittenOrder(r.value), r.bold};
            if (withLarge)
                row.append(r.role == InvoiceRow::Role::Total);
            out.append(row);
        }
        return out;
    };
    heading_.replace(rows(c.heading, false));
    totals_.replace(rows(c.totals, true));
    subscription_.replace(rows(c.subscription, false));

    QList<RecordListModel::Row> sections;
    // A section of type x with two lines gives the keys h|x, l|x|0, l|x|1 and s|x: header, lines,
    // then subtotal. The prefixes keep them distinct within a section.
    for (const InvoiceSection &s : c.sections) {
        sections.append({QStringLiteral("h|") + s.type, QStringLiteral("header"), iconOf(serviceTypeLabels(), s.type),
                         labelOf(serviceTypeLabels(), s.type), QString()});
        for (qsizetype i = 0; i < s.lines.size(); ++i)
            sections.append({QStringLiteral("l|%1|%2").arg(s.type).arg(i), QStringLiteral("line"), QString(),
                             keepWrittenOrder(lineText(s.lines.at(i))), keepWrittenOrder(money(lineAmount(s.lines.at(i))))});
        sections.append({QStringLiteral("s|") + s.type, QStringLiteral("sum"), QString(), sectionSumLabel(s.type),
                         keepWrittenOrder(money(s.subtotal))});
    }
    sections_.replace(sections);

    special_ = c.special;
    statusShown_ = c.status.has_value();
    statusLabel_ = c.status ? c.status->label : QString();
    statusValue_ = c.status ? keepWrittenOrder(c.status->value) : QString();
    statusDue_ = c.status && c.status->role == InvoiceRow::Role::Due;
    notes_ = c.notes;
    codeQr_ = c.code.qr;
    codePayload_ = c.code.payload;
    codeText_ = c.code.text;
    footer_ = c.footer;
}

CodeSymbol::CodeSymbol(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Smoothed edges would blur the bars and modules that a scanner has to tell apart.
    setAntialiasing(false);
}

void CodeSymbol::setPayload(const QString &payload)
{
    if (payload == payload_)
        return;
    payload_ = payload;
    changedSymbol();
}

void CodeSymbol::setQr(bool qr)
{
    if (qr == qr_)
        return;
    qr_ = qr;
    changedSymbol();
}

void CodeSymbol::changedSymbol()
{
    // Encoded when drawn: the payload and the kind are set one after the other,
    // and a QR payload is no Code 128 text.
    encoded_ = false;
    Q_EMIT symbolChanged();
    update();
}

void CodeSymbol::paint(QPainter *painter)
{
    if (!encoded_) {
        // Set before encoding, so a payload that cannot be encoded is tried and logged once, not
        // at each repaint. Repaints after a resize reuse the stored symbol.
        encoded_ = true;
        // Cleared first, so an empty or failing payload does not leave the previous order's code
        // on screen.
        symbol_ = {};
        if (!payload_.isEmpty()) {
            try {
                symbol_ = encodeSymbol(qr_ ? SymbolKind::Qr : SymbolKind::Code128, payload_);
            } catch (const std::exception &e) {
                qCWarning(lcApp).noquote() << QStringLiteral("invoice code not drawn: ") + QString::fromUtf8(e.what());
            }
        }
    }
    if (symbol_.columns > 0)
        paintSymbol(*painter, symbol_, QRectF(0, 0, width(), height()));
}
