// The counter's backend and the invoice actions, without a window: the cart and
// its totals, what the screen offers, the order it creates (read back from the
// database), and printing and sending an invoice.

#include "support/app_fixture.h"
#include "support/shop.h"
#include "domain/engine.h"
#include "domain/repository.h"
#include "counter/invoice_actions.h"
#include "orders/invoice_card.h"
#include "counter/invoice_printer.h"
#include "counter/new_order_screen.h"
#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <limits>
#include <utility>

namespace {

// Builds the customer map that the tests hand to NewOrderScreen::pickCustomer. The values are
// taken at the moment of the call, so a record built before a purchase still carries the older
// credit; the tests therefore build it after the credit is in place.
QVariantMap record(const CustomerView &c)
{
    return {{QStringLiteral("id"), c.id},       {QStringLiteral("name"), c.name},
            {QStringLiteral("phone"), c.phone}, {QStringLiteral("whatsappOptIn"), c.whatsappOptIn},
            {QStringLiteral("credit"), c.credit}, {QStringLiteral("debt"), c.debt}};
}

// Waits for an invoice action while the event loop keeps running, so work that the future needs on
// this thread can still finish.
QString waitFor(QFuture<QString> future)
{
    // After ten seconds the marker is returned instead of calling result(), which would block the
    // thread on an unfinished future. No expected text equals the marker, so the comparison at the
    // caller fails rather than the run hanging.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return QStringLiteral("<unfinished>");
    return future.result();
}

} // namespace

// A cart as (index into the test's items, quantity) pairs.
using CartRows = QList<std::pair<int, int>>;
// Makes the type known to Qt's meta type system, through which QTest::addColumn and QFETCH store
// and check the cart column.
Q_DECLARE_METATYPE(CartRows)

class TestOrderDesk : public QObject {
    Q_OBJECT

    // Items of this test's own, with prices it knows.
    qint64 shirt = 0;  // wash_iron 4.00, express 7.00
    // Quantities of this item count metres, so 3 of it is 3 × 1500 = 4500 halalas.
    qint64 carpet = 0; // per metre, wash_iron 15.00

    // Saves both items in the given fixture and overwrites the ids in the members. One test object
    // runs all the slots, so ids from an earlier fixture stay behind; a test that makes its own
    // fixture must call this before it uses shirt or carpet.
    void addItems(AppFixture &app)
    {
        // Prices are whole halalas, so 400 is 4.00. The shirt has two service types, which lets
        // one item form two separate cart entries.
        shirt = app.state.repo().saveItem({.name = QStringLiteral("قميص التجربة"),
                                           .prices = {{QStringLiteral("wash_iron"), 400}, {QStringLiteral("express"), 700}}});
        carpet = app.state.repo().saveItem(
            {.name = QStringLiteral("سجاد التجربة"), .perMeter = true, .prices = {{QStringLiteral("wash_iron"), 1500}}});
    }

    // A customer holding `credit` halalas of prepaid credit (a plan of that credit).
    qint64 customerWithCredit(AppFixture &app, const QString &phone, qint64 credit)
    {
        const qint64 customer = app.addCustomer(QStringLiteral("عميل ") + phone, phone);
        // With a credit of 0 no plan is bought, which gives a customer who exists but has nothing
        // to spend.
        if (credit > 0) {
            // The price paid equals the credit granted, so the plan adds exactly the amount asked
            // for and no bonus that would shift the expected figures.
            const qint64 plan = app.state.repo().savePlan(
                {.name = QStringLiteral("باقة ") + phone, .payAmount = credit, .creditAmount = credit, .validityDays = 30});
            app.engine().purchasePlan(customer, plan, QStringLiteral("cash"));
        }
        return customer;
    }

    // Reads the customer afresh, so credit from a plan bought a moment ago is included. The
    // optional is dereferenced without a check: the id must belong to a customer in this fixture.
    CustomerView view(AppFixture &app, qint64 id) { return *app.state.repo().customer(id); }

private Q_SLOTS:
    // An entry is identified by item and service type together: the same item under another type
    // is a second entry, and the same pair again adds to the first.
    void cartKeepsOneEntryPerItemAndType()
    {
        Cart cart;
        cart.change(1, QStringLiteral("wash_iron"), 1);
        cart.change(1, QStringLiteral("express"), 1);
        cart.change(1, QStringLiteral("wash_iron"), 2);
        cart.change(2, QStringLiteral("wash_iron"), -1); // nothing to take from
        // The wash_iron entry grows from 1 to 1 + 2 = 3 and keeps its first place, so entries
        // stand in the order in which they were first added, not last changed. The minus on item 2
        // left no entry with a zero or negative quantity.
        QCOMPARE(cart.entries(), (QList<CartEntry>{{1, QStringLiteral("wash_iron"), 3}, {1, QStringLiteral("express"), 1}}));
        QCOMPARE(cart.pieces(), 4);
        QCOMPARE(cart.pieces(QStringLiteral("express")), 1);
        cart.change(1, QStringLiteral("express"), -1);
        QCOMPARE(cart.entries(), (QList<CartEntry>{{1, QStringLiteral("wash_iron"), 3}}));
        // Taking 5 from 3 removes the entry instead of leaving -2, which would otherwise lower the
        // subtotal.
        cart.change(1, QStringLiteral("wash_iron"), -5);
        QVERIFY(cart.isEmpty());
    }

    // All amounts are in halalas, while the discount is text as typed, in riyals. On an error the
    // figures after the subtotal are expected to be zero, so no row expects a partly reduced
    // total.
    void totals_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<bool>("useCredit");
        QTest::addColumn<QList<qint64>>("expected"); // subtotal, discount, total, credit to use, remaining
        QTest::addColumn<QString>("error");
        // The cart: 2 × 4.00 + 3 m × 15.00 = 53.00, and a line of an item gone from the catalogue.
        QTest::newRow("plain") << QString() << qint64(0) << false << QList<qint64>{5300, 0, 5300, 0, 5300} << "";
        // 3.5 riyals parse to 350 halalas, and 5300 - 350 = 4950.
        QTest::newRow("discount") << QStringLiteral("3.5") << qint64(0) << false << QList<qint64>{5300, 350, 4950, 0, 4950} << "";
        QTest::newRow("Arabic digits") << QStringLiteral("٣") << qint64(0) << false << QList<qint64>{5300, 300, 5000, 0, 5000} << "";
        // parseMoney gives no value for this text and totals() falls back to 0, so the figures
        // show no discount and no error. Refusing such text is the screen's part, which
        // unreadableDiscountIsRefused covers.
        QTest::newRow("unreadable discount") << QStringLiteral("abc") << qint64(0) << false << QList<qint64>{5300, 0, 5300, 0, 5300} << "";
        // The upper bound is inclusive: a discount equal to the subtotal is accepted and leaves a
        // total of 0.
        QTest::newRow("discount of the whole") << QStringLiteral("53") << qint64(0) << false << QList<qint64>{5300, 5300, 0, 0, 0} << "";
        // 6000 is more than 5300, so the discount is refused as a whole and not cut down to the
        // subtotal.
        QTest::newRow("discount over subtotal") << QStringLiteral("60") << qint64(0) << false << QList<qint64>{5300, 0, 0, 0, 0}
                                                << "invalid_discount";
        // The credit used is capped by the total: of 10000 only 5300 is taken, and nothing remains
        // to pay.
        QTest::newRow("credit covers all") << QString() << qint64(10000) << true << QList<qint64>{5300, 0, 5300, 5300, 0} << "";
        // Here the customer's credit is the smaller amount, so all 1000 is used and 5300 - 1000 =
        // 4300 remains. The total itself stays 5300, because credit is a way of paying and not a
        // discount.
        QTest::newRow("credit covers part") << QString() << qint64(1000) << true << QList<qint64>{5300, 0, 5300, 1000, 4300} << "";
        QTest::newRow("credit not used") << QString() << qint64(10000) << false << QList<qint64>{5300, 0, 5300, 0, 5300} << "";
        // In halalas this is 9223372036854775800, which is 7 below the largest qint64. It can
        // still be parsed, so it must be refused for exceeding the subtotal; had parsing failed,
        // the fallback to 0 would have produced no error.
        QTest::newRow("huge discount") << QStringLiteral("92233720368547758") << qint64(0) << false
                                       << QList<qint64>{5300, 0, 0, 0, 0} << "invalid_discount";
    }
    // Checks cartFigures alone, with a hand-made catalogue and neither database nor screen.
    void totals()
    {
        QFETCH(QString, discount);
        QFETCH(qint64, credit);
        QFETCH(bool, useCredit);
        QFETCH(QList<qint64>, expected);
        QFETCH(QString, error);
        QHash<qint64, ItemView> items;
        items.insert(1, {.id = 1, .name = QStringLiteral("قميص"), .prices = {{QStringLiteral("wash_iron"), 400}}});
        items.insert(2, {.id = 2, .name = QStringLiteral("سجاد"), .prices = {{QStringLiteral("wash_iron"), 1500}}, .perMeter = true});
        Cart cart;
        cart.change(1, QStringLiteral("wash_iron"), 2);
        cart.change(2, QStringLiteral("wash_iron"), 3);
        // Id 99 is not in the hash, so its five pieces add nothing to the subtotal and raise no
        // error.
        cart.change(99, QStringLiteral("wash_iron"), 5);
        const OrderFigures t = cartFigures(cart, items, parseMoney(discount).value_or(0), credit, useCredit);
        // The figures are compared as one list in the order of the expected column; the order here
        // and in each data row must stay the same.
        QCOMPARE((QList<qint64>{t.subtotal, t.discount, t.total, t.credit, t.remaining}), expected);
        QCOMPARE(t.error.value_or(QString()), error);
    }

    // The counter and createOrder make an order's figures through the same code:
    // the same cart, discount and credit through the counter's backend and
    // straight into the engine agree on every figure, or both refuse with the
    // same code. Prices near the limit of an amount (2^63 halalas) come from
    // items priced so.
    void counterAndEngineAgree_data()
    {
        // The index points into the items list built in counterAndEngineAgree: 0 is the shirt, 1
        // the carpet, 2 the item at a third of the limit and 3 the one just over half of it.
        QTest::addColumn<CartRows>("cart"); // (item index, quantity)
        QTest::addColumn<QString>("discount");
        QTest::addColumn<bool>("useCredit");
        QTest::addColumn<QString>("refusal");
        const CartRows shirts{{0, 3}}; // 12.00
        QTest::newRow("plain") << shirts << QString() << false << "";
        QTest::newRow("discount") << shirts << QStringLiteral("2.5") << false << "";
        QTest::newRow("discount of the whole") << shirts << QStringLiteral("12") << false << "";
        // One halala too many: 1201 against a subtotal of 3 × 400 = 1200. The row before it covers
        // the exact limit.
        QTest::newRow("discount over the subtotal") << shirts << QStringLiteral("12.01") << false << "invalid_discount";
        // 3 × 400 + 2 × 1500 = 4200, less 100 is 4100. The customer's 1000 of credit covers part
        // of that and 3100 remains.
        QTest::newRow("credit part of the total") << CartRows{{0, 3}, {1, 2}} << QStringLiteral("1") << true << "";
        // One shirt costs 400 while the customer holds 1000, so only 400 of the credit may be
        // used.
        QTest::newRow("credit over the total") << CartRows{{0, 1}} << QString() << true << "";
        // The limit divided by 3 leaves a remainder of 1, so three pieces come to one halala below
        // the limit. This must pass: an overflow check that is too strict would refuse it.
        QTest::newRow("three at a third of the largest amount") << CartRows{{2, 3}} << QString() << false << "";
        // The price is max / 2 + 1 = 2^62, and twice that is 2^63, one more than a qint64 holds.
        // The multiplication within a single line must be checked.
        QTest::newRow("one more than fits") << CartRows{{3, 2}} << QString() << false << "invalid_quantity";
        // Each line fits by itself, 2^62 and two thirds of the limit, but their sum does not. This
        // covers the addition across lines, which the row above does not reach.
        QTest::newRow("two lines past the largest sum") << CartRows{{3, 1}, {2, 2}} << QString() << false
                                                        << "invalid_quantity";
    }
    // Builds the same order twice, once by taps on the screen and once as a draft for the engine,
    // then compares what was shown with what was stored.
    void counterAndEngineAgree()
    {
        QFETCH(CartRows, cart);
        QFETCH(QString, discount);
        QFETCH(bool, useCredit);
        QFETCH(QString, refusal);
        AppFixture app;
        addItems(app);
        const qint64 max = std::numeric_limits<qint64>::max();
        // The order of this list is what the indices in the data rows mean, so a new item belongs
        // at the end.
        const QList<qint64> items{
            shirt, carpet,
            app.state.repo().saveItem({.name = QStringLiteral("ثلث الحد"), .prices = {{QStringLiteral("wash_iron"), max / 3}}}),
            app.state.repo().saveItem({.name = QStringLiteral("نصف الحد"), .prices = {{QStringLiteral("wash_iron"), max / 2 + 1}}})};
        const qint64 customer = customerWithCredit(app, QStringLiteral("554000001"), 1000);

        NewOrderScreen desk;
        desk.setState(&app.state);
        // Both sides get the discount from the same text: the draft through parseMoney here, the
        // screen through setDiscountText below.
        OrderDraft draft{.customerId = customer, .discount = parseMoney(discount).value_or(0), .useCredit = useCredit};
        // The screen gets one tap per piece while the draft gets the quantity at once. The
        // screen's type is never chosen here, so the two carts match only as long as the screen
        // starts with wash_iron.
        for (const auto &[index, qty] : cart) {
            for (int i = 0; i < qty; ++i)
                desk.addItem(items.at(index));
            draft.lines.append({items.at(index), QStringLiteral("wash_iron"), qty});
        }
        desk.pickCustomer(record(view(app, customer)));
        desk.setUseCredit(useCredit);
        desk.setDiscountText(discount);
        // The figures are read before the engine creates its order, because that order may use the
        // same customer's credit.
        const OrderFigures shown = desk.totals();
        QCOMPARE(shown.error.value_or(QString()), refusal);

        qint64 id = 0;
        QString refused;
        // Only a DomainError counts as a refusal. Any other exception leaves the slot and is not
        // mistaken for an expected outcome.
        try {
            id = app.engine().createOrder(draft).orderId;
        } catch (const DomainError &e) {
            refused = e.code();
        }
        QCOMPARE(refused, refusal);
        if (!refusal.isEmpty()) {
            // The screen reports every refusal of the figures through discountError, so
            // invalid_quantity appears there too and not only discount errors. Nothing was stored,
            // so the test ends here.
            QCOMPARE(desk.discountError(), errorMessage(refusal));
            return;
        }
        const OrderRow stored = app.state.repo().orderDetail(id)->row;
        const OrderDetail detail = *app.state.repo().orderDetail(id);
        // Neither side asked for payment now, so the paid amounts must agree as well as the
        // credit.
        QCOMPARE((QList<qint64>{detail.subtotal, detail.discount, stored.total, stored.creditApplied, stored.paidAmount}),
                 (QList<qint64>{shown.subtotal, shown.discount, shown.total, shown.credit, shown.paid}));
    }

    // The second argument holds the types switched off. A type is offered when at least one item
    // has a price for it and it is not in that list.
    void offeredTypesFollowPricesAndSettings()
    {
        const QList<ItemView> items{{.id = 1, .prices = {{QStringLiteral("express"), 1}, {QStringLiteral("steam"), 1}}},
                                    {.id = 2, .prices = {{QStringLiteral("wash_iron"), 1}}}};
        // The items name express and steam before wash_iron, yet wash_iron comes out first: the
        // result follows a fixed type order and not the order of the items or their prices.
        QCOMPARE(availableTypes(items, {}),
                 (QStringList{QStringLiteral("wash_iron"), QStringLiteral("express"), QStringLiteral("steam")}));
        QCOMPARE(availableTypes(items, {QStringLiteral("express")}), (QStringList{QStringLiteral("wash_iron"), QStringLiteral("steam")}));
        QVERIFY(availableTypes({}, {}).isEmpty());
    }

    // An item must pass all three conditions at once. Category 0 and an empty search text each let
    // every item through.
    void gridFollowsTypeCategoryAndSearch()
    {
        const ItemView item{.id = 1, .name = QStringLiteral("ثوب شتوي"), .categoryId = 4,
                            .prices = {{QStringLiteral("wash_iron"), 1}}};
        QVERIFY(itemShown(item, QStringLiteral("wash_iron"), 0, QString()));
        // The search ignores spaces around the text and matches a part of the name, here its
        // second word.
        QVERIFY(itemShown(item, QStringLiteral("wash_iron"), 4, QStringLiteral("  شتوي ")));
        // The item has no price for express, so it stays hidden under that type even with no other
        // filter.
        QVERIFY(!itemShown(item, QStringLiteral("express"), 0, QString()));
        QVERIFY(!itemShown(item, QStringLiteral("wash_iron"), 5, QString()));
        QVERIFY(!itemShown(item, QStringLiteral("wash_iron"), 0, QStringLiteral("صيفي")));
    }

    // The remembered type is taken at first; a type disabled later gives way to the
    // first offered one without touching the setting.
    void typeComesFromTheSettingAndYieldsToDisabling()
    {
        AppFixture app;
        // Written before setState, because the screen takes the remembered type when it receives
        // the state.
        app.engine().setSetting(SettingKey::lastServiceType, QStringLiteral("express"));
        NewOrderScreen desk;
        desk.setState(&app.state);
        QCOMPARE(desk.currentType(), QStringLiteral("express"));
        app.engine().setSetting(SettingKey::disabledServices, QStringLiteral("express"));
        // The setting was changed directly in the engine; the notification is what makes the open
        // screen read it again and leave the disabled type.
        app.state.notify();
        QCOMPARE(desk.currentType(), QStringLiteral("wash_iron"));
        QCOMPARE(app.engine().setting(SettingKey::lastServiceType), QStringLiteral("express"));
        // Stored without telling every live page to read again: no other page shows it.
        QSignalSpy notified(&app.state, &AppState::changed);
        // A choice made by the user does reach the setting, unlike the automatic change of type
        // above.
        desk.chooseType(QStringLiteral("iron_only"));
        QCOMPARE(app.engine().setting(SettingKey::lastServiceType), QStringLiteral("iron_only"));
        QCOMPARE(desk.currentType(), QStringLiteral("iron_only"));
        QCOMPARE(notified.count(), 0);
    }

    // Walks one screen through customers with and without credit. The switch may stay on only
    // while the picked customer has credit to use.
    void customerChoicesDriveTheCreditSwitch()
    {
        AppFixture app;
        addItems(app);
        const CustomerView rich = view(app, customerWithCredit(app, QStringLiteral("551000001"), 5000));
        const CustomerView richer = view(app, customerWithCredit(app, QStringLiteral("551000002"), 8000));
        const CustomerView poor = view(app, customerWithCredit(app, QStringLiteral("551000003"), 0));
        NewOrderScreen desk;
        desk.setState(&app.state);
        // Three shirts make 1200, less than either credit, so for both customers with credit the
        // whole total can be covered.
        for (int i = 0; i < 3; ++i)
            desk.addItem(shirt);
        desk.pickCustomer(record(rich));
        QVERIFY(desk.creditSwitchShown());
        desk.setUseCredit(true);
        QCOMPARE(desk.totals().credit, 1200);
        QVERIFY(!desk.paymentShown()); // the credit covers the whole total
        QCOMPARE(desk.createLabel(), QStringLiteral("إنشاء الطلب"));
        desk.pickCustomer(record(richer));
        // Moving from one customer with credit to another keeps the switch on; only a customer
        // without credit, or a walk-in, turns it off.
        QVERIFY(desk.useCredit());
        desk.pickCustomer(record(poor));
        QVERIFY(!desk.useCredit());
        QVERIFY(!desk.creditSwitchShown());
        desk.pickCustomer(record(rich));
        // Turning the switch on again is needed: it was cleared for the customer without credit,
        // and picking one with credit does not bring it back.
        desk.setUseCredit(true);
        desk.chooseWalkIn();
        QVERIFY(desk.walkIn());
        QVERIFY(!desk.useCredit());
        QVERIFY(!desk.creditSwitchShown());
        QVERIFY(desk.customer().isNull());
        // Without the credit the full 1200 is due again, so the payment choice returns.
        QVERIFY(desk.paymentShown());
        desk.setPaidNow(true);
        QCOMPARE(desk.createLabel(), QStringLiteral("إنشاء الطلب (مدفوع)"));
    }

    // What was built is what is stored; the cart empties, the type and the method stay.
    void createStoresTheCartAndEmptiesIt()
    {
        AppFixture app;
        addItems(app);
        const qint64 customer = customerWithCredit(app, QStringLiteral("551000004"), 1000);
        NewOrderScreen desk;
        desk.setState(&app.state);
        // The spy must exist before create() is called, as it records only signals sent after it
        // was attached.
        QSignalSpy created(&desk, &NewOrderScreen::created);
        desk.chooseType(QStringLiteral("express"));
        desk.addItem(shirt);
        desk.addItem(shirt);
        desk.chooseType(QStringLiteral("wash_iron"));
        desk.addItem(carpet);
        desk.addItem(carpet);
        // The current type is wash_iron by now, but changeLine names its own type, so it lowers
        // the express entry from 2 to 1 and leaves the rest alone.
        desk.changeLine(shirt, QStringLiteral("express"), -1);
        desk.pickCustomer(record(view(app, customer)));
        desk.setUseCredit(true);
        desk.setDiscountText(QStringLiteral("2"));
        desk.setNotes(QStringLiteral("بدون نشاء"));
        desk.chooseSpecial(QStringLiteral("finish"), QStringLiteral("fold"));
        desk.setPaidNow(true);
        desk.choosePayment(QStringLiteral("card"));
        // 1 × 7.00 + 2 m × 15.00 = 37.00, less 2.00, 10.00 of it from the credit.
        QCOMPARE(desk.totals().remaining, 2500);
        desk.create();

        QCOMPARE(created.size(), 1);
        // The signal's first argument is the id of the new order, through which everything below
        // is read back from the database.
        const qint64 id = created.first().first().toLongLong();
        const OrderDetail order = *app.state.repo().orderDetail(id);
        QCOMPARE(order.row.customerId, customer);
        QCOMPARE(order.subtotal, 3700);
        QCOMPARE(order.discount, 200);
        QCOMPARE(order.row.total, 3500);
        QCOMPARE(order.row.creditApplied, 1000);
        // Paid now covers only what the credit left: 3500 - 1000 = 2500. Credit and payment are
        // kept as separate figures.
        QCOMPARE(order.row.paidAmount, 2500);
        QCOMPARE(order.notes, QStringLiteral("بدون نشاء"));
        QCOMPARE(order.special, (SpecialOptions{{QStringLiteral("finish"), QStringLiteral("fold")}}));
        QCOMPARE(order.lines.size(), 2);
        // The payment is found through its allocation to this order, so a payment that is not
        // allocated to it cannot satisfy the check.
        QCOMPARE(app.db().scalar(QStringLiteral("select p.method from payments p join payment_allocations a on a.payment_id = p.id where a.order_id = ?"), {id}).toString(),
                 QStringLiteral("card"));

        QVERIFY(desk.cart().isEmpty());
        QVERIFY(desk.customer().isNull());
        QVERIFY(desk.discountText().isEmpty() && desk.notes().isEmpty() && desk.specialSummary().isEmpty());
        // canCreate is false here because the cart is empty again, which also keeps a second tap
        // from repeating the order.
        QVERIFY(!desk.paidNow() && !desk.useCredit() && !desk.canCreate());
        QCOMPARE(desk.currentType(), QStringLiteral("wash_iron"));
        QCOMPARE(desk.paymentMethod(), QStringLiteral("card"));
    }

    // The discount of 500 exceeds the single shirt's 400, so creation fails. The user must be able
    // to correct the discount without building the cart again.
    void refusedCreationKeepsEverything()
    {
        AppFixture app;
        addItems(app);
        NewOrderScreen desk;
        desk.setState(&app.state);
        QSignalSpy failed(&desk, &NewOrderScreen::failed);
        QSignalSpy created(&desk, &NewOrderScreen::created);
        desk.addItem(shirt);
        desk.setDiscountText(QStringLiteral("5"));
        QCOMPARE(desk.totals().total, 0);
        // Orders are compared with a count taken beforehand, so the test does not depend on the
        // fixture starting without any.
        const qint64 before = app.count(QStringLiteral("orders"));
        desk.create();
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("الخصم أكبر من مجموع الطلب"));
        QVERIFY(created.isEmpty());
        QCOMPARE(app.count(QStringLiteral("orders")), before);
        QCOMPARE(desk.cart().quantity(shirt, QStringLiteral("wash_iron")), 1);
        QCOMPARE(desk.discountText(), QStringLiteral("5"));
    }

    // A discount that is not an amount stops the order with the delivery's line
    // instead of counting as none, which would charge the full price.
    void unreadableDiscountIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("letters before digits") << QStringLiteral("abc5") << true;
        QTest::newRow("letters after digits") << QStringLiteral("5x") << true;
        QTest::newRow("negative") << QStringLiteral("-5") << true;
        QTest::newRow("amount") << QStringLiteral("5") << false;
        // Arabic-Indic digits with the Arabic decimal separator, read as 5.50.
        QTest::newRow("arabic-indic amount") << QStringLiteral("٥٫٥") << false;
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("spaces") << QStringLiteral("  ") << false;
    }
    void unreadableDiscountIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        AppFixture app;
        addItems(app);
        NewOrderScreen desk;
        desk.setState(&app.state);
        QSignalSpy failed(&desk, &NewOrderScreen::failed);
        // The carpet costs 15.00, so the readable discounts of 5 and 5.50 stay below the subtotal
        // and a refusal can only come from the text itself.
        desk.addItem(carpet);
        desk.setDiscountText(typed);
        QCOMPARE(desk.discountError(), refused ? QStringLiteral("المبلغ غير صحيح") : QString());
        QCOMPARE(desk.canCreate(), !refused);
        const qint64 before = app.count(QStringLiteral("orders"));
        // Called even where canCreate is false: create() must refuse by itself and report through
        // failed, not rely on a disabled button.
        desk.create();
        QCOMPARE(app.count(QStringLiteral("orders")), before + (refused ? 0 : 1));
        QCOMPARE(failed.size(), refused ? 1 : 0);
        if (refused)
            QCOMPARE(desk.discountText(), typed);
    }

    // A catalogue that cannot be read leaves an empty grid and a live screen; the
    // cart keeps what it had and shows it again once the catalogue is back.
    void failedReadsLeaveTheDeskAlive()
    {
        AppFixture app;
        addItems(app);
        NewOrderScreen desk;
        desk.setState(&app.state);
        desk.addItem(shirt);
        QVERIFY(desk.items()->count() > 0);
        // Renaming the table makes the catalogue query fail while its data survives, so the same
        // rename in reverse restores it.
        app.db().exec(QStringLiteral("alter table items rename to away"));
        // Must be registered before the notification that causes the warning. It also acts as a
        // check, since the test fails if no such message appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sqlite error: ")));
        app.state.notify();
        QCOMPARE(desk.items()->count(), 0);
        // The visible lines are gone because they need the catalogue for names and prices, while
        // the cart itself, checked next, holds only ids, types and quantities.
        QCOMPARE(desk.cartLines()->count(), 0);
        QCOMPARE(desk.cart().quantity(shirt, QStringLiteral("wash_iron")), 1);
        app.db().exec(QStringLiteral("alter table away rename to items"));
        app.state.notify();
        QVERIFY(desk.items()->count() > 0);
        QCOMPARE(desk.totals().subtotal, 400);
    }

    // An entry that can no longer be ordered (its item stopped, its price for the
    // type removed, or the type switched off since the tap) shows as unavailable
    // with its minus button, counts in no total and is not sent: the order is made
    // of the rest, and a cart of only such entries cannot be created.
    void unavailableLinesShowAndStayOut_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("carpetGoes"); // else the shirt's express entry goes
        // Tells the test which entry to expect as unavailable, since one kind of change hits the
        // carpet and the other the shirt's express entry.
        QTest::newRow("item stopped") << "update items set active = 0 where name = 'سجاد التجربة'" << true;
        QTest::newRow("price removed")
            << "delete from item_prices where service_type = 'wash_iron' and item_id = "
               "(select id from items where name = 'سجاد التجربة')"
            << true;
        QTest::newRow("type switched off") << "insert or replace into settings (key, value) values ('disabled_services', 'express')"
                                           << false;
    }
    // Two screens share one state: desk keeps two orderable entries beside the one that goes,
    // other holds only that one. Both must be filled before the change, while the entry can still
    // be added.
    void unavailableLinesShowAndStayOut()
    {
        QFETCH(QString, change);
        QFETCH(bool, carpetGoes);
        AppFixture app;
        addItems(app);
        NewOrderScreen desk;
        desk.setState(&app.state);
        desk.chooseType(QStringLiteral("wash_iron"));
        desk.addItem(shirt);
        desk.addItem(carpet);
        desk.chooseType(QStringLiteral("express"));
        desk.addItem(shirt);
        QCOMPARE(desk.totals().subtotal, 400 + 1500 + 700);
        NewOrderScreen other; // another counter holding only the entry that goes
        other.setState(&app.state);
        other.chooseType(carpetGoes ? QStringLiteral("wash_iron") : QStringLiteral("express"));
        other.addItem(carpetGoes ? carpet : shirt);

        // The change goes straight to the database, so neither screen learns of it until the
        // notification below.
        app.db().run(change);
        app.state.notify();
        const QString gone = carpetGoes ? QStringLiteral("%1|wash_iron").arg(carpet) : QStringLiteral("%1|express").arg(shirt);
        QMap<QString, QVariantList> lines; // key -> title, detail, amount, available
        // Rows whose second field is true are passed over, which leaves the entries themselves.
        // The fields are read by position, so a change in the model's column order must be
        // followed here.
        for (const RecordListModel::Row &row : desk.cartLines()->rows())
            if (!row.at(1).toBool())
                lines.insert(row.at(0).toString(), {row.at(3), row.at(4), row.at(6), row.at(9)});
        QCOMPARE(lines.size(), 3);
        // The unavailable entry keeps its title and gives the reason in place of its detail. Its
        // amount is empty and not zero, so it does not look like a free item.
        QCOMPARE(lines.value(gone),
                 (QVariantList{carpetGoes ? QStringLiteral("سجاد التجربة") : QStringLiteral("قميص التجربة"),
                               QStringLiteral("غير متاح الآن"), QString(), false}));
        // Of 2600 at first, either the carpet's 1500 goes, leaving 1100, or the express shirt's
        // 700, leaving 1900.
        QCOMPARE(desk.totals().subtotal, carpetGoes ? 400 + 700 : 400 + 1500);
        QVERIFY(desk.canCreate());

        QSignalSpy created(&desk, &NewOrderScreen::created);
        desk.create();
        QCOMPARE(created.size(), 1);
        const qint64 order = created.first().first().toLongLong();
        QStringList sent;
        for (const Row &r : app.db().query(QStringLiteral("select item_name, service_type from order_lines where order_id = ? "
                                                          "order by id"),
                                           {order}))
            sent << r.text(u"item_name") + QLatin1Char('|') + r.text(u"service_type");
        // The remaining entries are stored in cart order, and the one that went is absent
        // altogether, not stored with an amount of zero.
        QCOMPARE(sent, carpetGoes ? (QStringList{"قميص التجربة|wash_iron", "قميص التجربة|express"})
                                  : (QStringList{"قميص التجربة|wash_iron", "سجاد التجربة|wash_iron"}));
        QCOMPARE(app.db().scalar(QStringLiteral("select total from orders where id = ?"), {order}).toLongLong(),
                 carpetGoes ? 1100 : 1900);

        // A cart of only that entry: nothing to create, and its minus takes it out.
        QVERIFY(!other.canCreate());
        const qint64 orders = app.count(QStringLiteral("orders"));
        // The call must leave the database unchanged even though the cart is not empty, because
        // nothing in it can be ordered.
        other.create();
        QCOMPARE(app.count(QStringLiteral("orders")), orders);
        other.changeLine(carpetGoes ? carpet : shirt, carpetGoes ? QStringLiteral("wash_iron") : QStringLiteral("express"), -1);
        QCOMPARE(other.cartLines()->count(), 0);
    }

    void orderDoneTextSaysWhatIsDue()
    {
        OrderDetail order;
        // What is still due is 5000 - 1000 paid - 1500 from credit = 2500.
        order.row = {.orderNo = 57, .customerId = 3, .total = 5000, .paidAmount = 1000, .creditApplied = 1500};
        OrderDoneText text = orderDoneText(order);
        QCOMPARE(text.title, QStringLiteral("تم إنشاء الطلب #57"));
        QVERIFY(text.hasCustomer);
        // Only the first four lines are compared, so further lines may follow without breaking the
        // test.
        QCOMPARE(text.lines.mid(0, 4), (QStringList{QStringLiteral("الإجمالي: ") + money(5000),
                                                    QStringLiteral("مخصوم من الاشتراك: ") + money(1500),
                                                    QStringLiteral("المدفوع: ") + money(1000),
                                                    QStringLiteral("المتبقي: ") + money(2500)}));
        // No customer, no credit and nothing due: the credit line is left out and the line for the
        // remainder gives way to the one saying the invoice is fully paid.
        order.row = {.orderNo = 58, .total = 5000, .paidAmount = 5000};
        text = orderDoneText(order);
        QVERIFY(!text.hasCustomer);
        QCOMPARE(text.lines.mid(0, 3), (QStringList{QStringLiteral("الإجمالي: ") + money(5000),
                                                    QStringLiteral("المدفوع: ") + money(5000),
                                                    QStringLiteral("الفاتورة مدفوعة بالكامل")}));
    }

    // Sending only puts a message in the outbox table, so the test reads the row there. Each
    // refusal comes back as text for the user, not as an exception.
    void sendingTheInvoice()
    {
        AppFixture app;
        InvoiceActions actions;
        actions.setState(&app.state);
        const qint64 walkIn = app.thobeOrder(std::nullopt, 1);
        QCOMPARE(waitFor(actions.sendInvoice(walkIn)), QStringLiteral("الطلب بدون عميل مسجّل: لا يوجد رقم لإرسال الفاتورة"));

        // The last argument creates the customer with WhatsApp messages turned off; the phone
        // number is there, so only the opt-out can stop the message.
        const qint64 quiet = app.thobeOrder(app.addCustomer(QStringLiteral("صامت"), QStringLiteral("552000001"), false), 1);
        QCOMPARE(waitFor(actions.sendInvoice(quiet)), QStringLiteral("العميل أوقف رسائل واتساب"));
        // Both refusals must happen before anything is queued, otherwise the message could still
        // go out.
        QCOMPARE(app.count(QStringLiteral("message_outbox"), QStringLiteral("template = 'order_invoice'")), 0);

        // 8 riyals, 3 of them from the customer's credit: 5 still due.
        const qint64 order =
            app.engine()
                .createOrder({.customerId = customerWithCredit(app, QStringLiteral("552000002"), 300),
                              .lines = {{testshop::itemId(app.db(), QStringLiteral("ثوب")), QStringLiteral("wash_iron"), 2}},
                              .useCredit = true})
                .orderId;
        QCOMPARE(waitFor(actions.sendInvoice(order)), QStringLiteral("تمت جدولة إرسال الفاتورة PDF على واتساب العميل"));
        const Row row = *app.db().first(QStringLiteral("select attachment, attachment_name, to_phone, status, params "
                                                       "from message_outbox where order_id = ? and template = 'order_invoice'"),
                                        {order});
        // The parameters are stored as JSON text with amounts already formatted, hence the
        // comparison with money() and not with numbers.
        const QJsonObject params = QJsonDocument::fromJson(row.text(u"params").toUtf8()).object();
        QCOMPARE(params.value(QStringLiteral("total")).toString(), money(800));
        QCOMPARE(params.value(QStringLiteral("due")).toString(), money(500));
        QVERIFY(row.value(u"attachment").toByteArray().startsWith("%PDF"));
        const qint64 orderNo = app.state.repo().orderDetail(order)->row.orderNo;
        QCOMPARE(row.text(u"attachment_name"), QStringLiteral("invoice-%1.pdf").arg(orderNo));
        // The number is stored with the country code in front, although the customer was saved
        // with the local form.
        QCOMPARE(row.text(u"to_phone"), QStringLiteral("966552000002"));

        // Once it went out it is not sent again.
        app.db().exec(QStringLiteral("update message_outbox set status = 'sent' where order_id = %1").arg(order));
        QCOMPARE(waitFor(actions.sendInvoice(order)), errorMessage(ErrorCode::alreadySent));
    }

    // autoAfterOrder runs without the user asking, so where sendInvoice explains a refusal it
    // returns an empty text: no customer, an opt-out and a disabled setting all pass in silence.
    void automaticStepAfterAnOrder()
    {
        AppFixture app;
        InvoiceActions actions;
        actions.setState(&app.state);
        const QString invoices = QStringLiteral("template = 'order_invoice'");
        QCOMPARE(waitFor(actions.autoAfterOrder(app.thobeOrder(std::nullopt, 1))), QString());
        const qint64 quiet = app.addCustomer(QStringLiteral("صامت"), QStringLiteral("553000001"), false);
        QCOMPARE(waitFor(actions.autoAfterOrder(app.thobeOrder(quiet, 1))), QString());
        QCOMPARE(app.count(QStringLiteral("message_outbox"), invoices), 0);

        const qint64 customer = app.addCustomer(QStringLiteral("ناصر"), QStringLiteral("553000002"));
        // This customer accepts messages, so the setting alone must hold the invoice back.
        app.engine().setSetting(SettingKey::autoWhatsappInvoice, QStringLiteral("0"));
        QCOMPARE(waitFor(actions.autoAfterOrder(app.thobeOrder(customer, 1))), QString());
        QCOMPARE(app.count(QStringLiteral("message_outbox"), invoices), 0);

        app.engine().setSetting(SettingKey::autoWhatsappInvoice, QStringLiteral("1"));
        const qint64 order = app.thobeOrder(customer, 1);
        QCOMPARE(waitFor(actions.autoAfterOrder(order)), QStringLiteral("وجُدول إرسال الفاتورة على واتساب"));
        // Counted for this order only, since the same customer already has an earlier order that
        // must not be sent afterwards.
        QCOMPARE(app.count(QStringLiteral("message_outbox"), invoices + QStringLiteral(" and order_id = %1").arg(order)), 1);

        // A refusal is only logged: the invoice went out already.
        app.db().exec(QStringLiteral("update message_outbox set status = 'sent' where order_id = %1").arg(order));
        // The expected warning is registered before the call that logs it; if the refusal were
        // dropped without a log entry, the test would fail here.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^auto invoice message failed: already_sent")));
        QCOMPARE(waitFor(actions.autoAfterOrder(order)), QString());
    }

    // The on-screen invoice: sections in the fixed type order, the status row, the
    // code a plain and a tax invoice carry.
    void onScreenInvoice()
    {
        AppFixture app;
        addItems(app);
        const qint64 customer = app.addCustomer(QStringLiteral("ريم"), QStringLiteral("554000001"));
        // The express line is given first on purpose of the check below: the sections must still
        // start with wash_iron. Within that section carpet and shirt keep the order of the draft.
        const qint64 plain = app.engine()
                                 .createOrder({.customerId = customer,
                                               .lines = {{shirt, QStringLiteral("express"), 1},
                                                         {carpet, QStringLiteral("wash_iron"), 3},
                                                         {shirt, QStringLiteral("wash_iron"), 2}},
                                               .payNow = true})
                                 .orderId;
        InvoiceCard card;
        card.setState(&app.state);
        card.setOrderId(plain);
        QVERIFY(card.exists());
        QStringList shown;
        for (const RecordListModel::Row &row : card.sections()->rows())
            shown << row.at(1).toString() + QLatin1Char(' ') + row.at(3).toString();
        // Removes the invisible direction marks that mixed Arabic and Latin text carries. Without
        // this, strings that look the same on screen would compare as different.
        const auto plainText = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("[\\x{200e}\\x{200f}\\x{202a}-\\x{202e}\\x{2066}-\\x{2069}]"))); };
        for (QString &line : shown)
            line = plainText(line);
        QCOMPARE(shown, (QStringList{QStringLiteral("header غسيل وكوي"), QStringLiteral("line سجاد التجربة × 3 م"),
                                     QStringLiteral("line قميص التجربة × 2"), QStringLiteral("sum مجموع غسيل وكوي"),
                                     QStringLiteral("header مستعجل"), QStringLiteral("line قميص التجربة × 1"),
                                     QStringLiteral("sum مجموع مستعجل")}));
        QVERIFY(card.statusShown() && !card.statusDue());
        QCOMPARE(card.statusLabel(), QStringLiteral("الحالة"));
        QCOMPARE(plainText(card.statusValue()), QStringLiteral("مدفوعة"));
        // A plain invoice shows the order's scan token without a QR code, and its text is split
        // after the fifth character to be easier to read.
        QVERIFY(!card.codeQr());
        QCOMPARE(card.codePayload(), app.scanToken(plain));
        QCOMPARE(card.codeText(), app.scanToken(plain).left(5) + QLatin1Char(' ') + app.scanToken(plain).mid(5));

        // Tax is turned on only after the plain order exists, so the two orders show both kinds of
        // invoice on the same card.
        enableTaxOn(app.engine());
        const qint64 taxed = app.thobeOrder(customer, 1);
        card.setOrderId(taxed);
        QVERIFY(card.taxShown());
        QVERIFY(card.codeQr());
        // The QR code of a tax invoice carries its own content, which must be neither empty nor
        // the plain scan token.
        QVERIFY(!card.codePayload().isEmpty() && card.codePayload() != app.scanToken(taxed));
        QVERIFY(card.statusDue());
        app.engine().cancelOrder(taxed);
        // The card is still showing this order and has to be told of the cancellation; a cancelled
        // order is neither paid nor due, so the status row disappears.
        app.state.notify();
        QVERIFY(!card.statusShown());

        // An unknown id must also clear the sections, or the previous order's lines would remain
        // on the card.
        card.setOrderId(987654);
        QVERIFY(!card.exists());
        QCOMPARE(card.sections()->count(), 0);
    }

    void printingHandsOverTheWholePage()
    {
        AppFixture app;
        InvoiceActions actions;
        actions.setState(&app.state);
        QStringList jobs;
        // The handler takes the place of a printer and records the job name and image width. It
        // holds a reference to the local list, so it must be removed before this function ends.
        setInvoicePrintHandler([&](const PrintableInvoice &invoice) {
            jobs << invoice.jobName + QLatin1Char(' ') + QString::number(invoice.image.width());
            return true;
        });
        const qint64 order = app.thobeOrder(std::nullopt, 1);
        // Each print is awaited before the next step, so the paper setting changed below cannot
        // affect a job still under way and the jobs are recorded in order.
        waitFor(actions.printInvoice(order));
        app.engine().setSetting(SettingKey::paper, QStringLiteral("a4"));
        waitFor(actions.printInvoice(order));
        waitFor(actions.printInvoice(987654)); // gone: nothing happens
        // An empty handler takes the recording one out again, so that no later print reaches a
        // list that no longer exists.
        setInvoicePrintHandler({});
        const qint64 orderNo = app.state.repo().orderDetail(order)->row.orderNo;
        // The roll receipt is 576 pixels wide, the A4 one 1000.
        QCOMPARE(jobs, (QStringList{QStringLiteral("invoice-%1 576").arg(orderNo), QStringLiteral("invoice-%1 1000").arg(orderNo)}));
    }
};

// Supplies main() and runs every private slot as a test, except those ending in _data, which feed
// the slot of the same name. The moc file is included below because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_MAIN(TestOrderDesk)
#include "test_order_desk.moc"
