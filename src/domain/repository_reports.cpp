// The home page's day summary and alert counts, the outbox list and the tax report.

#include "domain/outbox.h"
#include "domain/repository.h"

#include "vocabulary/vocabulary.h"

#include <QDateTime>

DaySummary Repository::today()
{
    const qint64 now = engine_.clock();
    // startOfDay() also copes with a day that does not begin at 00:00 local time.
    const qint64 midnight = QDateTime::fromMSecsSinceEpoch(now).date().startOfDay().toMSecsSinceEpoch();

    DaySummary s;
    const Row day = *db_.first(QStringLiteral("select count(*) n, coalesce(sum(total), 0) s from orders "
                                              "where created_at >= ? and status <> 'cancelled'"),
                               {midnight});
    s.ordersToday = day.integer(u"n");
    s.salesToday = day.integer(u"s");
    // Only orders with a balance due add to it (no order is over-paid), and the
    // owing-orders index holds exactly those.
    s.debt = qMax<qint64>(0, db_.scalar(QStringLiteral("select coalesce(sum(total - paid_amount - credit_applied), 0) d "
                                                       "from orders indexed by orders_owing where status = 'delivered' "
                                                       "and total > paid_amount + credit_applied"))
                                 .toLongLong());
    s.credit = db_.scalar(QStringLiteral("select coalesce(sum(remaining), 0) from credit_lots "
                                         "where status = 'active' and expires_at > ?"),
                          {now})
                   .toLongLong();
    const QString byStatus = QStringLiteral("select count(*) from orders where status = ?");
    s.inProgress = db_.scalar(byStatus, {OrderStatus::inProgress}).toLongLong();
    s.readyCount = db_.scalar(byStatus, {OrderStatus::ready}).toLongLong();
    return s;
}

AlertCounts Repository::alertCounts(qint64 now)
{
    // Each count is read from its index (outbox_status_order, orders_status_ready); a
    // cancelled order's failed messages, nothing to retry, are taken off.
    AlertCounts counts;
    counts.failed =
        db_.scalar(QStringLiteral("select count(*) from message_outbox where status = 'failed'")).toLongLong()
        - db_.scalar(kFailedOfCancelledOrders).toLongLong();
    counts.queued =
        db_.scalar(QStringLiteral("select count(*) from message_outbox where status = 'queued'")).toLongLong();
    counts.staleReady = db_.scalar(QStringLiteral("select count(*) from orders where status = 'ready' and ready_at < ?"),
                                   {now - kStaleReadyMs})
                            .toLongLong();
    return counts;
}

QList<OutboxView> Repository::outbox()
{
    // The attachment stays in the table: the list never needs the PDF bytes.
    QList<OutboxView> out;
    for (const Row &r : db_.query(QStringLiteral("select o.order_no, m.template, m.to_phone, m.status, m.error, m.created_at, m.id, "
                                                 "coalesce(o.status = 'cancelled', 0) cancelled "
                                                 "from message_outbox m left join orders o on o.id = m.order_id "
                                                 "order by m.id desc limit 200")))
        out << OutboxView{r.optInteger(u"order_no"), r.text(u"template"), r.text(u"to_phone"),
                          r.text(u"status"),         r.optText(u"error"),  r.integer(u"created_at"),
                          r.integer(u"id"),          r.integer(u"cancelled") != 0};
    return out;
}

qint64 Repository::retryFailedMessages()
{
    // Never the messages of a cancelled order: the customer must not hear of it again.
    static const QString retry = QStringLiteral("update message_outbox set status = 'queued', attempts = 0, "
                                                "error = null, sent_at = null where status = 'failed' and not ")
                                 + kOutboxOfCancelledOrder;
    db_.run(retry);
    return db_.changes();
}

TaxReport Repository::taxReport(qint64 from, qint64 to)
{
    TaxReport t;
    const Row invoices = *db_.first(QStringLiteral("select count(*) n, coalesce(sum(total), 0) g, coalesce(sum(net_amount), 0) net, "
                                                   "coalesce(sum(vat_amount), 0) vat from orders "
                                                   "where invoice_kind = 'simplified' and created_at >= ? and created_at < ?"),
                                    {from, to});
    t.invoiceCount = invoices.integer(u"n");
    t.gross = invoices.integer(u"g");
    t.net = invoices.integer(u"net");
    t.vat = invoices.integer(u"vat");
    const Row notes = *db_.first(QStringLiteral("select count(*) n, coalesce(sum(amount), 0) g, coalesce(sum(vat_amount), 0) vat "
                                                "from credit_notes where created_at >= ? and created_at < ?"),
                                 {from, to});
    t.noteCount = notes.integer(u"n");
    t.noteGross = notes.integer(u"g");
    t.noteVat = notes.integer(u"vat");
    return t;
}
