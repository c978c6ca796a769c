// Prepaid plans, lot expiry and debt settlement.
#include "support/shop.h"
#include "support/test_support.h"

#include <QTest>

#include <limits>

namespace {
const auto code = testsupport::domainCode;

// The business code, "<database>" for a database failure, or "<none>".
QString outcome(const std::function<void()> &action)
{
    try {
        return code(action);
    } catch (const DbError &) {
        return QStringLiteral("<database>");
    }
}
} // namespace

class TestCredit : public QObject {
    Q_OBJECT

    std::unique_ptr<Shop> s;
    qint64 customer = 0;

    // A delivered order of `thobes` thobes (400 each) left unpaid, delivered at the current time.
    qint64 unpaidDelivery(qint64 thobes)
    {
        const qint64 id = s->thobeOrder(customer, thobes);
        s->engine.scanOrder(s->orderRow(id).text(u"scan_token"));
        s->engine.confirmDelivery(id, {});
        return id;
    }

private Q_SLOTS:
    void init()
    {
        s = std::make_unique<Shop>();
        customer = s->addCustomer(QStringLiteral("نورة"), QStringLiteral("555000111"));
    }

    void buyingAPlanMakesALotAPaymentAndALedgerRow()
    {
        s->addLot(customer, 700, 10); // older credit counts in the new balance
        const qint64 lot = s->engine.purchasePlan(customer, s->planId(QStringLiteral("باقة 100")), QStringLiteral("card"));
        QCOMPARE(s->db().first("select plan_name, paid_amount, credit_amount, remaining, purchased_at, expires_at, status "
                               "from credit_lots where id = ?", {lot})->values(),
                 QVariantList({"باقة 100", 10000, 12000, 12000, s->now, s->now + 90 * Shop::kDay, "active"}));
        QCOMPARE(s->db().first("select kind, method, amount, lot_id from payments")->values(),
                 QVariantList({"subscription_purchase", "card", 10000, lot}));
        QCOMPARE(s->db().first("select kind, amount, balance_after, note, order_id from credit_ledger")->values(),
                 QVariantList({"purchase", 12000, 12700, "باقة 100", QVariant()}));

        // Usable until the last millisecond before expiry, not at it.
        const qint64 bought = s->now;
        s->now = bought + 90 * Shop::kDay - 1;
        QCOMPARE(s->engine.usableCredit(customer), 12000);
        s->now = bought + 90 * Shop::kDay;
        QCOMPARE(s->engine.usableCredit(customer), 0);
    }

    void expiredLotsAreWrittenOffBeforeThePurchase()
    {
        const qint64 old = s->addLot(customer, 3000, 1);
        s->now += 2 * Shop::kDay;
        s->engine.purchasePlan(customer, s->planId(QStringLiteral("باقة 200")), QStringLiteral("cash"));
        const QList<Row> ledger = s->db().query("select lot_id, kind, amount, balance_after, note from credit_ledger order by id");
        QCOMPARE(ledger.size(), 2);
        QCOMPARE(ledger[0].values(), QVariantList({old, "expire", -3000, 0, "expired"}));
        QCOMPARE(ledger[1].at(1).toString(), QStringLiteral("purchase"));
        QCOMPARE(ledger[1].at(3).toLongLong(), 25000); // leaves the expired lot out
        QCOMPARE(s->db().first("select status, remaining from credit_lots where id = ?", {old})->values(),
                 QVariantList({"expired", 0}));
        // Expiring again writes nothing more; an empty lot expires without a ledger row.
        s->addLot(customer, 1, 1);
        s->db().run("update credit_lots set remaining = 0 where remaining = 1");
        s->now += 2 * Shop::kDay;
        s->engine.tx([&] { s->engine.expireLots(); });
        QCOMPARE(s->count("credit_ledger"), 2);
        QCOMPARE(s->count("credit_lots", "status = 'expired'"), 2);
    }

    void purchaseRefusals()
    {
        const qint64 plan = s->planId(QStringLiteral("باقة 100"));
        s->db().run("update plans set active = 0 where id = ?", {plan});
        QCOMPARE(code([&] { s->engine.purchasePlan(customer, plan, "cash"); }), QStringLiteral("plan_not_found"));
        QCOMPARE(code([&] { s->engine.purchasePlan(customer, 999, "cash"); }), QStringLiteral("plan_not_found"));
        QCOMPARE(code([&] { s->engine.purchasePlan(999, s->planId(QStringLiteral("باقة 200")), "cash"); }),
                 QStringLiteral("not_found"));
        QCOMPARE(s->count("credit_lots") + s->count("payments") + s->count("credit_ledger"), 0);
    }

    void purchasesThatOverflowAreRefused_data()
    {
        // "باقة 100" grants 12000 of credit for 90 days; the existing lot holds `lot`.
        QTest::addColumn<qint64>("lot");
        QTest::addColumn<bool>("lotSpent");
        QTest::addColumn<qint64>("validityDays");
        QTest::addColumn<QString>("expected");
        const qint64 max = std::numeric_limits<qint64>::max();
        QTest::newRow("credit on top of a full lot") << max - 11999 << false << qint64(90) << "invalid_amount";
        // A cancellation can fill the spent lot up again.
        QTest::newRow("credit on top of a spent lot") << max - 11999 << true << qint64(90) << "invalid_amount";
        QTest::newRow("validity beyond any date") << qint64(0) << false << max / Shop::kDay + 1 << "invalid_plan";
        const qint64 shopNow = Shop().now;
        QTest::newRow("expiry past the last instant")
            << qint64(0) << false << (max - shopNow) / Shop::kDay + 1 << "invalid_plan";
        QTest::newRow("credit that just fits") << max - 12000 << true << qint64(90) << "<none>";
    }

    void purchasesThatOverflowAreRefused()
    {
        QFETCH(qint64, lot);
        QFETCH(bool, lotSpent);
        QFETCH(qint64, validityDays);
        QFETCH(QString, expected);
        const qint64 plan = s->planId(QStringLiteral("باقة 100"));
        s->db().run("update plans set validity_days = ? where id = ?", {validityDays, plan});
        if (lot > 0) {
            const qint64 id = s->addLot(customer, lot, 30);
            if (lotSpent)
                s->db().run("update credit_lots set remaining = 0 where id = ?", {id});
        }
        const qint64 lots = s->count("credit_lots"), payments = s->count("payments"), ledger = s->count("credit_ledger");
        QCOMPARE(outcome([&] { s->engine.purchasePlan(customer, plan, "cash"); }), expected);
        const qint64 added = expected == QLatin1String("<none>") ? 1 : 0;
        QCOMPARE(s->count("credit_lots"), lots + added);
        QCOMPARE(s->count("payments"), payments + added);
        QCOMPARE(s->count("credit_ledger"), ledger + added);
    }

    void settlementsPayTheOldestDeliveryFirst()
    {
        const qint64 first = unpaidDelivery(25);  // 10000
        s->now += 1000;
        const qint64 second = unpaidDelivery(20); // 8000
        s->thobeOrder(customer, 3);               // not delivered: never a debt
        QCOMPARE(s->engine.debtOf(customer), 18000);

        const qint64 left = s->engine.settleDebt(customer, 15000, QStringLiteral("transfer"), QStringLiteral("تحويل بنكي"));
        QCOMPARE(left, 3000);
        QCOMPARE(s->engine.debtOf(customer), 3000);
        QCOMPARE(s->orderRow(first).integer(u"paid_amount"), 10000);
        QCOMPARE(s->orderRow(second).integer(u"paid_amount"), 5000);
        const QList<Row> parts = s->db().query("select order_id, amount from payment_allocations order by order_id");
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].values(), QVariantList({first, 10000}));
        QCOMPARE(parts[1].values(), QVariantList({second, 5000}));
        QCOMPARE(s->db().first("select kind, method, amount, note from payments where kind = 'debt_settlement'")->values(),
                 QVariantList({"debt_settlement", "transfer", 15000, "تحويل بنكي"}));

        QCOMPARE(code([&] { s->engine.settleDebt(customer, 0, "cash", std::nullopt); }), QStringLiteral("invalid_amount"));
        QCOMPARE(code([&] { s->engine.settleDebt(customer, 3001, "cash", std::nullopt); }), QStringLiteral("over_debt"));
        QCOMPARE(code([&] { s->engine.settleDebt(999, 1, "cash", std::nullopt); }), QStringLiteral("not_found"));
        QCOMPARE(s->engine.settleDebt(customer, 3000, "cash", std::nullopt), 0);
        QCOMPARE(s->count("payments", "kind = 'debt_settlement'"), 2);
    }
};

QTEST_GUILESS_MAIN(TestCredit)
#include "test_credit.moc"
