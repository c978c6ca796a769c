// Creating orders and moving them through their statuses, with the money they
// carry: credit, payments, debts, refunds, VAT snapshots and credit notes.
#include "domain/repository.h"
#include "support/shop.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

namespace {

// Runs an action and gives the business code it was refused with. A DbError passes through it,
// which is why outcome wraps it for the rows where the database itself refuses. Together with
// footprint, these helpers let a test check both the reason for a refusal and that the refused
// call left no rows behind.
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

// Rows of every table an order write touches, to prove a failed write left nothing.
QList<qint64> footprint(Shop &s)
{
    QList<qint64> counts;
    // Only rows are counted, so an update in place goes unseen; deliveryRefusals therefore
    // compares the order's status as well. The table order is fixed, because two footprints are
    // compared entry by entry.
    for (const char *table : {"orders", "order_lines", "order_history", "payments", "payment_allocations",
                              "credit_ledger", "message_outbox", "credit_notes"})
        counts << s.count(QString::fromLatin1(table));
    // Spending credit changes a lot without adding or removing one, so the sum of what remains is
    // compared instead of a count. The coalesce turns the null sum of an empty table into 0.
    counts << s.db().scalar(QStringLiteral("select coalesce(sum(remaining), 0) from credit_lots")).toLongLong();
    return counts;
}

// A cart line by item name, so data rows need no ids.
struct CartLine {
    // Must be the exact catalogue name, since Shop::itemId looks the id up from it. Qt Test runs a
    // _data function before the init of its test, so ids of that test's shop do not exist yet when
    // the rows are built.
    QString item;
    QString service;
    // Pieces, or metres for an item sold by the metre such as carpet.
    qint64 qty;
};

// What an order comes to, as the preview gives it and as the stored order holds it.
struct Figures {
    // All amounts are whole halalas. A field that a data row leaves out stays 0, so the row names
    // only the figures that matter to it.
    qint64 subtotal = 0;
    qint64 discount = 0;
    qint64 total = 0;
    // Empty means the order is no tax invoice, which is not the same as a tax invoice with 0 VAT.
    std::optional<qint64> vat{};
    qint64 credit = 0;
    qint64 paid = 0;
    qint64 remaining = 0;
    bool operator==(const Figures &) const = default;
};

// QCOMPARE finds this overload through the type of its argument and prints both sides with it on a
// mismatch. It frees the text with delete[], so the text has to come from qstrdup and not point
// into the temporary byte array.
char *toString(const Figures &f)
{
    return qstrdup(QStringLiteral("subtotal %1 discount %2 total %3 vat %4 credit %5 paid %6 remaining %7")
                       .arg(f.subtotal).arg(f.discount).arg(f.total)
                       .arg(f.vat ? QString::number(*f.vat) : QStringLiteral("none"))
                       .arg(f.credit).arg(f.paid).arg(f.remaining)
                       .toUtf8()
                       .constData());
}

Figures figuresOf(const OrderPreview &p)
{
    // The values are given by position and nearly all are qint64, so they must follow the field
    // order of Figures; two swapped ones would still compile.
    return {p.subtotal, p.discount, p.total, p.vat ? std::optional<qint64>(p.vat->vat) : std::nullopt,
            p.credit,   p.paid,     p.remaining};
}

// The preview brings its own remaining amount, but for a stored order it is worked out here: a
// total of 2000 with 1000 of credit and nothing paid leaves 1000. Comparing the two thus also
// checks that the preview's remainder agrees with the stored columns.
Figures figuresOf(const OrderDetail &d)
{
    return {d.subtotal,
            d.discount,
            d.row.total,
            d.tax ? std::optional<qint64>(d.tax->vatAmount) : std::nullopt,
            d.row.creditApplied,
            d.row.paidAmount,
            d.row.total - d.row.paidAmount - d.row.creditApplied};
}

} // namespace

// Lets addColumn and QFETCH carry these types inside a QVariant. The macro has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<CartLine>)
Q_DECLARE_METATYPE(QList<PricedLine>)
Q_DECLARE_METATYPE(Figures)

class TestOrders : public QObject {
    Q_OBJECT

    std::unique_ptr<Shop> s;
    // Row ids in the current shop. They are read again by init, because ids from an earlier test's
    // shop mean nothing in a new one.
    qint64 thobe = 0, shemagh = 0, carpet = 0, customer = 0;

private Q_SLOTS:
    // A new shop per test and data row means that the first order gets number 1 and that the
    // counts below need no allowance for earlier tests.
    void init()
    {
        s = std::make_unique<Shop>();
        thobe = s->itemId(QStringLiteral("ثوب"));
        shemagh = s->itemId(QStringLiteral("شماغ"));
        carpet = s->itemId(QStringLiteral("سجاد"));
        customer = s->addCustomer(QStringLiteral("سالم"), QStringLiteral("512345678"));
    }

    // Five cart lines go in and four are stored: the two wash_iron thobe lines merge into one of 3
    // pieces at the place of the first, while the iron_only thobes stay apart because the service
    // differs.
    void createsAPricedNumberedOrder()
    {
        const SpecialOptions special = {{"finish", "fold"}, {"starch", "light"}};
        const qint64 id = s->engine
                              .createOrder({.customerId = customer,
                                            .lines = {{thobe, "wash_iron", 2}, {shemagh, "express", 1}, {thobe, "wash_iron", 1},
                                                      {thobe, "iron_only", 4}, {carpet, "wash_iron", 6}},
                                            .discount = 150,
                                            .notes = QStringLiteral("  بدون عطر \n"),
                                            .special = special})
                              .orderId;
        const Row o = s->orderRow(id);
        // 3×400 + 1×500 + 4×200 + 6 m×800
        QCOMPARE(o.integer(u"subtotal"), 7300);
        QCOMPARE(o.integer(u"discount"), 150);
        QCOMPARE(o.integer(u"total"), 7150);
        QCOMPARE(o.integer(u"order_no"), 1);
        QCOMPARE(o.text(u"status"), QStringLiteral("in_progress"));
        QCOMPARE(o.text(u"notes"), QStringLiteral("بدون عطر"));
        QCOMPARE(o.text(u"special"), QStringLiteral("{\"finish\":\"fold\",\"starch\":\"light\"}"));
        QCOMPARE(o.text(u"invoice_kind"), QStringLiteral("plain"));
        // Without tax the order is a plain one and has no invoice uuid;
        // taxInvoicesFreezeTheirSnapshot checks the opposite case.
        QVERIFY(o.isNull(u"uuid"));
        // The token is ten digits and does not start with 0, so it keeps its length even when it
        // is handled as a number.
        QVERIFY(QRegularExpression(QStringLiteral("^[1-9][0-9]{9}$")).match(o.text(u"scan_token")).hasMatch());

        const QList<Row> lines = s->db().query(
            QStringLiteral("select item_name, service_type, unit, qty, unit_price from order_lines where order_id = ? order by id"), {id});
        QCOMPARE(lines.size(), 4);
        // The name, unit and price are stored on the line itself. The unit is empty for pieces and
        // "m" for the carpet sold by the metre.
        QCOMPARE(lines[0].values(), QVariantList({"ثوب", "wash_iron", "", 3, 400}));
        QCOMPARE(lines[1].values(), QVariantList({"شماغ", "express", "", 1, 500}));
        QCOMPARE(lines[2].values(), QVariantList({"ثوب", "iron_only", "", 4, 200}));
        QCOMPARE(lines[3].values(), QVariantList({"سجاد", "wash_iron", "m", 6, 800}));
        // The first history entry has no earlier status, so from_status is null.
        QCOMPARE(s->db().first(QStringLiteral("select from_status, to_status, source, changed_at from order_history where order_id = ?"), {id})->values(),
                 QVariantList({QVariant(), "in_progress", "create", s->now}));
    }

    void unofferedServiceIsRefusedAndBlankTextsAreNull()
    {
        QCOMPARE(code([&] { s->engine.createOrder({.lines = {{thobe, "steam", 1}}}); }), QStringLiteral("invalid_line"));
        const qint64 id = s->engine.createOrder({.lines = {{thobe, "wash_iron", 1}}, .notes = " \t"}).orderId;
        QVERIFY(s->orderRow(id).isNull(u"notes"));
        QVERIFY(s->orderRow(id).isNull(u"special"));
        QVERIFY(s->orderRow(id).isNull(u"customer_id"));
        // The refused steam order used up no number: the first stored order got 1, so this one
        // gets 2.
        QCOMPARE(s->orderRow(s->thobeOrder(customer, 1)).integer(u"order_no"), 2);
    }

    // Each row holds only the expected code; the row's name picks the matching branch in
    // creationChecks. Renaming a row here without changing that branch would leave its draft
    // valid.
    void creationChecks_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown option, before an empty cart") << "invalid_special";
        QTest::newRow("empty cart") << "empty_order";
        QTest::newRow("zero quantity") << "invalid_quantity";
        QTest::newRow("missing customer") << "customer_not_found";
        QTest::newRow("credit without customer") << "customer_required";
        QTest::newRow("unknown service type") << "invalid_line";
        QTest::newRow("inactive item") << "invalid_line";
        QTest::newRow("unknown item") << "invalid_line";
        QTest::newRow("negative discount") << "invalid_discount";
        QTest::newRow("discount over subtotal") << "invalid_discount";
        QTest::newRow("bad pay method") << "<database>";
    }

    // Starts from a valid draft of two thobes, worth 800, and spoils it in the way the row's name
    // says. Preview and createOrder must then refuse it alike, and the shop must look as if
    // nothing had been tried.
    void creationChecks()
    {
        QFETCH(QString, expected);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        std::optional<qint64> who = customer;
        qint64 discount = 0;
        QList<LineInput> lines = {{thobe, "wash_iron", 2}};
        SpecialOptions special;
        bool useCredit = false, payNow = false;
        QString method = QStringLiteral("cash");
        if (row.startsWith(QLatin1String("unknown option"))) {
            // Both the option and the cart are wrong here, so getting invalid_special shows that
            // the options are checked first.
            special = {{"starch", "medium"}};
            lines.clear();
        } else if (row == QLatin1String("empty cart")) {
            lines.clear();
        } else if (row == QLatin1String("zero quantity")) {
            // The bad line follows a valid one, so a single wrong line must refuse the whole cart.
            lines.append({shemagh, "wash_iron", 0});
        } else if (row == QLatin1String("missing customer")) {
            who = 999;
        } else if (row == QLatin1String("credit without customer")) {
            who.reset();
            useCredit = true;
        } else if (row == QLatin1String("unknown service type")) {
            lines.append({shemagh, "dry_clean", 1});
        } else if (row == QLatin1String("inactive item")) {
            // The item exists and has a price, so only its inactive flag can cause the refusal.
            s->db().run(QStringLiteral("update items set active = 0 where id = ?"), {shemagh});
            lines.append({shemagh, "wash_iron", 1});
        } else if (row == QLatin1String("unknown item")) {
            lines.append({424242, "wash_iron", 1});
        } else if (row == QLatin1String("negative discount")) {
            discount = -1;
        } else if (row == QLatin1String("discount over subtotal")) {
            // One halala above the subtotal of 2×400 = 800. A discount of exactly 800 is allowed,
            // as aFullDiscountLeavesNothingToPay shows.
            discount = 801;
        } else if (row == QLatin1String("bad pay method")) {
            // The method matters only when a payment is written, so payNow has to be on for the
            // database to refuse it.
            payNow = true;
            method = QStringLiteral("cheque");
        }
        // Gives the footprint some credit to watch, so a refused order that had spent part of it
        // would show. It is added before the first footprint, because it changes the sum itself.
        s->addLot(customer, 5000, 30);
        const QList<qint64> before = footprint(*s);
        const OrderDraft draft{.customerId = who,
                               .lines = lines,
                               .discount = discount,
                               .notes = "x",
                               .special = special,
                               .useCredit = useCredit,
                               .payNow = payNow,
                               .payMethod = method};
        // The preview refuses with the same code; a payment method only the
        // database refuses, when the payment is written, previews as valid.
        const OrderPreview preview = s->engine.preview(draft);
        QCOMPARE(preview.error.value_or(QStringLiteral("<none>")),
                 expected == QLatin1String("<database>") ? QStringLiteral("<none>") : expected);
        QCOMPARE(footprint(*s), before);
        const QString got = outcome([&] { s->engine.createOrder(draft); });
        QCOMPARE(got, expected);
        QCOMPARE(footprint(*s), before); // nothing written, no number or token consumed
        QCOMPARE(s->orderRow(s->thobeOrder(customer, 1)).integer(u"order_no"), 1);
    }

    // Every cart here goes past the range of qint64 at a different step: adding up quantities,
    // multiplying by the price or summing the lines.
    void quantitiesThatOverflowMoneyAreRefused_data()
    {
        // A thobe costs 400 for wash and iron and 200 for ironing only, a metre of
        // carpet 800; 23058430092136939 thobes at 400 is 9223372036854775600, the
        // largest such sum below 2^63.
        QTest::addColumn<QList<CartLine>>("cart");
        const qint64 max = std::numeric_limits<qint64>::max();
        // These locals hide the members of the same name, which hold ids and not names.
        const QString thobe = QStringLiteral("ثوب"), carpet = QStringLiteral("سجاد");
        // Merged, this is 46116860184273881 thobes, and 400 times that is 18446744073709552400,
        // which is 784 more than 2^64. Wrapped to 64 bits it would look like a harmless 784, so
        // testing the result for a negative value would not catch it.
        QTest::newRow("one more of a merged line")
            << QList<CartLine>{{thobe, "wash_iron", 46116860184273880}, {thobe, "wash_iron", 1}};
        // The quantities alone already overflow when the lines are merged, before any price comes
        // in.
        QTest::newRow("merged quantities") << QList<CartLine>{{thobe, "wash_iron", max}, {thobe, "wash_iron", 1}};
        // The division gives 23058430092136939, and one more makes 9223372036854776000, just past
        // the largest qint64 of 9223372036854775807.
        QTest::newRow("quantity times price") << QList<CartLine>{{thobe, "wash_iron", max / 400 + 1}};
        // Each line fits on its own, but 9223372036854775600 + 2×200 does not. With a single
        // ironed thobe the sum would end in 5800 and still fit.
        QTest::newRow("sum of lines")
            << QList<CartLine>{{thobe, "wash_iron", 23058430092136939}, {thobe, "iron_only", 2}};
        // 11529215046068470 metres at 800 come to 9223372036854776000, so the limit holds for
        // goods sold by length too.
        QTest::newRow("metres times price") << QList<CartLine>{{carpet, "wash_iron", max / 800 + 1}};
    }

    // Tax, credit and immediate payment are all switched on, so the overflow has to be caught
    // before any of them works with a wrong sum or writes a row.
    void quantitiesThatOverflowMoneyAreRefused()
    {
        QFETCH(QList<CartLine>, cart);
        QList<LineInput> lines;
        for (const CartLine &c : cart)
            lines.append({s->itemId(c.item), c.service, c.qty});
        s->enableTax();
        s->addLot(customer, 5000, 30);
        const QList<qint64> before = footprint(*s);
        const OrderDraft draft{.customerId = customer, .lines = lines, .useCredit = true, .payNow = true};
        QCOMPARE(s->engine.preview(draft).error, std::optional<QString>(QStringLiteral("invalid_quantity")));
        QCOMPARE(outcome([&] { s->engine.createOrder(draft); }), QStringLiteral("invalid_quantity"));
        QCOMPARE(footprint(*s), before);
    }

    // Each row gives a cart and the state of the shop, then the lines and figures expected. The
    // same expectation is held against the preview and against the stored order, so the two cannot
    // drift apart unnoticed.
    void previewIsTheOrderCreateOrderStores_data()
    {
        QTest::addColumn<QList<CartLine>>("cart");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<qint64>("lot");        // usable credit, in a lot ending in 30 days
        QTest::addColumn<qint64>("expiredLot"); // credit in a lot that ended just now
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<bool>("useCredit");
        QTest::addColumn<bool>("payNow");
        QTest::addColumn<bool>("tax");
        QTest::addColumn<QList<PricedLine>>("lines");
        QTest::addColumn<Figures>("figures");
        // Catalogue prices: a thobe 400 for wash and iron, 600 express, 200 ironing
        // only; a shemagh 500 express; carpet 800 a metre; an abaya 1000.
        const QString thobe = QStringLiteral("ثوب"), shemagh = QStringLiteral("شماغ"),
                      carpet = QStringLiteral("سجاد"), abaya = QStringLiteral("عباية");
        const QString washIron = QStringLiteral("غسيل وكوي"), express = QStringLiteral("مستعجل"),
                      ironOnly = QStringLiteral("كوي فقط");
        // Builds an expected line whose amount is quantity times price. The item id stays unset,
        // because it is known only once the test has its shop; the test fills it in by name.
        auto line = [](const QString &item, const QString &type, const QString &label, qint64 qty, qint64 price,
                       const QString &unit = QString()) {
            return PricedLine{.serviceType = type, .qty = qty, .unitPrice = price, .amount = qty * price,
                              .itemName = item, .serviceLabel = label, .unit = unit};
        };

        // The thobes merge to 3×400, and with 500 for the shemagh and 3×800 for carpet the order
        // comes to 4100.
        QTest::newRow("walk-in, equal lines merged")
            << QList<CartLine>{{thobe, "wash_iron", 2}, {shemagh, "express", 1}, {thobe, "wash_iron", 1},
                               {carpet, "wash_iron", 3}}
            << false << qint64(0) << qint64(0) << qint64(0) << false << false << false
            << QList<PricedLine>{line(thobe, "wash_iron", washIron, 3, 400), line(shemagh, "express", express, 1, 500),
                                 line(carpet, "wash_iron", washIron, 3, 800, "m")}
            << Figures{.subtotal = 4100, .total = 4100, .remaining = 4100};
        // 4×200 + 1000 is 1800, less 300 is 1500. Nothing is left over, so remaining keeps its
        // default of 0.
        QTest::newRow("discount, paid now")
            << QList<CartLine>{{thobe, "iron_only", 4}, {abaya, "wash_iron", 1}}
            << true << qint64(0) << qint64(0) << qint64(300) << false << true << false
            << QList<PricedLine>{line(thobe, "iron_only", ironOnly, 4, 200), line(abaya, "wash_iron", washIron, 1, 1000)}
            << Figures{.subtotal = 1800, .discount = 300, .total = 1500, .paid = 1500};
        // Credit is used before money: the lot covers 1000 of the 2000, and only the other 1000 is
        // taken as payment.
        QTest::newRow("credit for part, the rest paid")
            << QList<CartLine>{{thobe, "wash_iron", 5}}
            << true << qint64(1000) << qint64(0) << qint64(0) << true << true << false
            << QList<PricedLine>{line(thobe, "wash_iron", washIron, 5, 400)}
            << Figures{.subtotal = 2000, .total = 2000, .credit = 1000, .paid = 1000};
        QTest::newRow("credit for part, the rest owed")
            << QList<CartLine>{{thobe, "wash_iron", 5}}
            << true << qint64(1000) << qint64(0) << qint64(0) << true << false << false
            << QList<PricedLine>{line(thobe, "wash_iron", washIron, 5, 400)}
            << Figures{.subtotal = 2000, .total = 2000, .credit = 1000, .remaining = 1000};
        // Only 1200 of the 5000 is spent. Although payNow is set, paid stays 0 because credit has
        // left nothing to pay.
        QTest::newRow("credit covers it all, nothing to pay")
            << QList<CartLine>{{thobe, "express", 2}}
            << true << qint64(5000) << qint64(0) << qint64(0) << true << true << false
            << QList<PricedLine>{line(thobe, "express", express, 2, 600)}
            << Figures{.subtotal = 1200, .total = 1200, .credit = 1200};
        // The customer has 3500 on paper, but 3000 of it has ended, so just 500 is used and 1500
        // stays owed.
        QTest::newRow("a lot that has ended gives nothing")
            << QList<CartLine>{{thobe, "wash_iron", 5}}
            << true << qint64(500) << qint64(3000) << qint64(0) << true << false << false
            << QList<PricedLine>{line(thobe, "wash_iron", washIron, 5, 400)}
            << Figures{.subtotal = 2000, .total = 2000, .credit = 500, .remaining = 1500};
        // The 5000 would cover the order, yet credit is spent only when the draft asks for it.
        QTest::newRow("credit not asked for")
            << QList<CartLine>{{thobe, "wash_iron", 1}}
            << true << qint64(5000) << qint64(0) << qint64(0) << false << false << false
            << QList<PricedLine>{line(thobe, "wash_iron", washIron, 1, 400)}
            << Figures{.subtotal = 400, .total = 400, .remaining = 400};
        // 11500 contains 1500 of VAT.
        QTest::newRow("tax invoice")
            << QList<CartLine>{{thobe, "wash_iron", 30}}
            << true << qint64(0) << qint64(0) << qint64(500) << false << false << true
            << QList<PricedLine>{line(thobe, "wash_iron", washIron, 30, 400)}
            << Figures{.subtotal = 12000, .discount = 500, .total = 11500, .vat = 1500, .remaining = 11500};
        // The discount takes the total to 0, so payNow has nothing to collect and every figure
        // after the discount is 0.
        QTest::newRow("full discount, nothing paid")
            << QList<CartLine>{{thobe, "wash_iron", 2}}
            << true << qint64(0) << qint64(0) << qint64(800) << false << true << false
            << QList<PricedLine>{line(thobe, "wash_iron", washIron, 2, 400)}
            << Figures{.subtotal = 800, .discount = 800};
    }

    void previewIsTheOrderCreateOrderStores()
    {
        QFETCH(QList<CartLine>, cart);
        QFETCH(bool, registered);
        QFETCH(qint64, lot);
        QFETCH(qint64, expiredLot);
        QFETCH(qint64, discount);
        QFETCH(bool, useCredit);
        QFETCH(bool, payNow);
        QFETCH(bool, tax);
        QFETCH(QList<PricedLine>, lines);
        QFETCH(Figures, figures);
        if (lot > 0)
            s->addLot(customer, lot, 30);
        // A lot of 0 days ends at the current moment and already counts as ended.
        if (expiredLot > 0)
            s->addLot(customer, expiredLot, 0);
        if (tax)
            s->enableTax();
        OrderDraft draft{.customerId = registered ? std::optional<qint64>(customer) : std::nullopt,
                         .discount = discount,
                         .useCredit = useCredit,
                         .payNow = payNow};
        for (const CartLine &c : cart)
            draft.lines.append({s->itemId(c.item), c.service, c.qty});
        // Completes the expected lines, since PricedLine is compared with its item id.
        for (PricedLine &l : lines)
            l.itemId = s->itemId(l.itemName);

        const QList<qint64> before = footprint(*s);
        // The preview has to come before createOrder, which spends the credit: a preview taken
        // afterwards would see less of it and give other figures.
        const OrderPreview preview = s->engine.preview(draft);
        QCOMPARE(footprint(*s), before); // not even the ended lot is marked
        QVERIFY(preview.valid());
        QCOMPARE(preview.lines, lines);
        QCOMPARE(figuresOf(preview), figures);

        const qint64 id = s->engine.createOrder(draft).orderId;
        Repository repo(s->engine);
        // Reads the order back from the database, so the figures compared are the stored ones and
        // not values createOrder still had in memory.
        const OrderDetail stored = *repo.orderDetail(id);
        QList<LineView> storedLines;
        // A stored line view has no service label, item id or amount, so the expectation is cut
        // down to the fields it does have.
        for (const PricedLine &l : std::as_const(lines))
            storedLines.append({l.itemName, l.serviceType, l.qty, l.unitPrice, l.unit});
        QCOMPARE(stored.lines, storedLines);
        QCOMPARE(figuresOf(stored), figures);
    }

    // The cart is priced before the discount is checked, so the caller can still show the lines
    // and the 800 next to the error. Total and remaining stay 0, because they depend on the
    // refused discount.
    void aRefusedDiscountStillShowsTheSubtotal()
    {
        const OrderPreview p = s->engine.preview({.lines = {{thobe, "wash_iron", 2}}, .discount = 801});
        QCOMPARE(p.error, std::optional<QString>(QStringLiteral("invalid_discount")));
        QCOMPARE(p.subtotal, 800);
        QCOMPARE(p.lines.size(), 1);
        QCOMPARE(p.total, 0);
        QCOMPARE(p.remaining, 0);
    }

    // 23058430092136938×400 + 200 is 9223372036854775400, and less 600 is 9223372036854774800.
    // That total fits a qint64, but multiplying it by the tax rate does not, so the VAT step needs
    // a wider intermediate value or it would wrap.
    void theLargestSumThatFitsIsStoredWhole()
    {
        s->enableTax();
        const qint64 id = s->engine
                              .createOrder({.customerId = customer,
                                            .lines = {{thobe, "wash_iron", 23058430092136938}, {thobe, "iron_only", 1}},
                                            .discount = 600})
                              .orderId;
        const Row o = s->orderRow(id);
        QCOMPARE(o.integer(u"subtotal"), Q_INT64_C(9223372036854775400));
        QCOMPARE(o.integer(u"total"), Q_INT64_C(9223372036854774800));
        // 15 % contained in the total, rounded to the nearest halala.
        QCOMPARE(o.integer(u"vat_amount"), Q_INT64_C(1203048526546274974));
        // Net is the total less the rounded VAT, so the two add up to the total exactly. The VAT
        // itself is 3/23 of the total, about 0.91 above ...973, and is rounded up to ...974.
        QCOMPARE(o.integer(u"net_amount"), Q_INT64_C(8020323510308499826));
    }

    // Even with payNow set, a total of 0 writes no payment row.
    void aFullDiscountLeavesNothingToPay()
    {
        const qint64 id = s->engine
                              .createOrder({.customerId = customer,
                                            .lines = {{thobe, "wash_iron", 2}},
                                            .discount = 800,
                                            .payNow = true,
                                            .payMethod = "card"})
                              .orderId;
        QCOMPARE(s->orderRow(id).integer(u"total"), 0);
        QCOMPARE(s->count("payments"), 0);
    }

    void creditIsSpentSoonestExpiryFirstThenTheRestIsPaid()
    {
        // The lot that ends later is added first, so spending lots in the order they were added
        // would fail the checks below.
        const qint64 late = s->addLot(customer, 3000, 30);
        const qint64 soon = s->addLot(customer, 2000, 3);
        // 10 thobes: 4000 due; 5000 of credit in two lots.
        const qint64 id =
            s->engine.createOrder({.customerId = customer, .lines = {{thobe, "wash_iron", 10}}, .useCredit = true}).orderId;
        QCOMPARE(s->orderRow(id).integer(u"credit_applied"), 4000);
        // The 4000 due takes all 2000 of the lot that ends soonest, then 2000 of the 3000 in the
        // later one, which leaves 1000.
        QCOMPARE(s->db().scalar("select remaining from credit_lots where id = ?", {soon}).toLongLong(), 0);
        QCOMPARE(s->db().scalar("select remaining from credit_lots where id = ?", {late}).toLongLong(), 1000);
        const QList<Row> ledger = s->db().query(QStringLiteral("select lot_id, kind, amount, balance_after from credit_ledger order by id"));
        QCOMPARE(ledger.size(), 2);
        // There is one ledger row per lot used. balance_after is the customer's credit across all
        // lots: 5000 less 2000 is 3000, then 1000.
        QCOMPARE(ledger[0].values(), QVariantList({soon, "deduct", -2000, 3000}));
        QCOMPARE(ledger[1].values(), QVariantList({late, "deduct", -2000, 1000}));

        // Credit and payment together: the last 1000 of credit, then 2000 paid by card.
        const qint64 second = s->engine
                                  .createOrder({.customerId = customer,
                                                .lines = {{thobe, "wash_iron", 5}, {shemagh, "express", 2}},
                                                .useCredit = true,
                                                .payNow = true,
                                                .payMethod = "card"})
                                  .orderId;
        const Row o = s->orderRow(second);
        QCOMPARE(o.integer(u"credit_applied"), 1000);
        QCOMPARE(o.integer(u"paid_amount"), 2000);
        QCOMPARE(Engine::balanceDue(o), 0);
        // The first order was covered by credit alone and wrote no payment, so the only row
        // belongs to the second: 5×400 + 2×500 is 3000, less 1000 of credit is 2000.
        QCOMPARE(s->db().first("select kind, method, amount, customer_id from payments")->values(),
                 QVariantList({"order_payment", "card", 2000, customer}));
        QCOMPARE(s->db().first("select order_id, amount from payment_allocations")->values(), QVariantList({second, 2000}));
        QCOMPARE(s->engine.usableCredit(customer), 0);
    }

    // What a tax invoice says is copied onto the order when it is made. The orders are read only
    // after tax has been switched off again, so a value looked up from the current settings would
    // fail here.
    void taxInvoicesFreezeTheirSnapshot()
    {
        s->enableTax();
        // 11500 contains 1500 of VAT; 100 contains 13.
        const qint64 big =
            s->engine.createOrder({.customerId = customer, .lines = {{thobe, "wash_iron", 30}}, .discount = 500}).orderId;
        QCOMPARE(s->orderRow(big).integer(u"total"), 11500);
        // A walk-in order gets a tax invoice too. Its 400 less 300 leaves 100, and 100×15/115 is
        // 13.04, so 13 is VAT and 87 is net.
        const qint64 small = s->engine.createOrder({.lines = {{thobe, "wash_iron", 1}}, .discount = 300}).orderId;
        s->disableTax();
        const qint64 plain = s->thobeOrder(customer, 1);

        const Row b = s->orderRow(big), sm = s->orderRow(small), p = s->orderRow(plain);
        QCOMPARE(b.text(u"invoice_kind"), QStringLiteral("simplified"));
        // The rate is in hundredths of a percent, so 1500 is 15 %.
        QCOMPARE(b.integer(u"vat_rate_bp"), 1500);
        QCOMPARE(b.integer(u"vat_amount"), 1500);
        QCOMPARE(b.integer(u"net_amount"), 10000);
        QCOMPARE(b.text(u"seller_vat"), QStringLiteral("310122393500003"));
        QCOMPARE(b.text(u"seller_name"), QStringLiteral("مؤسسة لومارا للغسيل"));
        QCOMPARE(b.text(u"seller_address"), QStringLiteral("1234، طريق الملك فهد، العليا، الرياض 12345"));
        QCOMPARE(b.text(u"zatca_status"), QStringLiteral("not_sent"));
        // The pattern accepts a random (version 4) UUID in lower case: the third group starts with
        // 4 and the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(b.text(u"uuid")).hasMatch());
        // Tax invoices are numbered in sequence, 1 and then 2, while the plain order made after
        // them has no icv at all.
        QCOMPARE(b.integer(u"icv"), 1);
        QCOMPARE(sm.integer(u"vat_amount"), 13);
        QCOMPARE(sm.integer(u"net_amount"), 87);
        QCOMPARE(sm.integer(u"icv"), 2);
        QVERIFY(sm.text(u"uuid") != b.text(u"uuid"));
        QCOMPARE(p.text(u"invoice_kind"), QStringLiteral("plain"));
        QCOMPARE(p.integer(u"vat_amount"), 0);
        QVERIFY(p.isNull(u"icv"));
        QVERIFY(p.isNull(u"seller_vat"));
    }

    // Follows one order's token through every answer a scan can give here. Only the first scan
    // changes the order; later ones just report where it stands, so scanning twice by accident
    // does no harm.
    void scanningMarksReadyOnceAndQueuesOneMessage()
    {
        const qint64 id = s->thobeOrder(customer, 2);
        const QString token = s->orderRow(id).text(u"scan_token");
        // Moves the clock so that ready_at can be told apart from the time of creation.
        s->now += 5000;
        QList<ScanAction> actions;
        for (int i = 0; i < 3; ++i)
            actions << s->engine.scanOrder(token).action;
        QCOMPARE(actions, QList<ScanAction>({ScanAction::MarkedReady, ScanAction::OpenInvoice, ScanAction::OpenInvoice}));
        QCOMPARE(s->orderRow(id).integer(u"ready_at"), s->now);
        QCOMPARE(s->count("order_history", "source = 'scan'"), 1);
        QCOMPARE(s->count("message_outbox", "template = 'order_ready'"), 1);

        // Undoing puts the order back in progress and clears ready_at, so the next scan marks it
        // ready again.
        s->engine.undoReady(id);
        QCOMPARE(s->orderRow(id).text(u"status"), QStringLiteral("in_progress"));
        QVERIFY(s->orderRow(id).isNull(u"ready_at"));
        QCOMPARE(s->engine.scanOrder(token).action, ScanAction::MarkedReady);
        QCOMPARE(s->count("message_outbox"), 1); // still one ready message
        // An order still in progress has no ready status to undo.
        QCOMPARE(code([&] { s->engine.undoReady(s->thobeOrder(customer, 1)); }), QStringLiteral("invalid_status"));
        QCOMPARE(code([&] { s->engine.scanOrder(QStringLiteral("1234567890")); }), QStringLiteral("order_not_found"));

        // 2×400 is paid in full, so no debt is left when the order is delivered.
        s->engine.confirmDelivery(id, {.payAmount = 800});
        QCOMPARE(s->engine.scanOrder(token).action, ScanAction::AlreadyDelivered);
        const qint64 other = s->thobeOrder(std::nullopt, 1);
        s->engine.cancelOrder(other);
        // A cancelled order's token still resolves, so the result can name the order number and
        // not just refuse.
        const ScanResult cancelled = s->engine.scanOrder(s->orderRow(other).text(u"scan_token"));
        QCOMPARE(cancelled.action, ScanAction::Cancelled);
        QCOMPARE(cancelled.orderNo, s->orderRow(other).integer(u"order_no"));
    }

    void deliveryTakesCreditAndPaymentAndLeavesTheRestAsDebt()
    {
        s->addLot(customer, 500, 10);
        const qint64 id = s->thobeOrder(customer, 5); // 2000
        s->engine.scanOrder(s->orderRow(id).text(u"scan_token"));
        s->now += 1000;
        // The order is worth 2000; 500 of credit and 700 by transfer leave 800. The call returns
        // that rest, and debtOf reports the same amount for the customer.
        const qint64 due = s->engine.confirmDelivery(
            id, {.creditAmount = 500, .payAmount = 700, .payMethod = "transfer", .note = QStringLiteral(" دفعة أولى ")});
        QCOMPARE(due, 800);
        const Row o = s->orderRow(id);
        QCOMPARE(o.text(u"status"), QStringLiteral("delivered"));
        QCOMPARE(o.integer(u"delivered_at"), s->now);
        QCOMPARE(o.integer(u"credit_applied"), 500);
        QCOMPARE(o.integer(u"paid_amount"), 700);
        QCOMPARE(s->db().first("select method, amount, note from payments")->values(), QVariantList({"transfer", 700, "دفعة أولى"}));
        QCOMPARE(s->engine.debtOf(customer), 800);
        QCOMPARE(s->count("order_history", "from_status = 'ready' and to_status = 'delivered' and source = 'manual'"), 1);
    }

    // Each amount is set against an order of 3000 and usable credit of 1000. Some rows break two
    // rules at once, so the expected code also fixes which check comes first.
    void deliveryRefusals_data()
    {
        QTest::addColumn<bool>("walkIn");
        QTest::addColumn<bool>("makeReady");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<qint64>("pay");
        QTest::addColumn<QString>("expected");
        // Paying 2000 of 3000 would leave a debt of 1000 with no customer to owe it.
        QTest::newRow("walk-in paying part") << true << true << qint64(0) << qint64(2000) << "customer_required_for_debt";
        // This would leave a debt as well, but the missing customer is reported for the credit
        // first.
        QTest::newRow("walk-in using credit") << true << true << qint64(100) << qint64(0) << "customer_required";
        QTest::newRow("payment above balance") << false << true << qint64(0) << qint64(3001) << "over_balance";
        // 3001 is above both the balance and the 1000 of usable credit; the balance is checked
        // first.
        QTest::newRow("credit above balance") << false << true << qint64(3001) << qint64(0) << "over_balance";
        // Within the balance of 3000 but one halala more than the customer can use.
        QTest::newRow("credit above usable") << false << true << qint64(1001) << qint64(0) << "insufficient_credit";
        QTest::newRow("still in progress") << false << false << qint64(0) << qint64(3000) << "not_ready";
    }

    void deliveryRefusals()
    {
        QFETCH(bool, walkIn);
        QFETCH(bool, makeReady);
        QFETCH(qint64, credit);
        QFETCH(qint64, pay);
        QFETCH(QString, expected);
        s->addLot(customer, 1000, 10);
        const qint64 id = s->engine
                              .createOrder({.customerId = walkIn ? std::nullopt : std::optional<qint64>(customer),
                                            .lines = {{s->itemId("عباية"), "wash_iron", 3}}})
                              .orderId;
        if (makeReady)
            s->engine.scanOrder(s->orderRow(id).text(u"scan_token"));
        // Taken after the scan, which itself adds history and perhaps a message.
        const QList<qint64> before = footprint(*s);
        const QString statusBefore = s->orderRow(id).text(u"status");
        QCOMPARE(code([&] { s->engine.confirmDelivery(id, {.creditAmount = credit, .payAmount = pay}); }), expected);
        QCOMPARE(footprint(*s), before);
        QCOMPARE(s->orderRow(id).text(u"status"), statusBefore);
    }

    // Each call breaks a rule that the checks before it have let through. The customer has no lots
    // at all, so 401 giving over_balance and 400 giving insufficient_credit shows that the balance
    // is compared before the credit.
    void applyCreditChecksInOrder()
    {
        const qint64 walkIn = s->thobeOrder(std::nullopt, 1);
        const qint64 mine = s->thobeOrder(customer, 1);
        const qint64 gone = s->thobeOrder(customer, 1);
        s->engine.cancelOrder(gone);
        // Each attempt runs in a transaction of its own. The code is picked up outside tx, after
        // the exception has passed through it.
        auto apply = [&](qint64 id, qint64 amount) { return code([&] { s->engine.tx([&] { s->engine.applyCredit(id, amount); }); }); };
        QCOMPARE(apply(gone, 100), QStringLiteral("order_cancelled"));
        QCOMPARE(apply(walkIn, 100), QStringLiteral("customer_required"));
        QCOMPARE(apply(mine, 0), QStringLiteral("invalid_amount"));
        QCOMPARE(apply(mine, 401), QStringLiteral("over_balance"));
        QCOMPARE(apply(mine, 400), QStringLiteral("insufficient_credit"));
        QCOMPARE(apply(424242, 1), QStringLiteral("order_not_found"));
    }

    // Cancelling has to reverse everything the order did: credit goes back to the lots it came
    // from, payments are refunded, the waiting message is stopped and a tax invoice gets a credit
    // note.
    void cancellingGivesBackCreditAndPaymentsAndIssuesCreditNotes()
    {
        s->enableTax();
        const qint64 soon = s->addLot(customer, 4000, 2);
        const qint64 late = s->addLot(customer, 1000, 60);
        // 20 thobes = 8000: 5000 of credit (4000 from the soon lot), 3000 paid.
        const qint64 id = s->engine
                              .createOrder({.customerId = customer,
                                            .lines = {{thobe, "wash_iron", 20}},
                                            .useCredit = true,
                                            .payNow = true})
                              .orderId;
        QCOMPARE(s->orderRow(id).integer(u"credit_applied"), 5000);
        s->engine.scanOrder(s->orderRow(id).text(u"scan_token"));
        QCOMPARE(s->count("message_outbox", "status = 'queued'"), 1);

        // Three days on, the lot of 2 days has ended and the one of 60 days has not, so the two
        // parts of the credit are treated differently.
        s->now += 3 * Shop::kDay; // the soon lot has expired meanwhile
        s->engine.cancelOrder(id);
        const Row o = s->orderRow(id);
        QCOMPARE(o.text(u"status"), QStringLiteral("cancelled"));
        QCOMPARE(o.integer(u"cancelled_at"), s->now);
        QCOMPARE(o.integer(u"paid_amount"), 0);
        QCOMPARE(o.integer(u"credit_applied"), 0);
        // Only the 1000 from the lot that is still running comes back. The 4000 from the ended lot
        // is lost to the customer, and its remaining amount stays 0.
        QCOMPARE(s->db().scalar("select remaining from credit_lots where id = ?", {late}).toLongLong(), 1000);
        QCOMPARE(s->db().scalar("select remaining from credit_lots where id = ?", {soon}).toLongLong(), 0);
        // The ended lot still gets a ledger row, with amount 0, so the history explains why its
        // credit was not returned.
        QCOMPARE(s->db().first("select lot_id, amount, balance_after, note from credit_ledger where kind = 'adjust'")->values(),
                 QVariantList({soon, 0, 0, "lot expired: credit not restored"}));
        QCOMPARE(s->db().first("select lot_id, amount, balance_after from credit_ledger where kind = 'refund'")->values(),
                 QVariantList({late, 1000, 1000}));
        QCOMPARE(s->db().first("select kind, method, amount, note from payments where kind = 'refund'")->values(),
                 QVariantList({"refund", "cash", 3000, "order cancelled"})); // back the way it was paid
        // The allocation of the payment is not deleted but balanced by an opposite one, so the sum
        // for the order is 0.
        QCOMPARE(s->db().scalar("select sum(amount) from payment_allocations where order_id = ?", {id}).toLongLong(), 0);
        // The ready message had not been sent yet, so it is marked failed to keep it from going
        // out for a cancelled order.
        QCOMPARE(s->db().first("select status, error from message_outbox")->values(), QVariantList({"failed", "order_cancelled"}));
        // The note covers the whole invoice of 8000, credit part included, and repeats the VAT
        // stored on the order.
        QCOMPARE(s->db().first("select note_no, amount, vat_amount, created_at from credit_notes")->values(),
                 QVariantList({1, 8000, o.integer(u"vat_amount"), s->now}));
        QCOMPARE(s->count("order_history", "from_status = 'ready' and to_status = 'cancelled'"), 1);

        // The second credit note ever is number 2; a plain order gets none.
        s->engine.cancelOrder(s->thobeOrder(std::nullopt, 1));
        QCOMPARE(s->db().scalar("select max(note_no) from credit_notes").toInt(), 2);
        s->disableTax();
        s->engine.cancelOrder(s->thobeOrder(std::nullopt, 1));
        QCOMPARE(s->count("credit_notes"), 2);
        // The order is already cancelled, so a second attempt is refused and cannot refund twice.
        QCOMPARE(code([&] { s->engine.cancelOrder(id); }), QStringLiteral("invalid_status"));
    }

    // Delivering with no credit and no payment leaves all 400 as debt, which a registered customer
    // may owe. The refused cancellation must leave that debt as it was.
    void deliveredOrdersCannotBeCancelled()
    {
        const qint64 id = s->thobeOrder(customer, 1);
        s->engine.scanOrder(s->orderRow(id).text(u"scan_token"));
        s->engine.confirmDelivery(id, {});
        QCOMPARE(code([&] { s->engine.cancelOrder(id); }), QStringLiteral("invalid_status"));
        QCOMPARE(s->engine.debtOf(customer), 400);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestOrders)
#include "test_orders.moc"
