// Order creation and the payment and history steps shared with the lifecycle.

#include "domain/engine.h"

#include "vocabulary/vocabulary.h"

#include <QHash>
#include <QRandomGenerator>
#include <QUuid>

namespace {

struct MergedLine {
    qint64 itemId;
    QString serviceType;
    qint64 qty;
    QString name;
    qint64 price = 0;
    QString unit;
};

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

CreatedOrder Engine::createOrder(std::optional<qint64> customerId, qint64 discount, const QList<LineInput> &lines,
                                 const QString &notes, const QString &payMethod, bool payNow,
                                 const SpecialOptions &special, bool useCredit)
{
    return tx([&] {
        if (!validSpecial(special))
            throw DomainError(QStringLiteral("invalid_special"));
        if (lines.isEmpty())
            throw DomainError(QStringLiteral("empty_order"));
        for (const LineInput &l : lines)
            if (l.qty < 1)
                throw DomainError(QStringLiteral("invalid_quantity"));
        if (customerId && !db_.first(QStringLiteral("select 1 from customers where id = ?"), {*customerId}))
            throw DomainError(QStringLiteral("customer_not_found"));
        if (useCredit && !customerId)
            throw DomainError(QStringLiteral("customer_required"));

        // One line per item and service type, at the position of its first cart line.
        QList<MergedLine> merged;
        QHash<QPair<qint64, QString>, qsizetype> position;
        for (const LineInput &l : lines) {
            if (!hasCode(serviceTypeLabels(), l.serviceType))
                throw DomainError(QStringLiteral("invalid_line"));
            const auto key = qMakePair(l.itemId, l.serviceType);
            const auto it = position.constFind(key);
            if (it != position.constEnd()) {
                merged[*it].qty = checkedAdd(merged[*it].qty, l.qty, "invalid_quantity");
            } else {
                position.insert(key, merged.size());
                merged.append({l.itemId, l.serviceType, l.qty, {}, 0, {}});
            }
        }

        qint64 subtotal = 0;
        for (MergedLine &m : merged) {
            const auto row = db_.first(QStringLiteral("select i.name as name, i.per_meter as pm, p.price as price "
                                                      "from items i join item_prices p on p.item_id = i.id "
                                                      "where i.id = ? and i.active = 1 and p.service_type = ?"),
                                       {m.itemId, m.serviceType});
            if (!row)
                throw DomainError(QStringLiteral("invalid_line"));
            m.name = row->text(u"name");
            m.price = row->integer(u"price");
            m.unit = row->integer(u"pm") == 1 ? QStringLiteral("m") : QString();
            subtotal = checkedAdd(subtotal, checkedMul(m.qty, m.price, "invalid_quantity"), "invalid_quantity");
        }
        if (discount < 0 || discount > subtotal)
            throw DomainError(QStringLiteral("invalid_discount"));

        const qint64 now = clock();
        const qint64 orderNo = db_.scalar(QStringLiteral("select coalesce(max(order_no), 0) + 1 as n from orders")).toLongLong();
        const qint64 total = subtotal - discount;
        const QString specialJson = specialToJson(special);
        db_.run(QStringLiteral("insert into orders (order_no, customer_id, subtotal, discount, total, notes, special, "
                               "scan_token, created_at) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {orderNo, customerId ? QVariant(*customerId) : QVariant(), subtotal, discount, total, textOrNull(notes),
                 specialJson.isNull() ? QVariant() : QVariant(specialJson), token(), now});
        const qint64 orderId = db_.lastInsertId();

        const TaxConfig config = tax();
        if (config.active()) {
            const VatSplit split = splitVat(total);
            db_.run(QStringLiteral("update orders set invoice_kind = 'simplified', vat_rate_bp = 1500, vat_amount = ?, "
                                   "net_amount = ?, seller_vat = ?, seller_name = ?, seller_address = ?, uuid = ?, "
                                   "icv = (select coalesce(max(icv), 0) + 1 from orders where invoice_kind = 'simplified'), "
                                   "zatca_status = 'not_sent' where id = ?"),
                    {split.vat, split.net, config.vatNumber, config.sellerName, config.address.line(),
                     QUuid::createUuid().toString(QUuid::WithoutBraces), orderId});
        }

        for (const MergedLine &m : merged)
            db_.run(QStringLiteral("insert into order_lines (order_id, item_id, item_name, service_type, unit, qty, unit_price) "
                                   "values (?, ?, ?, ?, ?, ?, ?)"),
                    {orderId, m.itemId, m.name, m.serviceType, m.unit, m.qty, m.price});
        writeHistory(orderId, QVariant(), QStringLiteral("in_progress"), QStringLiteral("create"), now);

        if (useCredit) {
            const qint64 available = usableCredit(*customerId);
            takeCredit(*customerId, orderId, std::min(available, total));
        }
        if (payNow) {
            const Row order = this->order(orderId);
            const qint64 due = balanceDue(order);
            if (due > 0)
                recordOrderPayment(order, due, payMethod, std::nullopt);
        }
        return CreatedOrder{orderId};
    });
}
