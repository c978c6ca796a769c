#include "domain/period_report.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr qint64 kHourMs = 3600000;

// Orders created in [from, to) and not cancelled, counted into the bars that
// start at `starts` (the last bar runs to `to`).
QList<SalesPoint> salesOn(Db &db, const QList<qint64> &starts, qint64 from, qint64 to)
{
    QList<SalesPoint> points;
    for (const qint64 start : starts)
        points << SalesPoint{start};
    if (points.isEmpty())
        return points;
    Statement rows = db.prepare(QStringLiteral("select created_at, total from orders where created_at >= ? and created_at < ? "
                                               "and status <> 'cancelled'"));
    rows.bindAll({from, to});
    while (rows.step()) {
        const qint64 at = rows.int64(0);
        // The last bar starting at or before the order.
        const auto bar = std::upper_bound(starts.cbegin(), starts.cend(), at) - 1;
        if (bar < starts.cbegin())
            continue;
        SalesPoint &p = points[bar - starts.cbegin()];
        ++p.orders;
        p.sales += rows.int64(1);
    }
    return points;
}

QList<SalesShare> shares(Db &db, const QString &sql, qint64 from, qint64 to)
{
    QList<SalesShare> out;
    for (const Row &r : db.query(sql, {from, to}))
        out << SalesShare{r.at(0).toString(), r.at(1).toLongLong(), r.at(2).toLongLong()};
    return out;
}

} // namespace

QList<qint64> seriesStarts(qint64 from, qint64 to)
{
    QList<qint64> starts;
    const QDate first = QDateTime::fromMSecsSinceEpoch(from).date();
    if (first.addDays(1).startOfDay().toMSecsSinceEpoch() >= to) {
        for (qint64 at = from; at < to; at += kHourMs)
            starts << at;
        return starts;
    }
    for (QDate d = first; d.startOfDay().toMSecsSinceEpoch() < to; d = d.addDays(1))
        starts << std::max(from, d.startOfDay().toMSecsSinceEpoch());
    return starts;
}

PeriodReport periodReport(Db &db, qint64 from, qint64 to, const QStringList &enabledMethods, bool taxInvoicing)
{
    PeriodReport r;
    r.figures = periodFigures(db, from, to, enabledMethods, taxInvoicing);
    const Row sales = *db.first(QStringLiteral("select count(*), coalesce(sum(total), 0) from orders "
                                               "where created_at >= ? and created_at < ? and status <> 'cancelled'"),
                                {from, to});
    r.sales = CountAndTotal{sales.at(0).toLongLong(), sales.at(1).toLongLong()};

    // A delivery's debt is what it left owing at the time: settlements paid
    // later do not take it back from the period it was made in.
    r.debtsAdded = db.scalar(QStringLiteral(
                                 "select coalesce(sum(max(0, o.total - o.credit_applied - coalesce((select sum(a.amount) "
                                 "from payment_allocations a join payments p on p.id = a.payment_id "
                                 "where a.order_id = o.id and p.kind = 'order_payment'), 0))), 0) "
                                 "from orders o where o.delivered_at >= ? and o.delivered_at < ?"),
                             {from, to})
                       .toLongLong();
    for (const MethodTakings &m : std::as_const(r.figures.methods))
        r.debtsSettled += m.debtSettlements;

    const Row customers = *db.first(
        QStringLiteral("select coalesce(sum(first >= ?1), 0), coalesce(sum(first < ?1), 0) from (select (select min(f.created_at) "
                       "from orders f where f.customer_id = o.customer_id) first from orders o where o.created_at >= ?1 "
                       "and o.created_at < ?2 and o.customer_id is not null group by o.customer_id)"),
        {from, to});
    r.newCustomers = customers.at(0).toLongLong();
    r.returningCustomers = customers.at(1).toLongLong();

    r.series = salesOn(db, seriesStarts(from, to), from, to);
    const qint64 length = to - from;
    QList<qint64> previousStarts;
    for (const SalesPoint &p : std::as_const(r.series))
        previousStarts << p.start - length;
    r.previousSeries = salesOn(db, previousStarts, from - length, from);

    static const QString byService = QStringLiteral(
        "select l.service_type, sum(l.qty * l.unit_price) amount, count(distinct o.id) from orders o "
        "join order_lines l on l.order_id = o.id where o.created_at >= ? and o.created_at < ? and o.status <> 'cancelled' "
        "group by l.service_type order by amount desc, l.service_type");
    static const QString topItems = QStringLiteral(
        "select l.item_name, sum(l.qty * l.unit_price) amount, count(distinct o.id) from orders o "
        "join order_lines l on l.order_id = o.id where o.created_at >= ? and o.created_at < ? and o.status <> 'cancelled' "
        "group by l.item_name order by amount desc, l.item_name limit 10");
    r.byService = shares(db, byService, from, to);
    r.topItems = shares(db, topItems, from, to);
    return r;
}

QList<LapsedCustomer> lapsedCustomers(Db &db, qint64 before, int limit)
{
    QList<LapsedCustomer> out;
    for (const Row &r : db.query(QStringLiteral("select c.id, c.name, c.phone, max(o.created_at) last from customers c "
                                                "join orders o on o.customer_id = c.id group by c.id having last < ? "
                                                "order by last desc, c.id limit ?"),
                                 {before, limit}))
        out << LapsedCustomer{r.integer(u"id"), r.text(u"name"), r.text(u"phone"), r.integer(u"last")};
    return out;
}
