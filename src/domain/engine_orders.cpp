// Order creation and the payment and history steps shared with the lifecycle.

#include "domain/engine.h"
#include "domain/order_figures.h"

#include "vocabulary/vocabulary.h"

#include <QHash>
#include <QRandomGenerator>
#include <QUuid>

namespace {

QVariant textOrNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace

qint64 Engine::balanceDue(const Row &order)
{
    return order.integer(u"total") - order.integer(u"paid_amount") - order.integer(u"credit_applied");
}

QString Engine::token()
{
    // QRandomGenerator::system() draws from the operating system's secure source.
    QRandomGenerator *random = QRandomGenerator::system();
    for (;;) {
        QString t;
        t.reserve(10);
        t += QChar(u'0' + random->bounded(1, 10));
        for (int i = 0; i < 9; ++i)
            t += QChar(u'0' + random->bounded(0, 10));
        if (!db_.first(QStringLiteral("select 1 from orders where scan_token = ?"), {t}))
            return t;
    }
}

void Engine::writeHistory(qint64 orderId, const QVariant &from, const QString &to, const QString &source, qint64 now)
{
    db_.run(QStringLiteral("insert into order_history (order_id, from_status, to_status, source, changed_at) "
                           "values (?, ?, ?, ?, ?)"),
            {orderId, from, to, source, now});
}

void Engine::recordOrderPayment(const Row &order, qint64 amount, const QString &method, const std::optional<QString> &note)
{
    const qint64 now = clock();
    const qint64 orderId = order.integer(u"id");
    db_.run(QStringLiteral("insert into payments (customer_id, kind, method, amount, note, created_at) "
                           "values (?, 'order_payment', ?, ?, ?, ?)"),
            {order.value(u"customer_id"), method, amount, note ? textOrNull(*note) : QVariant(), now});
    db_.run(QStringLiteral("insert into payment_allocations (payment_id, order_id, amount) values (?, ?, ?)"),
            {db_.lastInsertId(), orderId, amount});
    db_.run(QStringLiteral("update orders set paid_amount = paid_amount + ? where id = ?"), {amount, orderId});
}

void Engine::priceDraft(const OrderDraft &draft, const TaxConfig &config, OrderPreview &out)
{
    if (!validSpecial(draft.special))
        throw DomainError(ErrorCode::invalidSpecial);
    if (draft.lines.isEmpty())
        throw DomainError(ErrorCode::emptyOrder);
    for (const LineInput &l : draft.lines)
        if (l.qty < 1)
            throw DomainError(ErrorCode::invalidQuantity);
    if (draft.customerId && !db_.first(QStringLiteral("select 1 from customers where id = ?"), {*draft.customerId}))
        throw DomainError(ErrorCode::customerNotFound);
    if (draft.useCredit && !draft.customerId)
        throw DomainError(ErrorCode::customerRequired);

    // One line per item and service type, at the position of its first cart line.
    QList<PricedLine> merged;
    QHash<QPair<qint64, QString>, qsizetype> position;
    for (const LineInput &l : draft.lines) {
        if (!hasCode(serviceTypeLabels(), l.serviceType))
            throw DomainError(ErrorCode::invalidLine);
        const auto key = qMakePair(l.itemId, l.serviceType);
        const auto it = position.constFind(key);
        if (it != position.constEnd()) {
            merged[*it].qty = checkedAdd(merged[*it].qty, l.qty, ErrorCode::invalidQuantity);
        } else {
            position.insert(key, merged.size());
            merged.append({.itemId = l.itemId, .serviceType = l.serviceType, .qty = l.qty});
        }
    }

    QList<FigureLine> figureLines;
    for (PricedLine &m : merged) {
        const auto row = db_.first(QStringLiteral("select i.name as name, i.per_meter as pm, p.price as price "
                                                  "from items i join item_prices p on p.item_id = i.id "
                                                  "where i.id = ? and i.active = 1 and p.service_type = ?"),
                                   {m.itemId, m.serviceType});
        if (!row)
            throw DomainError(ErrorCode::invalidLine);
        m.itemName = row->text(u"name");
        m.serviceLabel = labelOf(serviceTypeLabels(), m.serviceType);
        m.unitPrice = row->integer(u"price");
        m.unit = row->integer(u"pm") == 1 ? QStringLiteral("m") : QString();
        const std::optional<qint64> amount = lineAmount(m.qty, m.unitPrice);
        if (!amount)
            throw DomainError(ErrorCode::invalidQuantity);
        m.amount = *amount;
        figureLines.append({m.qty, m.unitPrice});
    }
    // The same figures as the counter shows for its cart.
    const OrderFigures f =
        orderFigures(figureLines, draft.discount, draft.useCredit ? usableCredit(*draft.customerId) : 0, draft.payNow);
    // A refused discount still leaves the priced lines and the subtotal to show.
    if (f.error != ErrorCode::invalidQuantity) {
        out.lines = merged;
        out.subtotal = f.subtotal;
    }
    if (f.error)
        throw DomainError(*f.error);
    out.discount = f.discount;
    out.total = f.total;
    if (config.active())
        out.vat = splitVat(out.total);
    out.credit = f.credit;
    out.paid = f.paid;
    out.remaining = f.remaining;
}

OrderPreview Engine::preview(const OrderDraft &draft)
{
    OrderPreview p;
    try {
        priceDraft(draft, tax(), p);
    } catch (const DomainError &e) {
        p.error = e.code();
    }
    return p;
}

CreatedOrder Engine::createOrder(const OrderDraft &draft)
{
    return tx([&] {
        const TaxConfig config = tax();
        OrderPreview priced;
        priceDraft(draft, config, priced);

        const qint64 now = clock();
        const qint64 orderNo = db_.scalar(QStringLiteral("select coalesce(max(order_no), 0) + 1 as n from orders")).toLongLong();
        const QString specialJson = specialToJson(draft.special);
        db_.run(QStringLiteral("insert into orders (order_no, customer_id, subtotal, discount, total, notes, special, "
                               "scan_token, created_at) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {orderNo, draft.customerId ? QVariant(*draft.customerId) : QVariant(), priced.subtotal, priced.discount,
                 priced.total, textOrNull(draft.notes), specialJson.isNull() ? QVariant() : QVariant(specialJson),
                 token(), now});
        const qint64 orderId = db_.lastInsertId();

        if (priced.vat) {
            db_.run(QStringLiteral("update orders set invoice_kind = 'simplified', vat_rate_bp = 1500, vat_amount = ?, "
                                   "net_amount = ?, seller_vat = ?, seller_name = ?, seller_address = ?, uuid = ?, "
                                   "icv = (select coalesce(max(icv), 0) + 1 from orders where invoice_kind = 'simplified'), "
                                   "zatca_status = 'not_sent' where id = ?"),
                    {priced.vat->vat, priced.vat->net, config.vatNumber, config.sellerName, config.address.line(),
                     QUuid::createUuid().toString(QUuid::WithoutBraces), orderId});
        }

        for (const PricedLine &m : std::as_const(priced.lines))
            db_.run(QStringLiteral("insert into order_lines (order_id, item_id, item_name, service_type, unit, qty, unit_price) "
                                   "values (?, ?, ?, ?, ?, ?, ?)"),
                    {orderId, m.itemId, m.itemName, m.serviceType, m.unit, m.qty, m.unitPrice});
        writeHistory(orderId, QVariant(), OrderStatus::inProgress, HistorySource::create, now);
        if (priced.vat)
            signInvoice(orderId, draft.payNow ? paymentMeansOf(draft.payMethod) : QStringLiteral("1"));

        if (draft.useCredit)
            takeCredit(*draft.customerId, orderId, priced.credit);
        if (draft.payNow) {
            const Row order = this->order(orderId);
            const qint64 due = balanceDue(order);
            if (due > 0)
                recordOrderPayment(order, due, draft.payMethod, std::nullopt);
        }
        if (priced.discount > 0)
            audit({AuditAction::discount, AuditSubject::order, orderId, orderSubject(orderNo),
                   QStringLiteral("المجموع ") + money(priced.subtotal),
                   QStringLiteral("خصم ") + money(priced.discount) + QStringLiteral(" (")
                       + discountPercentText(priced.discount, priced.subtotal) + QStringLiteral(")")});
        return CreatedOrder{orderId};
    });
}
