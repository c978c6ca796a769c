/*
 * Gathers the figures of a half-open time range from the books. periodFigures runs count-and-sum
 * queries on orders, adds up payments by method in memory, then reads the credit used, the VAT
 * through taxReportOf, and the audit count. The methods of PeriodFigures work on the list already
 * filled in and read nothing from the database. The queries run one after another with no
 * transaction opened here, so a caller that needs them all from one state of the books has to hold
 * one.
 */
#include "domain/period_figures.h"

#include "vocabulary/vocabulary.h"

MethodTakings PeriodFigures::of(const QString &method) const
{
    for (const MethodTakings &m : methods)
        if (m.method == method)
            return m;
    // A method not in the list comes back under its own code with zero amounts, so callers need no
    // check for absence.
    return MethodTakings{method};
}

qint64 PeriodFigures::takings() const
{
    qint64 sum = 0;
    for (const MethodTakings &m : methods)
        sum += m.takings();
    return sum;
}

// takings() leaves refunds out, so the two sums stay apart and neither is a net figure.
qint64 PeriodFigures::refunds() const
{
    qint64 sum = 0;
    for (const MethodTakings &m : methods)
        sum += m.refunds;
    return sum;
}

TaxReport taxReportOf(Db &db, qint64 from, qint64 to)
{
    // Along the creation time (orders_created_figures), not the invoice kind: the "+"
    // keeps the planner off orders_kind_icv, which would visit every tax invoice
    // the shop ever issued for a day's figures.
    TaxReport t;
    // An aggregate without "group by" gives one row even when no order matches, which is why the
    // result is dereferenced unchecked; coalesce turns the null sum of no rows into 0.
    const Row invoices = *db.first(QStringLiteral("select count(*) n, coalesce(sum(total), 0) g, coalesce(sum(net_amount), 0) net, "
                                                  "coalesce(sum(vat_amount), 0) vat from orders "
                                                  "where +invoice_kind = 'simplified' and created_at >= ? and created_at < ?"),
                                   {from, to});
    t.invoiceCount = invoices.integer(u"n");
    t.gross = invoices.integer(u"g");
    t.net = invoices.integer(u"net");
    t.vat = invoices.integer(u"vat");
    // A note counts in the period of its own creation, even when its invoice is from an earlier
    // one. Its sums stand beside the invoice sums and are not subtracted from them.
    const Row notes = *db.first(QStringLiteral("select count(*) n, coalesce(sum(amount), 0) g, coalesce(sum(vat_amount), 0) vat "
                                               "from credit_notes where created_at >= ? and created_at < ?"),
                                {from, to});
    t.noteCount = notes.integer(u"n");
    t.noteGross = notes.integer(u"g");
    t.noteVat = notes.integer(u"vat");
    return t;
}

namespace {

CountAndTotal countAndTotal(Db &db, const QString &sql, qint64 from, qint64 to)
{
    // The columns are read by position, so the SQL must select the count first and the total
    // second, and take the two bounds in the order from, to.
    const Row r = *db.first(sql, {from, to});
    return CountAndTotal{r.at(0).toLongLong(), r.at(1).toLongLong()};
}

} // namespace

PeriodFigures periodFigures(Db &db, qint64 from, qint64 to, const QStringList &enabledMethods, bool taxInvoicing)
{
    PeriodFigures f;
    f.from = from;
    f.to = to;
    // Each range is read along its own index: orders_created_figures,
    // orders_delivered_at, orders_cancelled_at, payments_created_figures,
    // ledger_created, audit_at.
    f.created = countAndTotal(db, QStringLiteral("select count(*), coalesce(sum(total), 0) from orders "
                                                 "where created_at >= ? and created_at < ?"),
                              from, to);
    // One order can count in several of these figures: created and delivered within the same
    // range, it is in both.
    f.delivered = countAndTotal(db, QStringLiteral("select count(*), coalesce(sum(total), 0) from orders "
                                                   "where delivered_at >= ? and delivered_at < ?"),
                                from, to);
    f.cancelled = countAndTotal(db, QStringLiteral("select count(*), coalesce(sum(total), 0) from orders "
                                                   "where cancelled_at >= ? and cancelled_at < ?"),
                                from, to);

    // Summed here rather than by "group by": SQLite sorts the rows of a year into
    // groups at several times the cost of reading them.
    QMap<QString, MethodTakings> byMethod;
    Statement payments = db.prepare(QStringLiteral("select method, kind, amount from payments "
                                                   "where created_at >= ? and created_at < ?"));
    payments.bindAll({from, to});
    while (payments.step()) {
        // The first payment of a method adds a zeroed entry, which the amounts below then build
        // up.
        MethodTakings &m = byMethod[payments.text(0)];
        const QString kind = payments.text(1);
        const qint64 amount = payments.int64(2);
        if (kind == QLatin1String("order_payment"))
            m.orderPayments += amount;
        else if (kind == QLatin1String("debt_settlement"))
            m.debtSettlements += amount;
        else if (kind == QLatin1String("subscription_purchase"))
            m.planSales += amount;
        else if (kind == QLatin1String("refund"))
            m.refunds += amount;
    }
    // Walking the labels gives the methods' own order, where the map would give them sorted by
    // code. A method without payments is listed only when it is enabled.
    for (const CodeLabel &method : payMethodLabels()) {
        const auto found = byMethod.constFind(method.code);
        if (found == byMethod.constEnd() && !enabledMethods.contains(method.code))
            continue;
        MethodTakings m = found == byMethod.constEnd() ? MethodTakings{} : *found;
        // Entries in the map were only keyed by the code and their method field is still empty, so
        // it is filled in here.
        m.method = method.code;
        f.methods << m;
    }

    // Negated because deductions lower the ledger and refunds raise it: -500 and +200 sum to -300,
    // shown as 300 used. A period whose refunds outweigh its deductions gives a negative figure.
    f.creditUsed = -db.scalar(QStringLiteral("select coalesce(sum(amount), 0) from credit_ledger "
                                             "where created_at >= ? and created_at < ? and kind in ('deduct', 'refund')"),
                              {from, to})
                        .toLongLong();
    // Otherwise vat stays without a value, which differs from a report of zeros.
    if (taxInvoicing)
        f.vat = taxReportOf(db, from, to);
    f.sensitiveActions =
        db.scalar(QStringLiteral("select count(*) from audit_log where at >= ? and at < ?"), {from, to}).toLongLong();
    return f;
}
