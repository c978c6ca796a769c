#include "domain/period_report.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

namespace {

constexpr qint64 kHourMs = 3600000;
constexpr int kMostDayBars = 62;
// Above this many customers in a period, their first orders are read in one pass.
constexpr size_t kLookUpsAtMost = 2000;

// Adds an order created at `at` to the last bar starting at or before it.
void addToBar(QList<SalesPoint> &bars, const QList<qint64> &starts, qint64 at, qint64 total)
{
    const auto bar = std::upper_bound(starts.cbegin(), starts.cend(), at) - 1;
    if (bar < starts.cbegin())
        return;
    SalesPoint &p = bars[bar - starts.cbegin()];
    ++p.orders;
    p.sales += total;
}

// The shares, largest first (ties by key), at most `limit` (all when negative).
template <typename Share>
QList<SalesShare> largestFirst(const QHash<QByteArray, Share> &shares, int limit)
{
    QList<SalesShare> out;
    out.reserve(shares.size());
    for (auto it = shares.cbegin(); it != shares.cend(); ++it)
        out << SalesShare{QString::fromUtf8(it.key()), it->amount, it->orders};
    std::sort(out.begin(), out.end(), [](const SalesShare &a, const SalesShare &b) {
        return a.amount != b.amount ? a.amount > b.amount : a.key < b.key;
    });
    if (limit >= 0 && out.size() > limit)
        out.resize(limit);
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
    // More than two months: a bar a month (a year's 365 bars would be hairs).
    const bool months = first.addDays(kMostDayBars).startOfDay().toMSecsSinceEpoch() < to;
    for (QDate d = first; d.startOfDay().toMSecsSinceEpoch() < to;
         d = months ? QDate(d.year(), d.month(), 1).addMonths(1) : d.addDays(1))
        starts << std::max(from, d.startOfDay().toMSecsSinceEpoch());
    return starts;
}

PeriodReport periodReport(Db &db, qint64 from, qint64 to, const QStringList &enabledMethods, bool taxInvoicing)
{
    // Each table is read once over the period, along an index that holds every
    // column read where one pays for its size (schema.cpp: orders_created_figures,
    // payment_allocations_amounts; the lines by their key), and summed here.
    PeriodReport r;
    r.figures = periodFigures(db, from, to, enabledMethods, taxInvoicing);

    const QList<qint64> starts = seriesStarts(from, to);
    for (const qint64 start : starts)
        r.series << SalesPoint{start};
    // Customers with an order in the period, cancelled or not: they came.
    std::vector<qint64> customers;
    {
        Statement orders = db.prepare(QStringLiteral("select created_at, status <> 'cancelled', total, customer_id from orders "
                                                     "where created_at >= ? and created_at < ?"));
        orders.bindAll({from, to});
        while (orders.step()) {
            if (!orders.isNull(3))
                customers.push_back(orders.int64(3));
            if (!orders.int64(1))
                continue;
            const qint64 total = orders.int64(2);
            ++r.sales.count;
            r.sales.total += total;
            addToBar(r.series, starts, orders.int64(0), total);
        }
    }
    const qint64 length = to - from;
    QList<qint64> previousStarts;
    for (const qint64 start : starts) {
        previousStarts << start - length;
        r.previousSeries << SalesPoint{start - length};
    }
    {
        Statement orders = db.prepare(QStringLiteral("select created_at, total from orders "
                                                     "where created_at >= ? and created_at < ? and status <> 'cancelled'"));
        orders.bindAll({from - length, from});
        while (orders.step())
            addToBar(r.previousSeries, previousStarts, orders.int64(0), orders.int64(1));
    }

    // A customer is new when no order of theirs was created before the period.
    // Few customers: one look-up each along orders_customer_created, in the
    // index's order; many (a year's): one pass over that index, each
    // customer's first order, which costs less than thousands of look-ups.
    std::sort(customers.begin(), customers.end());
    customers.erase(std::unique(customers.begin(), customers.end()), customers.end());
    if (customers.size() > kLookUpsAtMost) {
        Statement first = db.prepare(QStringLiteral("select customer_id, min(created_at) from orders "
                                                    "where customer_id is not null group by customer_id"));
        auto next = customers.cbegin();
        while (first.step() && next != customers.cend()) {
            const qint64 customer = first.int64(0);
            while (next != customers.cend() && *next < customer)
                ++next;
            if (next != customers.cend() && *next == customer)
                (first.int64(1) < from ? r.returningCustomers : r.newCustomers) += 1;
        }
    } else {
        Statement earlier = db.prepare(QStringLiteral("select exists (select 1 from orders where customer_id = ?1 "
                                                      "and created_at < ?2)"));
        for (const qint64 customer : customers) {
            earlier.bind(1, customer).bind(2, from);
            earlier.step();
            (earlier.int64(0) ? r.returningCustomers : r.newCustomers) += 1;
            earlier.reset();
        }
    }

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

    // Lines arrive order by order ("cross join" keeps orders the outer loop in
    // SQLite), so an order is counted once for a key when the key's last
    // counted order differs.
    struct Share {
        qint64 amount = 0;
        qint64 orders = 0;
        qint64 lastOrder = 0;
        void add(qint64 order, qint64 value)
        {
            amount += value;
            if (order != lastOrder) {
                ++orders;
                lastOrder = order;
            }
        }
    };
    QHash<QByteArray, Share> services, items;
    // Looked up by the row's own bytes; a key is copied only when first seen.
    const auto shareOf = [](QHash<QByteArray, Share> &shares, QByteArrayView key) -> Share & {
        const auto found = shares.find(QByteArray::fromRawData(key.data(), key.size()));
        return found != shares.end() ? *found : shares[key.toByteArray()];
    };
    {
        Statement lines = db.prepare(QStringLiteral(
            "select o.id, l.service_type, l.item_name, l.qty * l.unit_price from orders o cross join order_lines l "
            "on l.order_id = o.id where o.created_at >= ? and o.created_at < ? and o.status <> 'cancelled'"));
        lines.bindAll({from, to});
        while (lines.step()) {
            const qint64 order = lines.int64(0), value = lines.int64(3);
            shareOf(services, lines.utf8(1)).add(order, value);
            shareOf(items, lines.utf8(2)).add(order, value);
        }
    }
    r.byService = largestFirst(services, -1);
    r.topItems = largestFirst(items, 10);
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
