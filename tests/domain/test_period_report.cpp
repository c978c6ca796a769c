// The owner's report of a period from the books, by figures worked out by hand:
// a day with a delivery that left a debt and its settlement, a cancelled tax
// invoice with its credit note, an order created before midnight and delivered
// after it; the bars of a day and of days, and the customers who have not come back.
#include "domain/period_report.h"
#include "support/shop.h"

#include <QDateTime>
#include <QTest>

namespace {
constexpr qint64 kHour = 3600000;
} // namespace

class TestPeriodReport : public QObject {
    Q_OBJECT

    std::unique_ptr<Shop> s;
    qint64 day = 0; // the day's local start
    qint64 sara = 0, nora = 0;
    qint64 beforeMidnight = 0;

    qint64 thobes(std::optional<qint64> customer, qint64 qty, bool payNow, const QString &method = "cash")
    {
        return s->engine
            .createOrder({.customerId = customer,
                          .lines = {{s->itemId(QStringLiteral("ثوب")), QStringLiteral("wash_iron"), qty}},
                          .payNow = payNow,
                          .payMethod = method})
            .orderId;
    }
    void ready(qint64 id) { s->engine.scanOrder(s->orderRow(id).text(u"scan_token")); }
    PeriodReport report(qint64 from, qint64 to)
    {
        return periodReport(s->db(), from, to, {"cash", "card", "transfer", "other"}, s->engine.taxInvoicing());
    }

private Q_SLOTS:
    void init()
    {
        s = std::make_unique<Shop>();
        day = QDateTime::fromMSecsSinceEpoch(s->now).date().startOfDay().toMSecsSinceEpoch();
        sara = s->addCustomer(QStringLiteral("سارة"), QStringLiteral("555000222"));
        nora = s->addCustomer(QStringLiteral("نورة"), QStringLiteral("555000111"));

        s->now = day - 14 * kHour; // the day before, 10:00: Sara's first order
        thobes(sara, 2, true);

        s->now = day + 9 * kHour;
        const qint64 owed = thobes(sara, 3, false); // 1200
        ready(owed);
        s->now = day + 9 * kHour + 600000;
        QCOMPARE(s->engine.confirmDelivery(owed, {.payAmount = 200}), 1000);
        s->now = day + 10 * kHour;
        thobes(nora, 5, true, QStringLiteral("card")); // 2000, Nora's first order
        s->now = day + 10 * kHour + 60000;
        s->engine.settleDebt(sara, 400, QStringLiteral("transfer"), std::nullopt);

        s->enableTax();
        s->now = day + 11 * kHour;
        const qint64 taxed = thobes(std::nullopt, 1, true); // 400, a tax invoice
        s->now = day + 11 * kHour + 300000;
        s->engine.cancelOrder(taxed); // its credit note, 400 paid back in cash

        s->now = beforeMidnight = day + 23 * kHour + 1800000;
        const qint64 late = thobes(nora, 1, true); // 400, handed over after midnight
        ready(late);
        s->now = day + 24 * kHour + 1800000;
        s->engine.confirmDelivery(late, {});
    }

    void aDayByHand()
    {
        const PeriodReport r = report(day, day + 24 * kHour);
        QCOMPARE(r.sales, (CountAndTotal{3, 1200 + 2000 + 400}));
        QCOMPARE(r.averageOrder(), 1200);
        QCOMPARE(r.figures.created, (CountAndTotal{4, 4000}));
        QCOMPARE(r.figures.cancelled, (CountAndTotal{1, 400}));
        QCOMPARE(r.figures.delivered, (CountAndTotal{1, 1200})); // the late order is the next day's
        QCOMPARE(r.figures.methods, (QList<MethodTakings>{{"cash", 200 + 400 + 400, 0, 0, 400},
                                                          {"card", 2000, 0, 0, 0},
                                                          {"transfer", 0, 400, 0, 0},
                                                          {"other", 0, 0, 0, 0}}));
        QCOMPARE(r.debtsAdded, 1000);
        QCOMPARE(r.debtsSettled, 400);
        QCOMPARE(r.newCustomers, 1);       // Nora
        QCOMPARE(r.returningCustomers, 1); // Sara, first seen the day before
        QVERIFY(r.figures.vat);
        QCOMPARE(r.figures.vat->invoiceCount, 2); // the cancelled one and the late one
        QCOMPARE(r.figures.vat->gross, 800);
        QCOMPARE(r.figures.vat->noteCount, 1);
        QCOMPARE(r.figures.vat->noteGross, 400);
        QCOMPARE(r.byService, (QList<SalesShare>{{"wash_iron", 3600, 3}}));
        QCOMPARE(r.topItems, (QList<SalesShare>{{"ثوب", 3600, 3}}));

        // A bar an hour, the day before on the same hours.
        QCOMPARE(r.series.size(), 24);
        QCOMPARE(r.series.at(9), (SalesPoint{day + 9 * kHour, 1, 1200}));
        QCOMPARE(r.series.at(10), (SalesPoint{day + 10 * kHour, 1, 2000}));
        QCOMPARE(r.series.at(11), (SalesPoint{day + 11 * kHour, 0, 0})); // cancelled
        QCOMPARE(r.series.at(23), (SalesPoint{day + 23 * kHour, 1, 400}));
        qint64 total = 0;
        for (const SalesPoint &p : r.series)
            total += p.sales;
        QCOMPARE(total, r.sales.total);
        QCOMPARE(r.previousSeries.at(10), (SalesPoint{day - 14 * kHour, 1, 800}));
    }

    void theNextDayHasTheLateDelivery()
    {
        const PeriodReport r = report(day + 24 * kHour, day + 48 * kHour);
        QCOMPARE(r.sales, (CountAndTotal{0, 0}));
        QCOMPARE(r.averageOrder(), 0);
        QCOMPARE(r.figures.delivered, (CountAndTotal{1, 400}));
        QCOMPARE(r.debtsAdded, 0); // paid when made
        QCOMPARE(r.newCustomers + r.returningCustomers, 0);
        QVERIFY(r.byService.isEmpty());
    }

    void anOrderCountsOnceForEachShare()
    {
        // One order with the thobe washed and ironed and two ironed only, another
        // with one ironed only.
        const qint64 thobe = s->itemId(QStringLiteral("ثوب"));
        s->now = day + 50 * kHour;
        s->engine.createOrder({.customerId = sara, .lines = {{thobe, "wash_iron", 1}, {thobe, "iron_only", 2}}, .payNow = true});
        s->engine.createOrder({.customerId = nora, .lines = {{thobe, "iron_only", 1}}, .payNow = true});
        const PeriodReport r = report(day + 48 * kHour, day + 72 * kHour);
        QCOMPARE(r.byService, (QList<SalesShare>{{"iron_only", 600, 2}, {"wash_iron", 400, 1}}));
        QCOMPARE(r.topItems, (QList<SalesShare>{{"ثوب", 1000, 2}}));
    }

    // Past two thousand customers in a period their first orders are read in one
    // pass instead of one look-up each: the same answer, every customer once.
    void manyCustomersAtOnce()
    {
        const qint64 thobe = s->itemId(QStringLiteral("ثوب"));
        const int returning = 1000, fresh = 1100;
        QList<qint64> ids;
        s->db().exec(QStringLiteral("begin"));
        for (int i = 0; i < returning + fresh; ++i)
            ids << s->addCustomer(QStringLiteral("عميل %1").arg(i), QStringLiteral("56%1").arg(i, 7, 10, QLatin1Char('0')));
        s->db().exec(QStringLiteral("commit"));
        s->now = day + 60 * kHour;
        for (int i = 0; i < returning; ++i)
            s->engine.createOrder({.customerId = ids.at(i), .lines = {{thobe, "wash_iron", 1}}});
        s->now = day + 80 * kHour;
        for (const qint64 id : std::as_const(ids))
            s->engine.createOrder({.customerId = id, .lines = {{thobe, "wash_iron", 1}}});
        const PeriodReport r = report(day + 72 * kHour, day + 96 * kHour);
        QCOMPARE(r.newCustomers, fresh);
        QCOMPARE(r.returningCustomers, returning);
    }

    void daysAsBarsAndCustomersGone()
    {
        const PeriodReport r = report(day - 24 * kHour, day + 24 * kHour);
        QCOMPARE(r.series, (QList<SalesPoint>{{day - 24 * kHour, 1, 800}, {day, 3, 3600}}));
        QCOMPARE(r.previousSeries.size(), 2);
        QCOMPARE(r.newCustomers, 2); // both first came within these two days
        QCOMPARE(seriesStarts(day, day + 3 * 24 * kHour), (QList<qint64>{day, day + 24 * kHour, day + 48 * kHour}));
        // 62 days are 62 bars; more are a bar a month, the first from the period's start.
        const QDate mid(2026, 1, 15);
        const auto at = [](QDate d) { return d.startOfDay().toMSecsSinceEpoch(); };
        QCOMPARE(seriesStarts(at(mid), at(mid.addDays(62))).size(), 62);
        QCOMPARE(seriesStarts(at(mid), at(QDate(2026, 4, 10))),
                 (QList<qint64>{at(mid), at(QDate(2026, 2, 1)), at(QDate(2026, 3, 1)), at(QDate(2026, 4, 1))}));

        QCOMPARE(lapsedCustomers(s->db(), day + 24 * kHour),
                 (QList<LapsedCustomer>{{nora, "نورة", "555000111", beforeMidnight},
                                        {sara, "سارة", "555000222", day + 9 * kHour}}));
        QCOMPARE(lapsedCustomers(s->db(), day + 12 * kHour),
                 (QList<LapsedCustomer>{{sara, "سارة", "555000222", day + 9 * kHour}}));
        QCOMPARE(lapsedCustomers(s->db(), day + 24 * kHour, 1).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPeriodReport)
#include "test_period_report.moc"
