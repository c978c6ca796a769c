// The home page's day summary and alert counts, the outbox list and the tax report.

#include "domain/outbox.h"
#include "domain/repository.h"

#include "vocabulary/vocabulary.h"

#include <QDateTime>

#include <limits>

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
    return taxReportOf(db_, from, to);
}

std::optional<ShiftSummary> Repository::openShift()
{
    const auto r = db_.first(QStringLiteral("select id, opened_at, opening_float from shifts where closed_at is null"));
    if (!r)
        return std::nullopt;
    return ShiftSummary{r->integer(u"id"), r->integer(u"opened_at"), std::nullopt, r->integer(u"opening_float")};
}

std::optional<ShiftReport> Repository::shiftReport(qint64 shiftNo)
{
    const auto r = db_.first(QStringLiteral("select closed_at, report from shifts where id = ?"), {shiftNo});
    if (!r)
        return std::nullopt;
    if (r->isNull(u"closed_at"))
        return engine_.openShiftReport();
    return shiftReportFromJson(r->text(u"report").toUtf8());
}

QList<ShiftSummary> Repository::closedShifts()
{
    // The takings and the difference come from the stored report, as printed.
    QList<ShiftSummary> out;
    for (const Row &r : db_.query(QStringLiteral("select id, opened_at, closed_at, opening_float, report from shifts "
                                                 "where closed_at is not null order by id desc limit 200"))) {
        ShiftSummary s{r.integer(u"id"), r.integer(u"opened_at"), r.optInteger(u"closed_at"), r.integer(u"opening_float")};
        if (const auto report = shiftReportFromJson(r.text(u"report").toUtf8())) {
            s.takings = report->figures.takings();
            s.difference = report->difference();
        }
        out << s;
    }
    return out;
}

QList<AuditRow> Repository::auditTrail(const AuditFilter &filter)
{
    // Newest first along the primary key; the action and the dates narrow it.
    QList<AuditRow> out;
    for (const Row &r : db_.query(QStringLiteral("select * from audit_log where (?1 = '' or action = ?1) and at >= ?2 "
                                                 "and at < ?3 order by id desc limit 500"),
                                  {filter.action, filter.from.value_or(std::numeric_limits<qint64>::min()),
                                   filter.to.value_or(std::numeric_limits<qint64>::max())}))
        out << AuditRow{r.integer(u"id"), r.integer(u"at"),
                        AuditEntry{r.text(u"action"), r.text(u"subject_kind"), r.optInteger(u"subject_id"),
                                   r.text(u"subject_text"), r.text(u"before"), r.text(u"after")}};
    return out;
}
