// The repository: searches, view records, day and tax summaries, and the simple
// customer and catalogue writes. Every row is written with plain SQL, so these
// tests stand on the table layout alone.
#include "domain/repository.h"
#include "storage/schema.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QHash>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace testsupport;

namespace {

// Times in these tests are counted in milliseconds, as QDateTime::toMSecsSinceEpoch gives them, so
// a day is 24 * 60 * 60 * 1000 = 86400000. Adding or taking away 1 therefore probes the exact edge
// of an expiry or a period.
constexpr qint64 kDay = 86400000;
// 2024-03-10 09:00 in Riyadh.
constexpr qint64 kNow = 1710050400000;

// Bridges an optional to a bound SQL value: an empty optional becomes an invalid QVariant, which
// ends up as null in the column. Tests use it for walk-in orders and for ledger rows that belong
// to no order.
QVariant orNull(std::optional<qint64> v)
{
    return v ? QVariant(*v) : QVariant();
}

// A shop on an in-memory database with a clock the test sets by hand.
struct Fixture {
    // The engine's clock is a lambda that reads this field each time it is asked, so assigning to
    // it halfway through a test moves time for the next repository call. Rows already written keep
    // the time they were given.
    qint64 now = kNow;
    Engine engine;
    // Member order matters here: C++ initialises members in the order they are declared, and the
    // repository is built from the engine. Declaring it above the engine would hand it an object
    // whose constructor has not yet run.
    Repository repo;

    Fixture() : engine(openDatabase(), [this] { return now; }), repo(engine) {}
    // The clock lambda holds this fixture's own address. A copied engine would go on reading the
    // time of the fixture it was copied from, so copying is ruled out, and with it the implicit
    // move.
    Fixture(const Fixture &) = delete;

    // Static because it runs inside the constructor's initialiser list, before the engine that
    // takes over the connection exists. Each call opens a separate in-memory database, so a test
    // starts with empty tables and can count on row ids beginning at 1, as several expected values
    // do.
    static Db openDatabase()
    {
        Db db = Db::open(QStringLiteral(":memory:"));
        db.exec(QString::fromUtf8(kCreationScript));
        addLayoutFunctions(db);
        ensureIndexes(db);
        // SQLite keeps foreign key enforcement as a setting of the connection, normally off until
        // asked for. With it on, a row that names a parent through a declared foreign key must
        // find that parent, so helpers have to insert customers before their orders and lots.
        db.exec(QStringLiteral("pragma foreign_keys = on"));
        return db;
    }

    // Returns the engine's own connection, the one the repository works on. Rows inserted through
    // it are therefore visible to the repository at once, and inTransaction() on it tells whether
    // a repository call left a transaction open.
    Db &db() { return engine.db(); }

    // Stores the phone exactly as given, without the normalising that saveCustomer does. Callers
    // should pass the nine-digit form, such as 512345678, or the phone searches will compare
    // against something the repository would not have stored.
    qint64 addCustomer(const QString &name, const QString &phone, bool optIn = true)
    {
        db().run(QStringLiteral("insert into customers (name, phone, whatsapp_opt_in, created_at) values (?, ?, ?, ?)"),
                 {name, phone, optIn ? 1 : 0, now});
        return db().lastInsertId();
    }

    // Writes the same amount to subtotal and total, so a test that wants a discount has to update
    // the row afterwards. The scan token is 1000000000 plus the order number, which keeps tokens
    // distinct and predictable: order 40 gets 1000000040. An omitted creation time means the
    // fixture's current time.
    qint64 addOrder(qint64 orderNo, std::optional<qint64> customerId, const QString &status = QStringLiteral("in_progress"),
                    qint64 total = 1000, qint64 paid = 0, qint64 credit = 0, std::optional<qint64> createdAt = {})
    {
        db().run(QStringLiteral("insert into orders (order_no, customer_id, status, subtotal, total, paid_amount, "
                                "credit_applied, scan_token, created_at) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {orderNo, orNull(customerId), status, total, total, paid, credit,
                  QString::number(1000000000 + orderNo), createdAt.value_or(now)});
        return db().lastInsertId();
    }

    // Turns an order into a simplified tax invoice with the given figures.
    void makeSimplified(qint64 orderId, qint64 vat, qint64 net)
    {
        // The rate is in hundredths of a percent, so 1500 is 15 %: a net of 2000 carries 300 of
        // VAT. The order's total is left alone, so callers must pass figures that add up to it,
        // here 2000 + 300 = 2300.
        db().run(QStringLiteral("update orders set invoice_kind = 'simplified', vat_rate_bp = 1500, vat_amount = ?, "
                                "net_amount = ? where id = ?"),
                 {vat, net, orderId});
    }

    // Adds only the note. The order's status does not change with it, so a test that wants a
    // cancelled order with a note has to write both. The amount includes the VAT, as in 2300 with
    // 300 of VAT.
    void addCreditNote(qint64 noteNo, qint64 orderId, qint64 amount, qint64 vat, qint64 at)
    {
        db().run(QStringLiteral("insert into credit_notes (note_no, order_id, amount, vat_amount, created_at) "
                                "values (?, ?, ?, ?, ?)"),
                 {noteNo, orderId, amount, vat, at});
    }

    // The default unit is QString(""), which is empty but not null, so a line counted in pieces
    // holds an empty text. Lines measured in metres pass "m" instead.
    void addLine(qint64 orderId, const QString &item, const QString &type, qint64 qty, qint64 price,
                 const QString &unit = QString(""))
    {
        db().run(QStringLiteral("insert into order_lines (order_id, item_name, service_type, unit, qty, unit_price) "
                                "values (?, ?, ?, ?, ?, ?)"),
                 {orderId, item, type, unit, qty, price});
    }

    // The status is stored as passed and is not worked out from the expiry. That lets a test
    // create a lot that is still marked active although its time has run out, the case in which
    // the repository must go by the clock. No ledger row is written for the lot.
    qint64 addLot(qint64 customerId, qint64 credit, qint64 remaining, qint64 expiresAt,
                  const QString &status = QStringLiteral("active"), std::optional<qint64> purchasedAt = {})
    {
        db().run(QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, remaining, "
                                "purchased_at, expires_at, status) values (?, 'باقة 100', 10000, ?, ?, ?, ?, ?)"),
                 {customerId, credit, remaining, purchasedAt.value_or(now - kDay), expiresAt, status});
        return db().lastInsertId();
    }

    qint64 addItem(const QString &name, qint64 sortOrder, bool active = true)
    {
        db().run(QStringLiteral("insert into items (name, active, sort_order, created_at) values (?, ?, ?, 0)"),
                 {name, active ? 1 : 0, sortOrder});
        return db().lastInsertId();
    }

    void addPrice(qint64 itemId, const QString &type, qint64 price)
    {
        db().run(QStringLiteral("insert into item_prices (item_id, service_type, price) values (?, ?, ?)"),
                 {itemId, type, price});
    }

    // The stored prices of an item as "type=price", by type.
    QStringList storedPrices(qint64 itemId)
    {
        QStringList out;
        // Reads the price table directly instead of going through items(), so a row that items()
        // left out of its result would still show up here.
        for (const Row &r : db().query(QStringLiteral("select service_type, price from item_prices where item_id = ? "
                                                      "order by service_type"),
                                       {itemId}))
            out << r.at(0).toString() + "=" + QString::number(r.at(1).toLongLong());
        return out;
    }
};

// Keeps the rows in the order they came, so comparing the result with a list checks the sorting as
// well as the selection.
QList<qint64> orderNumbers(const QList<OrderRow> &rows)
{
    QList<qint64> out;
    for (const OrderRow &r : rows)
        out << r.orderNo;
    return out;
}

QStringList customerNames(const QList<CustomerView> &rows)
{
    QStringList out;
    for (const CustomerView &c : rows)
        out << c.name;
    return out;
}

// The order of these seven figures has to match the expected lists in taxReportIsHalfOpen_data,
// which are compared by position. Moving one here without moving it there would compare, say, net
// with VAT.
QList<qint64> taxFields(const TaxReport &t)
{
    return {t.invoiceCount, t.gross, t.net, t.vat, t.noteCount, t.noteGross, t.noteVat};
}

// Turns the outcome of an action into a text that can be compared: the error code if a DomainError
// was thrown, otherwise a null string, which compares equal to "". Other exceptions are not
// caught, so a DbError passes through and fails the test instead of looking like a missing code.
QString codeOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const DomainError &e) {
        return e.code();
    }
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner named with the suffix _data
// once for each row of that partner's table. Tests that need a database build their own Fixture,
// so neither row order nor an earlier failure can leave data behind for the next run.
class TestRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---------------------------------------------------------------- search texts

    void searchTexts_data()
    {
        // One input is put through three functions: likeText gives the pattern for names, digits
        // the Latin digits found in the text, and phoneLike the pattern for phones, which is empty
        // when the input should not search phones at all.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("like");
        QTest::addColumn<QString>("digitText");
        QTest::addColumn<QString>("phone");
        QTest::newRow("name") << QStringLiteral("محمد") << QStringLiteral("%محمد%") << "" << "";
        // The name pattern is built from a folded spelling: alef loses its hamza and taa marbuta
        // becomes haa. Stored names have to be folded the same way when they are compared, which
        // the arabicSpellingsFindTheSameName test covers.
        QTest::newRow("name in its folded form") << QStringLiteral("أسامة") << QStringLiteral("%اسامه%") << "" << "";
        QTest::newRow("wildcards are escaped") << "50%_off" << "%50\\%\\_off%" << "50" << "";
        // The order of escaping matters. Doubling the backslash first and then escaping the
        // percent sign gives a, two backslashes, then an escaped percent. The other way round, the
        // backslash just added before the percent would be doubled too, and the percent would be a
        // wildcard again.
        QTest::newRow("backslash escaped before the rest") << "a\\%" << "%a\\\\\\%%" << "" << "";
        // Four digits are the least that search phones. The count is taken after the prefixes are
        // dropped, as the rows below show: 0512 has four digits, but without the trunk 0 only 512
        // is left, so its phone pattern is empty.
        QTest::newRow("four digits search phones") << "5123" << "%5123%" << "5123" << "%5123%";
        QTest::newRow("three digits do not") << "512" << "%512%" << "512" << "";
        QTest::newRow("trunk 0 dropped") << "0512" << "%0512%" << "0512" << "";
        // Both prefixes go, one after the other: 9660501 loses 966, then the 0, and leaves 501,
        // which is too short to search phones. The digit text keeps all seven digits.
        QTest::newRow("country code and 0 dropped") << "9660501" << "%9660501%" << "9660501" << "";
        QTest::newRow("country code with signs")
            << "+966 50 123-4567" << "%+966 50 123-4567%" << "966501234567" << "%501234567%";
        // Arabic-Indic digits become Latin ones in the digit text and the phone pattern, but the
        // name pattern keeps them as typed. A name written with Latin digits is therefore not
        // found through them.
        QTest::newRow("arabic-indic") << QStringLiteral("٠٥٠١٢٣٤٥٦٧") << QStringLiteral("%٠٥٠١٢٣٤٥٦٧%")
                                      << "0501234567" << "%501234567%";
        QTest::newRow("extended arabic-indic") << QStringLiteral("۵۱۲۳") << QStringLiteral("%۵۱۲۳%") << "5123"
                                               << "%5123%";
        QTest::newRow("digits among letters") << QStringLiteral("ab١٢x3") << QStringLiteral("%ab١٢x3%") << "123" << "";
        // Empty input gives the pattern of two wildcards, which matches whatever text is there, so
        // an empty search box narrows nothing by name.
        QTest::newRow("empty") << "" << "%%" << "" << "";
    }

    void searchTexts()
    {
        QFETCH(QString, input);
        QFETCH(QString, like);
        QFETCH(QString, digitText);
        QFETCH(QString, phone);
        QCOMPARE(likeText(input), like);
        QCOMPARE(digits(input), digitText);
        QCOMPARE(phoneLike(input), phone);
    }

    // ---------------------------------------------------------------- orders

    void orderSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status"); // "" for any
        QTest::addColumn<QList<qint64>>("expected");
        // The orders are created in the body in the sequence 12, 120, 7, 8, 9, 10, 11, 13, all at
        // the same moment. With equal times, newest first comes down to the reverse of that
        // sequence and not to the order numbers.
        QTest::newRow("everything, newest first") << "" << "" << QList<qint64>{13, 11, 10, 9, 8, 7, 120, 12};
        // Order 12 matches by its exact number and order 7 through its customer's name, which
        // contains 12. Order 120 is not an exact match, and although its customer's phone
        // 512345678 contains 12, two digits do not search phones.
        QTest::newRow("exact number and name part, no phone") << "12" << "" << QList<qint64>{7, 12};
        QTest::newRow("surrounding spaces") << "  12 " << "" << QList<qint64>{7, 12};
        // Here the digits are converted for the number comparison, which finds order 12, while the
        // name pattern keeps the Arabic-Indic digits and so misses the customer whose name ends in
        // a Latin 12.
        QTest::newRow("arabic-indic number") << QStringLiteral("١٢") << "" << QList<qint64>{12};
        QTest::newRow("phone part") << "2345" << "" << QList<qint64>{13, 120};
        QTest::newRow("phone part in arabic-indic") << QStringLiteral("٢٣٤٥") << "" << QList<qint64>{13, 120};
        QTest::newRow("phone with 0") << "0512345678" << "" << QList<qint64>{13, 120};
        QTest::newRow("phone with country code") << "+966 512 345 678" << "" << QList<qint64>{13, 120};
        // The shop also has a customer whose name contains 500. An unescaped percent sign would
        // match that name as well and add order 9 to the result.
        QTest::newRow("percent is literal") << "50%" << "" << QList<qint64>{8};
        QTest::newRow("underscore is literal") << "Sam_1" << "" << QList<qint64>{10};
        QTest::newRow("latin case ignored") << "sam" << "" << QList<qint64>{11, 10};
        QTest::newRow("status only") << "" << "in_progress" << QList<qint64>{13, 11, 9, 8, 12};
        QTest::newRow("status and name") << QStringLiteral("سارة") << "ready" << QList<qint64>{120};
        QTest::newRow("nothing matches") << QStringLiteral("لا أحد") << "" << QList<qint64>{};
        // The typed digits are compared with the order number as they stand, so 012 is not 12. For
        // a phone search the 0 is dropped, which leaves two digits, too few to search with.
        QTest::newRow("a leading zero is not the number") << "012" << "" << QList<qint64>{};
        // These 23 digits do not fit a 64-bit integer, whose largest value has 19. The search has
        // to come back empty, neither failing nor wrapping round to some real order number.
        QTest::newRow("digits beyond any number") << "99999999999999999999999" << "" << QList<qint64>{};
    }

    void orderSearch()
    {
        QFETCH(QString, text);
        QFETCH(QString, status);
        QFETCH(QList<qint64>, expected);
        Fixture f;
        const qint64 named12 = f.addCustomer(QStringLiteral("عميل 12"), "501112222");
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), "512345678");
        const qint64 fifty = f.addCustomer(QStringLiteral("خصم 50%"), "533333333");
        const qint64 fiveHundred = f.addCustomer(QStringLiteral("خصم 500"), "544444444");
        const qint64 underscore = f.addCustomer(QStringLiteral("Sam_1"), "555555555");
        const qint64 x = f.addCustomer(QStringLiteral("Samx1"), "566666666");
        f.addOrder(12, std::nullopt);
        f.addOrder(120, sara, QStringLiteral("ready"));
        f.addOrder(7, named12, QStringLiteral("delivered"));
        f.addOrder(8, fifty);
        f.addOrder(9, fiveHundred);
        f.addOrder(10, underscore, QStringLiteral("cancelled"));
        f.addOrder(11, x);
        f.addOrder(13, sara);

        // An empty status in the table stands for no filter, so it is passed on as an empty
        // optional. Passing the empty text itself would ask for orders whose status is "".
        const auto rows = f.repo.orders(text, status.isEmpty() ? std::nullopt : std::optional<QString>(status));
        QCOMPARE(orderNumbers(rows), expected);
    }

    void orderRowsCarryTheirFigures()
    {
        Fixture f;
        const qint64 c = f.addCustomer(QStringLiteral("سارة"), "512345678");
        const qint64 withLines = f.addOrder(5, c, QStringLiteral("delivered"), 2500, 1000, 500, kNow - 60000);
        f.addLine(withLines, QStringLiteral("ثوب"), "wash_iron", 2, 500);
        f.addLine(withLines, QStringLiteral("سجاد"), "wash_iron", 3, 500, "m");
        f.addOrder(6, std::nullopt);

        const QList<OrderRow> rows = f.repo.orders();
        QCOMPARE(rows.size(), 2);
        // The walk-in order has neither customer id nor name, and its piece count is 0 and not
        // null although it has no lines. Its id is 2 because it is the second order written to a
        // fresh database.
        const OrderRow walkIn{2, 6, std::nullopt, std::nullopt, "in_progress", 1000, 0, 0, 0, kNow};
        QCOMPARE(rows[0], walkIn);
        // The piece count of 5 is the sum of the line quantities, 2 + 3, and not the number of
        // lines. The line measured in metres adds its quantity like the other one.
        const OrderRow sold{withLines, 5, c, QStringLiteral("سارة"), "delivered", 2500, 1000, 500, 5, kNow - 60000};
        QCOMPARE(rows[1], sold);
    }

    void orderListStopsAt300()
    {
        Fixture f;
        // The recursive query writes 305 orders in one statement, with order number and creation
        // time both equal to k. The cut must come after the sort: the 300 newest are 305 down to
        // 6, and the five oldest fall away.
        f.db().run(QStringLiteral(
            "with recursive n(k) as (select 1 union all select k + 1 from n where k < 305) "
            "insert into orders (order_no, subtotal, total, scan_token, created_at) select k, 100, 100, 'T' || k, k from n"));
        const QList<OrderRow> rows = f.repo.orders();
        QCOMPARE(rows.size(), 300);
        QCOMPARE(rows.first().orderNo, 305);
        QCOMPARE(rows.last().orderNo, 6);
    }

    void orderDetailOfACustomerOrder()
    {
        Fixture f;
        const qint64 c = f.addCustomer(QStringLiteral("سارة"), "512345678", false);
        const qint64 id = f.addOrder(40, c, QStringLiteral("delivered"), 1500, 1500);
        // The order helper stores one amount as both subtotal and total, so the discount is put in
        // afterwards: 1800 - 300 = 1500. The lines agree with it, as 2 * 600 + 1 * 600 is 1800.
        f.db().run(QStringLiteral("update orders set subtotal = 1800, discount = 300, notes = 'بدون كي', "
                                  "special = '{\"finish\":\"hang\",\"starch\":\"heavy\"}', delivered_at = ? where id = ?"),
                   {kNow + 5, id});
        // Lines in id order, not by name.
        f.addLine(id, QStringLiteral("ثوب"), "wash_iron", 2, 600);
        f.addLine(id, QStringLiteral("بشت"), "steam", 1, 600);
        // The first step of an order has no earlier status, so from_status is null and must come
        // back as an empty optional and not as an empty text.
        f.db().run(QStringLiteral("insert into order_history (order_id, from_status, to_status, source, changed_at) values "
                                  "(?, null, 'in_progress', 'create', 1), (?, 'in_progress', 'ready', 'scan', 2), "
                                  "(?, 'ready', 'delivered', 'manual', 3)"),
                   {id, id, id});

        const auto d = f.repo.orderDetail(id);
        QVERIFY(d);
        // The detail must carry the very row the list shows, with the same customer name and piece
        // count. If the two reads worked out these figures differently, the list and the opened
        // order would disagree.
        QCOMPARE(d->row, f.repo.orders().first());
        QCOMPARE(d->scanToken, QStringLiteral("1000000040"));
        QCOMPARE(d->subtotal, 1800);
        QCOMPARE(d->discount, 300);
        QCOMPARE(d->notes, std::optional<QString>(QStringLiteral("بدون كي")));
        QCOMPARE(d->deliveredAt, std::optional<qint64>(kNow + 5));
        QCOMPARE(d->lines, (QList<LineView>{{QStringLiteral("ثوب"), "wash_iron", 2, 600, ""},
                                            {QStringLiteral("بشت"), "steam", 1, 600, ""}}));
        QCOMPARE(d->history, (QList<HistoryView>{{std::nullopt, "in_progress", "create", 1},
                                                 {QStringLiteral("in_progress"), "ready", "scan", 2},
                                                 {QStringLiteral("ready"), "delivered", "manual", 3}}));
        QVERIFY(d->customer);
        // The same rule holds for the customer part: it has to equal what customer() returns,
        // including worked-out figures such as credit and debt. The opt-in is false here because
        // true is the helper's default and would prove less.
        QCOMPARE(*d->customer, *f.repo.customer(c));
        QCOMPARE(d->customer->whatsappOptIn, false);
        // Read back as stored; printing puts the groups in their fixed order later.
        QCOMPARE(d->special, (SpecialOptions{{"finish", "hang"}, {"starch", "heavy"}}));
        // The order was never turned into a simplified invoice, so the tax part must be absent
        // altogether and not present with zeros.
        QVERIFY(!d->tax);
    }

    void orderDetailOfAWalkInOrder()
    {
        Fixture f;
        const qint64 id = f.addOrder(41, std::nullopt);
        // Text that cannot be parsed as JSON must not stop the order from opening. It reads as no
        // special options, and the rest of the detail is still returned.
        f.db().run(QStringLiteral("update orders set special = 'not json' where id = ?"), {id});
        const auto d = f.repo.orderDetail(id);
        QVERIFY(d);
        QVERIFY(!d->customer);
        QVERIFY(!d->row.customerName);
        QVERIFY(d->special.isEmpty());
        QVERIFY(d->lines.isEmpty());
        QVERIFY(!d->notes);
        QVERIFY(!d->deliveredAt);
        // This order is the only one in the database, so the next id belongs to nothing. An
        // unknown id gives an empty optional, not an exception.
        QVERIFY(!f.repo.orderDetail(id + 1));
    }

    void orderDetailTax_data()
    {
        QTest::addColumn<bool>("withSeller");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("simplified invoice") << true << false;
        QTest::newRow("seller texts null") << false << false;
        QTest::newRow("cancelled with credit note") << true << true;
    }

    void orderDetailTax()
    {
        QFETCH(bool, withSeller);
        QFETCH(bool, cancelled);
        Fixture f;
        // Another order's credit note comes first, so the number is not simply 1.
        const qint64 other = f.addOrder(1, std::nullopt, QStringLiteral("cancelled"), 115);
        f.makeSimplified(other, 15, 100);
        f.addCreditNote(1, other, 115, 15, kNow - 10);

        const qint64 id = f.addOrder(2, std::nullopt, cancelled ? QStringLiteral("cancelled") : QStringLiteral("ready"), 2300);
        f.makeSimplified(id, 300, 2000);
        if (withSeller)
            f.db().run(QStringLiteral("update orders set seller_vat = '300000000000003', seller_name = 'مغسلة النور', "
                                      "seller_address = '1234، الملك فهد، العليا، الرياض 12345' where id = ?"),
                       {id});
        if (cancelled)
            f.addCreditNote(2, id, 2300, 300, kNow + 7);

        const auto d = f.repo.orderDetail(id);
        QVERIFY(d && d->tax);
        const InvoiceTax &t = *d->tax;
        QCOMPARE(t.vatAmount, 300);
        QCOMPARE(t.netAmount, 2000);
        QCOMPARE(t.vatRateBp, 1500);
        // When the test writes no seller texts, the columns are null in the database and are
        // expected back as empty strings.
        QCOMPARE(t.sellerVat, withSeller ? QStringLiteral("300000000000003") : QString(""));
        QCOMPARE(t.sellerName, withSeller ? QStringLiteral("مغسلة النور") : QString(""));
        QCOMPARE(t.sellerAddress, withSeller ? QStringLiteral("1234، الملك فهد، العليا، الرياض 12345") : QString(""));
        // A separate check is needed because Qt treats a null QString and an empty one as equal,
        // so the comparisons above would pass for either. Only isNull() tells them apart.
        QVERIFY(!t.sellerVat.isNull() && !t.sellerName.isNull() && !t.sellerAddress.isNull()); // "", not null
        QCOMPARE(t.noteNo, cancelled ? std::optional<qint64>(2) : std::nullopt);
        QCOMPARE(t.noteCreatedAt, cancelled ? std::optional<qint64>(kNow + 7) : std::nullopt);
        QCOMPARE(t.isCreditNote(), cancelled);
    }

    void orderLookUps_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("expected"); // order numbers
        const qint64 t = kNow;
        // The lookup covers one second starting at the given time: from time up to but not
        // including time + 1000. Order 1 at the start and order 2 at 999 ms are found, while order
        // 3, exactly 1000 ms later, falls outside.
        QTest::newRow("the second from its start") << t << qint64(1150) << QList<qint64>{1, 2};
        QTest::newRow("next second") << t + 1000 << qint64(1150) << QList<qint64>{3};
        // The window starts at the time given and is not rounded to a whole second. From t - 1 it
        // reaches t + 998, so it takes in order 4 at t - 1 and order 1 at t, and leaves out order
        // 2 at t + 999.
        QTest::newRow("a millisecond earlier") << t - 1 << qint64(1150) << QList<qint64>{1, 4};
        QTest::newRow("other total") << t << qint64(1151) << QList<qint64>{5};
        QTest::newRow("no such total") << t << qint64(999) << QList<qint64>{};
    }

    void orderLookUps()
    {
        QFETCH(qint64, time);
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, expected);
        Fixture f;
        QHash<qint64, qint64> idOf; // order number -> id
        // These orders carry no VAT, so the net equals the total. Only the invoice kind, the time
        // and the total matter to the lookup.
        const auto simplified = [&](qint64 no, qint64 amount, qint64 at) {
            idOf[no] = f.addOrder(no, std::nullopt, QStringLiteral("in_progress"), amount, 0, 0, at);
            f.makeSimplified(idOf[no], 0, amount);
        };
        simplified(1, 1150, kNow);
        simplified(2, 1150, kNow + 999);
        simplified(3, 1150, kNow + 1000);
        simplified(4, 1150, kNow - 1);
        simplified(5, 1151, kNow);
        f.addOrder(6, std::nullopt, QStringLiteral("in_progress"), 1150, 0, 0, kNow); // a plain invoice never matches

        QList<qint64> ids;
        for (qint64 no : expected)
            ids << idOf[no];
        // The table lists order numbers, but the lookup returns row ids. Once translated and
        // sorted, they also require the lookup to return its ids in ascending order.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(f.repo.orderIdsByTaxQr(time, total), ids);

        QCOMPARE(f.repo.orderIdByNo(3), std::optional<qint64>(idOf[3]));
        QCOMPARE(f.repo.orderIdByNo(77), std::nullopt);
    }

    // ---------------------------------------------------------------- customers

    void customerFiguresFollowTheClock()
    {
        Fixture f;
        const qint64 c = f.addCustomer(QStringLiteral("سارة"), "512345678");
        // Only the first two lots count towards the credit: 3000 + 2000 = 5000. A lot is usable
        // while its expiry lies after the current time, so the one that ends exactly now adds
        // nothing, even though it is still marked active with 4000 left.
        f.addLot(c, 3000, 3000, kNow + 10 * kDay);
        f.addLot(c, 2000, 2000, kNow + 2 * kDay);
        f.addLot(c, 1000, 0, kNow + kDay);                          // spent: no expiry to show
        f.addLot(c, 4000, 4000, kNow);                              // its moment has come
        f.addLot(c, 5000, 0, kNow - kDay, QStringLiteral("expired"));
        // This order leaves a debt of 10000 - 3000 paid - 2000 from credit = 5000. The next one is
        // paid in full, and the orders in progress and cancelled add nothing because only
        // delivered orders are owed.
        f.addOrder(1, c, QStringLiteral("delivered"), 10000, 3000, 2000);
        f.addOrder(2, c, QStringLiteral("delivered"), 5000, 5000);
        f.addOrder(3, c, QStringLiteral("in_progress"), 7000);
        f.addOrder(4, c, QStringLiteral("cancelled"), 8000);
        const qint64 other = f.addCustomer(QStringLiteral("نورة"), "598765432");
        f.addLot(other, 9000, 9000, kNow + kDay);
        f.addOrder(5, other, QStringLiteral("delivered"), 900);

        const CustomerView expected{c, QStringLiteral("سارة"), "512345678", true, 5000, 5000, kNow + 2 * kDay};
        QCOMPARE(f.repo.customer(c), std::optional<CustomerView>(expected));
        QCOMPARE(f.repo.customers().first(), expected);

        // Past the sooner lot's expiry it stops counting, marked or not.
        f.now = kNow + 2 * kDay;
        // Only the clock has moved; no row was changed in between. The 2000 lot ends exactly now
        // and drops out, so the credit falls to 3000 and the next expiry moves to the other lot,
        // while the debt stays as it was.
        const auto later = f.repo.customer(c);
        QCOMPARE(later->credit, 3000);
        QCOMPARE(later->nextExpiry, std::optional<qint64>(kNow + 10 * kDay));
        QCOMPARE(later->debt, 5000);
        f.now = kNow + 10 * kDay;
        QCOMPARE(f.repo.customer(c)->credit, 0);
        QCOMPARE(f.repo.customer(c)->nextExpiry, std::nullopt);

        QCOMPARE(f.repo.customer(other + 1), std::nullopt);
    }

    // The whole list is read in one pass; every customer's figures are those the
    // single-customer read gives, however the lots and orders mix.
    void customerListMatchesEachCustomer()
    {
        Fixture f;
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), "512345678");
        f.addLot(sara, 3000, 3000, kNow + 10 * kDay);
        f.addLot(sara, 2000, 2000, kNow + 2 * kDay);
        f.addLot(sara, 1000, 0, kNow + kDay);                          // spent: no expiry
        f.addLot(sara, 4000, 4000, kNow);                              // ends now
        // This lot still has 500 left and its expiry lies ahead, yet its status excludes it.
        // Together with the lot above, which ends now but is marked active, it shows that both the
        // status and the clock must allow a lot.
        f.addLot(sara, 5000, 500, kNow + kDay, QStringLiteral("expired"));
        f.addOrder(1, sara, QStringLiteral("delivered"), 10000, 3000, 2000);
        f.addOrder(2, sara, QStringLiteral("delivered"), 5000, 5000);
        f.addOrder(3, sara, QStringLiteral("cancelled"), 8000);
        const qint64 amal = f.addCustomer(QStringLiteral("أمل"), "500000012");
        f.addLot(amal, 900, 0, kNow + kDay);                           // credit 0, nothing to expire
        // The debt expected for this customer is 700 - 100 + 300 = 900. The order that is merely
        // ready adds nothing to it.
        f.addOrder(4, amal, QStringLiteral("delivered"), 700, 100);
        f.addOrder(5, amal, QStringLiteral("delivered"), 300);
        f.addOrder(6, amal, QStringLiteral("ready"), 400);
        const qint64 zaid = f.addCustomer(QStringLiteral("زيد"), "500000013");
        f.addLot(zaid, 100, 100, kNow + 5 * kDay, QStringLiteral("void"));
        f.addOrder(7, zaid, QStringLiteral("cancelled"), 2000);
        const qint64 bare = f.addCustomer(QStringLiteral("بلا"), "500000014", false);
        f.addOrder(8, std::nullopt, QStringLiteral("delivered"), 999);  // walk-in: nobody's debt
        // Names sort as SQLite sorts them, by code point: U+FEFB before U+1D400,
        // which UTF-16 code units would put the other way round; then by id.
        const qint64 la = f.addCustomer(QStringLiteral("\uFEFB"), "500000015");
        const qint64 math = f.addCustomer(QStringLiteral("\U0001D400"), "500000016");
        const qint64 math2 = f.addCustomer(QStringLiteral("\U0001D400"), "500000017");

        const QList<CustomerView> expected{
            {amal, QStringLiteral("أمل"), "500000012", true, 0, 900, std::nullopt},
            {bare, QStringLiteral("بلا"), "500000014", false, 0, 0, std::nullopt},
            {zaid, QStringLiteral("زيد"), "500000013", true, 0, 0, std::nullopt},
            {sara, QStringLiteral("سارة"), "512345678", true, 5000, 5000, kNow + 2 * kDay},
            {la, QStringLiteral("\uFEFB"), "500000015", true, 0, 0, std::nullopt},
            {math, QStringLiteral("\U0001D400"), "500000016", true, 0, 0, std::nullopt},
            {math2, QStringLiteral("\U0001D400"), "500000017", true, 0, 0, std::nullopt},
        };
        // Comparing the whole list checks the order and the figures together. The loop that
        // follows then asks for each customer singly, so a change to how one of the two reads
        // counts lots or orders fails here unless the other is changed with it.
        QCOMPARE(f.repo.customers(), expected);
        for (const CustomerView &c : expected)
            QCOMPARE(f.repo.customer(c.id), std::optional<CustomerView>(c));
        QCOMPARE(f.repo.customers({.onlyWithCredit = true}), QList<CustomerView>{expected.at(3)});
    }

    void customerSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QString mohammed = QStringLiteral("محمد العتيبي");
        const QString noura = QStringLiteral("نورة");
        // The percent sign sorts before the digit 0, which puts "Ali 100%" ahead of "Ali 1000".
        // Latin names come before Arabic ones because their code points are lower.
        QTest::newRow("everyone by name") << "" << QStringList{"Ali 100%", "Ali 1000", mohammed, noura};
        QTest::newRow("name part") << QStringLiteral("العتيبي") << QStringList{mohammed};
        QTest::newRow("phone digits") << "1234" << QStringList{"Ali 1000", mohammed};
        QTest::newRow("arabic-indic phone digits") << QStringLiteral("١٢٣٤") << QStringList{"Ali 1000", mohammed};
        QTest::newRow("extended arabic-indic") << QStringLiteral("۱۲۳۴") << QStringList{"Ali 1000", mohammed};
        QTest::newRow("with trunk 0") << "0501234567" << QStringList{mohammed};
        QTest::newRow("with country code") << "+966501234567" << QStringList{mohammed};
        QTest::newRow("percent literal") << "100%" << QStringList{"Ali 100%"};
        QTest::newRow("underscore literal") << "_" << QStringList{};
        // A customer's code is the row id, and "Ali 1000" is the third customer added in the body.
        // Other phones contain a 3 as well, but a single digit does not search phones, so they
        // stay out.
        QTest::newRow("customer code") << "3" << QStringList{"Ali 1000"};
        QTest::newRow("customer code in arabic-indic") << QStringLiteral("٣") << QStringList{"Ali 1000"};
        // Two of the stored phones contain 98, so this row would return them if the four-digit
        // minimum were dropped. Read as a customer code, 98 belongs to nobody.
        QTest::newRow("two phone digits search nothing") << "98" << QStringList{};
    }

    void customerSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        Fixture f;
        f.addCustomer(QStringLiteral("محمد العتيبي"), "501234567");
        f.addCustomer(QStringLiteral("Ali 100%"), "509998877");
        f.addCustomer(QStringLiteral("Ali 1000"), "512340000");
        f.addCustomer(QStringLiteral("نورة"), "598765432");
        QCOMPARE(customerNames(f.repo.customers({.query = query})), expected);
    }

    // The usual ways of writing the same Arabic name find it on both searches,
    // typed either way round: hamza and madda on alef, taa marbuta or haa, alef
    // maqsura or yaa, tatweel and short vowels.
    void arabicSpellingsFindTheSameName_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected"); // customers in name order
        const QString ibrahim = QStringLiteral("إبراهيم الأحمد");
        const QString ahmad = QStringLiteral("أحمد");
        const QString amina = QStringLiteral("آمنة");
        const QString mustafa = QStringLiteral("مصطفى");
        const QString muhammad = QStringLiteral("مُحَمَّد");
        const QString ali = QStringLiteral("علـــي");
        const QString osama = QStringLiteral("أسامة 77");
        QTest::newRow("bare alef for hamza below") << QStringLiteral("ابراهيم") << QStringList{ibrahim};
        // The second name is found too, because folding applies to the whole stored name and not
        // only to its first word: the family name also contains these letters once its hamza is
        // gone.
        QTest::newRow("bare alef for hamza above") << QStringLiteral("احمد") << QStringList{ahmad, ibrahim};
        QTest::newRow("as written") << QStringLiteral("إبراهيم") << QStringList{ibrahim};
        QTest::newRow("madda and haa for taa marbuta") << QStringLiteral("امنه") << QStringList{amina};
        QTest::newRow("yaa for alef maqsura") << QStringLiteral("مصطفي") << QStringList{mustafa};
        QTest::newRow("no short vowels typed") << QStringLiteral("محمد") << QStringList{muhammad};
        // Marks typed in the query must be dropped just as those in the stored names are. If only
        // one side were folded, this row or the one before it would find nothing.
        QTest::newRow("short vowels typed") << QStringLiteral("أَحْمَد") << QStringList{ahmad, ibrahim};
        QTest::newRow("no tatweel typed") << QStringLiteral("علي") << QStringList{ali};
        QTest::newRow("tatweel typed") << QStringLiteral("عـلي") << QStringList{ali};
        QTest::newRow("with digits and spaces") << QStringLiteral("  اسامه 77 ") << QStringList{osama};
        QTest::newRow("another name") << QStringLiteral("احمر") << QStringList{};
    }

    void arabicSpellingsFindTheSameName()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        Fixture f;
        const QStringList names{QStringLiteral("إبراهيم الأحمد"), QStringLiteral("أحمد"),   QStringLiteral("آمنة"),
                                QStringLiteral("مصطفى"),          QStringLiteral("مُحَمَّد"), QStringLiteral("علـــي"),
                                QStringLiteral("أسامة 77")};
        // Each customer has one order, numbered 101, 102, ... in this order.
        QMap<QString, qint64> orderOf;
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Adding the index to 10000000 and putting a 5 in front gives distinct nine-digit
            // phones: 510000000, 510000001 and so on.
            const qint64 id = f.addCustomer(names.at(i), QStringLiteral("5%1").arg(10000000 + i));
            f.addOrder(101 + i, id);
            orderOf.insert(names.at(i), 101 + i);
        }
        // Only the set of names matters here, so both lists are sorted before they are compared.
        // The customers' own order is covered by other tests.
        QStringList found = customerNames(f.repo.customers({.query = query}));
        found.sort();
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(found, sortedExpected);

        // The same query goes through the order search, which must recognise the customer names in
        // the same way. Its results are order numbers, so the expected names are translated
        // through orderOf.
        QList<qint64> orders = orderNumbers(f.repo.orders(query, std::nullopt));
        std::sort(orders.begin(), orders.end());
        QList<qint64> expectedOrders;
        for (const QString &name : expected)
            expectedOrders << orderOf.value(name);
        std::sort(expectedOrders.begin(), expectedOrders.end());
        QCOMPARE(orders, expectedOrders);
    }

    void customerFilters_data()
    {
        QTest::addColumn<bool>("onlyDebtors");
        QTest::addColumn<bool>("onlyWithCredit");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << false << false << QStringList{"a debt", "b credit", "c both", "d neither"};
        QTest::newRow("debtors") << true << false << QStringList{"a debt", "c both"};
        QTest::newRow("with credit") << false << true << QStringList{"b credit", "c both"};
        QTest::newRow("both") << true << true << QStringList{"c both"};
    }

    void customerFilters()
    {
        QFETCH(bool, onlyDebtors);
        QFETCH(bool, onlyWithCredit);
        QFETCH(QStringList, expected);
        Fixture f;
        const qint64 a = f.addCustomer("a debt", "500000001");
        const qint64 b = f.addCustomer("b credit", "500000002");
        const qint64 c = f.addCustomer("c both", "500000003");
        const qint64 d = f.addCustomer("d neither", "500000004");
        f.addOrder(1, a, QStringLiteral("delivered"), 500);
        // Only 1 of the 500 is still unpaid, and that is enough to make this customer a debtor.
        // The lot with 1 remaining below tests the same smallest amount for credit.
        f.addOrder(2, c, QStringLiteral("delivered"), 500, 499);
        f.addOrder(3, d, QStringLiteral("delivered"), 500, 500); // settled
        f.addOrder(4, d, QStringLiteral("ready"), 500);          // not yet a debt
        f.addLot(b, 100, 1, kNow + kDay);
        f.addLot(c, 100, 100, kNow + kDay);
        f.addLot(d, 100, 100, kNow);                              // expired by the clock
        // With both filters set, a customer has to pass both: only "c both" has a debt and usable
        // credit. The filters narrow the list one after the other and do not add up.
        QCOMPARE(customerNames(f.repo.customers({.onlyDebtors = onlyDebtors, .onlyWithCredit = onlyWithCredit})), expected);
        // The filters also apply to a search.
        QCOMPARE(customerNames(f.repo.customers(
                     {.query = QStringLiteral("both"), .onlyDebtors = onlyDebtors, .onlyWithCredit = onlyWithCredit})),
                 QStringList{"c both"});
    }

    // The home page's expiring subscriptions: whoever holds usable credit in a lot
    // that ends before the bound, by name, with all usable credit and the soonest end.
    void customersWithCreditEndingBefore()
    {
        Fixture f;
        const qint64 bound = kNow + 7 * kDay;
        const qint64 zaid = f.addCustomer(QStringLiteral("زيد"), "500000011");
        const qint64 amal = f.addCustomer(QStringLiteral("أمل"), "500000012");
        const qint64 edge = f.addCustomer(QStringLiteral("حد"), "500000013");
        const qint64 spent = f.addCustomer(QStringLiteral("صفر"), "500000014");
        const qint64 over = f.addCustomer(QStringLiteral("منتهي"), "500000015");
        f.addLot(zaid, 12000, 3000, bound - 1);         // ends just inside
        f.addLot(zaid, 12000, 12000, kNow + 60 * kDay); // in the credit, not in the window
        f.addLot(amal, 5000, 500, kNow + kDay);
        f.addLot(edge, 5000, 500, bound);               // ends at the bound: outside
        f.addLot(spent, 5000, 0, kNow + kDay);          // nothing left
        f.addLot(over, 5000, 500, kNow);                // over by the clock
        f.addLot(over, 5000, 500, kNow + kDay, QStringLiteral("expired"));

        // The window decides who is listed, but the credit shown is the customer's whole usable
        // credit. The second customer is there for the 3000 that ends at bound - 1, yet the credit
        // also includes the lot ending much later: 3000 + 12000 = 15000.
        const QList<CustomerView> found = f.repo.customersWithCreditEndingBefore(bound);
        QCOMPARE(customerNames(found), (QStringList{QStringLiteral("أمل"), QStringLiteral("زيد")}));
        QCOMPARE(found.at(0).credit, 500);
        QCOMPARE(found.at(0).nextExpiry, std::optional<qint64>(kNow + kDay));
        QCOMPARE(found.at(1).credit, 15000);
        QCOMPARE(found.at(1).nextExpiry, std::optional<qint64>(bound - 1));
    }

    void lotsAreExpiredThenListedNewestFirst()
    {
        Fixture f;
        const qint64 c = f.addCustomer(QStringLiteral("سارة"), "512345678");
        const qint64 other = f.addCustomer(QStringLiteral("نورة"), "598765432");
        // Still marked active, but its time ran out a millisecond ago and 3000 is left. Reading
        // the list has to settle this first, so the lot comes back with 0 remaining and the status
        // "expired".
        f.addLot(c, 12000, 3000, kNow - 1, QStringLiteral("active"), kNow - 90 * kDay);
        f.addLot(c, 12000, 12000, kNow + 80 * kDay, QStringLiteral("active"), kNow - 10 * kDay);
        f.addLot(c, 25000, 20000, kNow + 115 * kDay, QStringLiteral("active"), kNow - 10 * kDay);
        f.addLot(other, 12000, 12000, kNow + kDay);

        // This read also writes: it expires overdue lots before listing them. The next two lots
        // were bought at the same moment, and of those the one added later is listed first.
        const QList<LotView> lots = f.repo.lots(c);
        QCOMPARE(lots, (QList<LotView>{
                           {QStringLiteral("باقة 100"), 25000, 20000, kNow - 10 * kDay, kNow + 115 * kDay, "active"},
                           {QStringLiteral("باقة 100"), 12000, 12000, kNow - 10 * kDay, kNow + 80 * kDay, "active"},
                           {QStringLiteral("باقة 100"), 12000, 0, kNow - 90 * kDay, kNow - 1, "expired"},
                       }));
        // Expiring a lot changes several things at once, so the transaction must be finished when
        // lots() returns. The ledger then holds exactly one expiry entry, with the lost credit as
        // a negative amount.
        QVERIFY(!f.db().inTransaction());
        QCOMPARE(count(f.db(), "credit_ledger", "kind = 'expire' and amount = -3000"), 1);
        QCOMPARE(f.repo.lots(other + 1), QList<LotView>{});
    }

    void ledgerCarriesOrderNumbersNewestFirst()
    {
        Fixture f;
        const qint64 c = f.addCustomer(QStringLiteral("سارة"), "512345678");
        const qint64 order = f.addOrder(31, c);
        // Writes ledger rows directly, with a time and a balance the test chooses. That makes it
        // possible to give a later row an earlier time, which is what tells sorting by id from
        // sorting by time.
        const auto add = [&](std::optional<qint64> orderId, const QString &kind, qint64 amount, qint64 balance,
                             const QVariant &note, qint64 at) {
            f.db().run(QStringLiteral("insert into credit_ledger (customer_id, order_id, kind, amount, balance_after, note, "
                                      "created_at) values (?, ?, ?, ?, ?, ?, ?)"),
                       {c, orNull(orderId), kind, amount, balance, note, at});
        };
        // Ids, not times, decide the order.
        add(std::nullopt, "purchase", 12000, 12000, QStringLiteral("باقة 100"), 50);
        add(order, "deduct", -1500, 10500, QVariant(), 10);
        // The entry for the order shows the order number, 31, and not the order's row id. The
        // purchase belongs to no order and has an empty optional there.
        QCOMPARE(f.repo.ledger(c), (QList<LedgerView>{{"deduct", -1500, 10500, std::nullopt, 31, 10},
                                                      {"purchase", 12000, 12000, QStringLiteral("باقة 100"), std::nullopt, 50}}));

        f.db().run(QStringLiteral("with recursive n(k) as (select 1 union all select k + 1 from n where k < 205) "
                                  "insert into credit_ledger (customer_id, kind, amount, balance_after, created_at) "
                                  "select ?, 'adjust', 0, k, k from n"),
                   {c});
        // The ledger now holds 207 rows, but only the newest 200 are returned. Balances equal k,
        // so they run from 205 down to 6, and the purchase and the deduction from above have
        // dropped out.
        const QList<LedgerView> rows = f.repo.ledger(c);
        QCOMPARE(rows.size(), 200);
        QCOMPARE(rows.first().balanceAfter, 205);
        QCOMPARE(rows.last().balanceAfter, 6);
    }

    // ---------------------------------------------------------------- catalogue reads

    void plansAndCategoriesInTheirOrder()
    {
        Fixture f;
        f.db().run(QStringLiteral("insert into plans (name, pay_amount, credit_amount, validity_days, active, sort_order) "
                                  "values ('p1', 100, 120, 30, 1, 2), ('p2', 200, 250, 60, 1, 1), ('p3', 300, 300, 90, 0, 1)"));
        // Plans are listed by sort_order, then by id: p2 and p3 share place 1 and keep their id
        // order, and p1 at place 2 comes last. Categories follow the same rule below.
        QCOMPARE(f.repo.plans(), (QList<PlanView>{{2, "p2", 200, 250, 60, true},
                                                  {3, "p3", 300, 300, 90, false},
                                                  {1, "p1", 100, 120, 30, true}}));
        QCOMPARE(f.repo.plans(true), (QList<PlanView>{{2, "p2", 200, 250, 60, true}, {1, "p1", 100, 120, 30, true}}));

        f.db().run(QStringLiteral("insert into categories (name, sort_order) values ('c1', 5), ('c2', 1), ('c3', 5)"));
        QCOMPARE(f.repo.categories(), (QList<CategoryView>{{2, "c2"}, {1, "c1"}, {3, "c3"}}));
    }

    void itemsCarryTheirPrices()
    {
        Fixture f;
        f.db().run(QStringLiteral("insert into categories (name) values ('ملابس')"));
        const qint64 shirt = f.addItem(QStringLiteral("قميص"), 2);
        const qint64 thobe = f.addItem(QStringLiteral("ثوب"), 1);
        const qint64 hidden = f.addItem(QStringLiteral("فروة"), 1, false);
        const qint64 bare = f.addItem(QStringLiteral("حقيبة"), 3);
        f.db().run(QStringLiteral("update items set category_id = 1, image_path = 'x.png', per_meter = 1 where id = ?"), {thobe});
        f.addPrice(thobe, "wash_iron", 400);
        f.addPrice(thobe, "steam", 300);
        f.addPrice(shirt, "express", 700);
        f.addPrice(hidden, "wash_iron", 900);

        const ItemView thobeView{thobe, QStringLiteral("ثوب"), 1, true, QStringLiteral("x.png"),
                                 {{"wash_iron", 400}, {"steam", 300}}, true};
        const ItemView hiddenView{hidden, QStringLiteral("فروة"), std::nullopt, false, std::nullopt, {{"wash_iron", 900}}, false};
        const ItemView shirtView{shirt, QStringLiteral("قميص"), std::nullopt, true, std::nullopt, {{"express", 700}}, false};
        const ItemView bareView{bare, QStringLiteral("حقيبة"), std::nullopt, true, std::nullopt, {}, false};
        // Items are sorted by sort_order and then id, so the shirt, although created first, comes
        // third. The item without a single price must still be listed, with an empty price set;
        // joining on prices alone would lose it.
        QCOMPARE(f.repo.items(), (QList<ItemView>{thobeView, hiddenView, shirtView, bareView}));
        // Asking for active items only leaves out the hidden one and keeps the order and prices of
        // the rest.
        QCOMPARE(f.repo.items(true), (QList<ItemView>{thobeView, shirtView, bareView}));
    }

    // ---------------------------------------------------------------- summaries

    void todayCountsFromLocalMidnight_data()
    {
        QTest::addColumn<qint64>("clock");   // relative to local midnight
        QTest::addColumn<qint64>("created"); // relative to local midnight
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("counted");
        // Nine hours in milliseconds. Both time columns are offsets from midnight, which keeps the
        // rows independent of the time zone the test runs in; the body adds them to the actual
        // midnight.
        const qint64 morning = 9 * 3600000;
        QTest::newRow("a millisecond before midnight") << morning << qint64(-1) << "in_progress" << false;
        QTest::newRow("at midnight") << morning << qint64(0) << "in_progress" << true;
        QTest::newRow("this morning, delivered") << morning << morning - 1 << "delivered" << true;
        QTest::newRow("cancelled today") << morning << qint64(10) << "cancelled" << false;
        QTest::newRow("clock at midnight") << qint64(0) << qint64(0) << "ready" << true;
        QTest::newRow("clock at midnight, yesterday's order") << qint64(0) << qint64(-1) << "ready" << false;
        QTest::newRow("last millisecond of the day") << kDay - 1 << qint64(0) << "ready" << true;
    }

    void todayCountsFromLocalMidnight()
    {
        QFETCH(qint64, clock);
        QFETCH(qint64, created);
        QFETCH(QString, status);
        QFETCH(bool, counted);
        // A QDateTime built from a date and a time alone is in the machine's local time. This
        // gives the local midnight from which the repository must count, and not midnight in UTC.
        const qint64 midnight = QDateTime(QDate(2024, 3, 10), QTime(0, 0)).toMSecsSinceEpoch();
        Fixture f;
        f.now = midnight + clock;
        f.addOrder(1, std::nullopt, status, 2300, 0, 0, midnight + created);
        const DaySummary s = f.repo.today();
        // A cancelled order counts neither as an order nor as a sale, even when it was made today.
        // A delivered one counts as both, and by its creation time.
        QCOMPARE(s.ordersToday, counted ? 1 : 0);
        QCOMPARE(s.salesToday, counted ? 2300 : 0);
    }

    void todayTotalsTheShop()
    {
        Fixture f;
        const qint64 a = f.addCustomer("a", "500000001");
        const qint64 b = f.addCustomer("b", "500000002");
        const qint64 yesterday = kNow - kDay;
        f.addOrder(1, a, QStringLiteral("delivered"), 1000, 200, 300, yesterday); // owes 500
        f.addOrder(2, b, QStringLiteral("delivered"), 800, 0, 0, yesterday);      // owes 800
        f.addOrder(3, b, QStringLiteral("delivered"), 800, 800, 0, yesterday);    // settled
        f.addOrder(4, a, QStringLiteral("cancelled"), 900, 0, 0, yesterday);
        f.addOrder(5, a, QStringLiteral("in_progress"), 900, 0, 0, yesterday);
        f.addOrder(6, std::nullopt, QStringLiteral("in_progress"), 400);
        f.addOrder(7, b, QStringLiteral("ready"), 600);
        f.addLot(a, 5000, 4000, kNow + kDay);
        f.addLot(b, 3000, 2500, kNow + 1);
        f.addLot(b, 3000, 3000, kNow);                                // no longer usable
        f.addLot(b, 3000, 0, kNow - kDay, QStringLiteral("expired"));

        // In field order: 2 orders today worth 400 + 600 = 1000, 2 in progress, 1 ready, 500 + 800
        // = 1300 owed and 4000 + 2500 = 6500 of usable credit. Yesterday's order in progress is in
        // the third figure but not in the first, since open work is counted whatever its day.
        const DaySummary expected{2, 1000, 2, 1, 1300, 6500};
        QCOMPARE(f.repo.today(), expected);
    }

    void outboxRowsNewestFirst()
    {
        Fixture f;
        const qint64 c = f.addCustomer("a", "500000001");
        const qint64 order = f.addOrder(17, c);
        // This message is written first but has the later creation time, 5 against 4. It is still
        // expected second, so the outbox is ordered by id and not by time.
        f.db().run(QStringLiteral("insert into message_outbox (order_id, customer_id, template, to_phone, status, error, "
                                  "created_at, attachment) values (?, ?, 'invoice', '966500000001', 'failed', 'no route', 5, x'00ff')"),
                   {order, c});
        f.db().run(QStringLiteral("insert into message_outbox (customer_id, template, to_phone, created_at) "
                                  "values (?, 'ready', '966500000001', 4)"),
                   {c});
        QCOMPARE(f.repo.outbox(), (QList<OutboxView>{{std::nullopt, "ready", "966500000001", "queued", std::nullopt, 4, 2},
                                                     {17, "invoice", "966500000001", "failed", QStringLiteral("no route"), 5, 1}}));

        f.db().run(QStringLiteral("with recursive n(k) as (select 1 union all select k + 1 from n where k < 205) "
                                  "insert into message_outbox (template, to_phone, created_at) select 't', 'p', k from n"));
        // Of the 207 messages now stored, the newest 200 are returned. Creation times equal k for
        // the added rows, so the list runs from 205 down to 6.
        const QList<OutboxView> rows = f.repo.outbox();
        QCOMPARE(rows.size(), 200);
        QCOMPARE(rows.first().createdAt, 205);
        QCOMPARE(rows.last().createdAt, 6);
    }

    void taxReportIsHalfOpen_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QList<qint64>>("expected"); // invoices, gross, net, vat, notes, note gross, note vat
        const qint64 b = kNow;
        // The period includes its start and excludes its end. Invoice 2, exactly at the start, and
        // invoice 3, a millisecond before the end, are in: 2300 + 115 = 2415 gross, 2000 + 100 =
        // 2100 net and 300 + 15 = 315 VAT. Invoice 4, exactly at the end, is not.
        QTest::newRow("one day") << b << b + kDay << QList<qint64>{2, 2415, 2100, 315, 1, 2300, 300};
        QTest::newRow("empty period") << b << b << QList<qint64>{0, 0, 0, 0, 0, 0, 0};
        // Moving the period by one millisecond drops invoice 2 and takes in invoice 4: 115 + 4600
        // = 4715. The credit note on invoice 2 stays, as notes are counted by their own time and
        // not by that of their invoice. Notes are reported separately and do not reduce the
        // invoice figures.
        QTest::newRow("shifted by a millisecond") << b + 1 << b + kDay + 1 << QList<qint64>{2, 4715, 4100, 615, 2, 6900, 900};
        QTest::newRow("the millisecond before") << b - 1 << b << QList<qint64>{1, 1150, 1000, 150, 0, 0, 0};
    }

    void taxReportIsHalfOpen()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QList<qint64>, expected);
        Fixture f;
        // Takes the total and the VAT and works out the net as their difference, so the three
        // figures agree. It returns the row id because a credit note refers to the order by id and
        // not by number.
        const auto simplified = [&](qint64 no, qint64 total, qint64 vat, qint64 at) {
            const qint64 id = f.addOrder(no, std::nullopt, QStringLiteral("in_progress"), total, 0, 0, at);
            f.makeSimplified(id, vat, total - vat);
            return id;
        };
        simplified(1, 1150, 150, kNow - 1);
        const qint64 second = simplified(2, 2300, 300, kNow);
        simplified(3, 115, 15, kNow + kDay - 1);
        const qint64 fourth = simplified(4, 4600, 600, kNow + kDay);
        f.addOrder(5, std::nullopt, QStringLiteral("in_progress"), 999, 0, 0, kNow + 1); // plain: not in the report
        f.addCreditNote(1, second, 2300, 300, kNow + 10);
        f.addCreditNote(2, fourth, 4600, 600, kNow + kDay);
        QCOMPARE(taxFields(f.repo.taxReport(from, to)), expected);
    }

    // ---------------------------------------------------------------- customer writes

    void saveCustomer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("result"); // the stored phone, or the failure code
        QTest::newRow("nine digits") << QStringLiteral("سارة") << "501234567" << "501234567";
        QTest::newRow("trunk 0") << QStringLiteral("سارة") << "0501234567" << "501234567";
        QTest::newRow("country code, plus and spaces") << QStringLiteral("سارة") << "+966 50 123 4567" << "501234567";
        QTest::newRow("dashes") << QStringLiteral("سارة") << "050-123-4567" << "501234567";
        QTest::newRow("arabic-indic") << QStringLiteral("سارة") << QStringLiteral("٠٥٠١٢٣٤٥٦٧") << "501234567";
        QTest::newRow("extended arabic-indic") << QStringLiteral("سارة") << QStringLiteral("۵۰۱۲۳۴۵۶۷") << "501234567";
        QTest::newRow("name around spaces") << QStringLiteral("  سارة \t") << "501234567" << "501234567";
        // The name is checked before the phone. This row has a good phone, while the next has a
        // bad one as well, and both must report the name.
        QTest::newRow("blank name") << "  " << "501234567" << "invalid_name";
        QTest::newRow("blank name before a bad phone") << "" << "12" << "invalid_name";
        QTest::newRow("eight digits") << QStringLiteral("سارة") << "50123456" << "invalid_phone";
        // Dropping the 0 leaves nine digits here too, 112345678, but they start with 1 and not 5.
        // The length alone is therefore not enough for a phone to be accepted.
        QTest::newRow("not a mobile") << QStringLiteral("سارة") << "0112345678" << "invalid_phone";
        QTest::newRow("no digits") << QStringLiteral("سارة") << "abc" << "invalid_phone";
        QTest::newRow("00966 and the 0") << QStringLiteral("سارة") << "00966 0501234567" << "501234567";
        // A stray digit must not shift the number into another customer's nine.
        QTest::newRow("one digit too many") << QStringLiteral("سارة") << "05501234567" << "invalid_phone";
        QTest::newRow("ten digits without the trunk 0") << QStringLiteral("سارة") << "5501234567" << "invalid_phone";
        // Two numbers typed into one field must be refused as a whole. Taking the first or last
        // nine digits would quietly store just one of them.
        QTest::newRow("two numbers typed") << QStringLiteral("سارة") << "0501111111 0502222222" << "invalid_phone";
        QTest::newRow("another country code") << QStringLiteral("سارة") << "+971 50 123 4567" << "invalid_phone";
    }

    void saveCustomer()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, result);
        Fixture f;
        qint64 id = 0;
        const QString code = codeOf([&] { id = f.repo.saveCustomer(std::nullopt, name, phone, false); });
        // The result column holds either a phone or an error code, and its first character tells
        // which: stored phones start with a digit, codes with a letter. A refused save must also
        // leave the table empty.
        if (!result.front().isDigit()) {
            QCOMPARE(code, result);
            QCOMPARE(count(f.db(), "customers"), 0);
            return;
        }
        QCOMPARE(code, QString());
        // The expected name has no surrounding spaces even in the row that typed them, so the name
        // is trimmed before it is stored. A new customer starts with no credit, no debt and no
        // expiry.
        const CustomerView expected{id, QStringLiteral("سارة"), result, false, 0, 0, std::nullopt};
        QCOMPARE(f.repo.customer(id), std::optional<CustomerView>(expected));
        QCOMPARE(f.db().scalar("select created_at from customers where id = ?", {id}).toLongLong(), kNow);
    }

    void saveCustomerUpdatesAndRefusesATakenPhone()
    {
        Fixture f;
        const qint64 a = f.repo.saveCustomer(std::nullopt, "a", "0500000001", true);
        const qint64 b = f.repo.saveCustomer(std::nullopt, "b", "500000002", true);
        // An update returns the id it was given and puts name and phone through the same clean-up
        // as a new customer: the spaces go, and +966 500000003 is stored as 500000003.
        QCOMPARE(f.repo.saveCustomer(a, QStringLiteral(" علي "), "+966 500000003", false), a);
        QCOMPARE(*f.repo.customer(a), (CustomerView{a, QStringLiteral("علي"), "500000003", false, 0, 0, std::nullopt}));

        // The conflict is found on the cleaned-up number, since 0500000003 and the stored
        // 500000003 differ as typed. The refused update must change nothing, so the name stays
        // "b".
        QCOMPARE(codeOf([&] { f.repo.saveCustomer(b, "b2", "0500000003", true); }), QStringLiteral("duplicate_phone"));
        QCOMPARE(f.repo.customer(b)->name, QStringLiteral("b"));
        QCOMPARE(codeOf([&] { f.repo.saveCustomer(std::nullopt, "c", "966500000002", true); }),
                 QStringLiteral("duplicate_phone"));
        QCOMPARE(count(f.db(), "customers"), 2);
        // Saving a customer with its own phone is no conflict.
        QCOMPARE(codeOf([&] { f.repo.saveCustomer(b, "b3", "500000002", true); }), QString());
    }

    void deleteCustomer_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("nothing") << "" << true;
        // Messages are the one kind of row here that does not tie a customer down. Orders, lots,
        // ledger rows and payments do, even when the order is cancelled or the lot is spent and
        // expired.
        QTest::newRow("a message only") << "message" << true;
        QTest::newRow("a cancelled order") << "order" << false;
        QTest::newRow("a credit lot") << "lot" << false;
        QTest::newRow("a ledger row") << "ledger" << false;
        QTest::newRow("a payment") << "payment" << false;
    }

    void deleteCustomer()
    {
        QFETCH(QString, history);
        QFETCH(bool, deleted);
        Fixture f;
        const qint64 c = f.addCustomer(QStringLiteral("سارة"), "512345678");
        if (history == "message")
            f.db().run("insert into message_outbox (customer_id, template, to_phone, created_at) values (?, 'ready', 'p', 1)", {c});
        else if (history == "order")
            f.addOrder(1, c, QStringLiteral("cancelled"));
        else if (history == "lot")
            f.addLot(c, 100, 0, kNow - 1, QStringLiteral("expired"));
        else if (history == "ledger")
            f.db().run("insert into credit_ledger (customer_id, kind, amount, balance_after, created_at) "
                       "values (?, 'adjust', 0, 0, 1)", {c});
        else if (history == "payment")
            f.db().run("insert into payments (customer_id, kind, amount, created_at) values (?, 'debt_settlement', 100, 1)", {c});

        const QString code = codeOf([&] { f.repo.deleteCustomer(c); });
        QCOMPARE(code, deleted ? QString() : QStringLiteral("customer_has_history"));
        QCOMPARE(f.repo.customer(c).has_value(), !deleted);
        // The message outlives its customer: the row stays in the outbox and only its customer_id
        // becomes null.
        if (history == "message")
            QCOMPARE(count(f.db(), "message_outbox", "customer_id is null"), 1);
    }

    void onlyConstraintFailuresBecomeCodes()
    {
        // A database that refuses every write is not "has history" nor "name taken":
        // the engine's own failure reaches the caller.
        Fixture f;
        const qint64 c = f.addCustomer(QStringLiteral("سارة"), "512345678");
        // From here on SQLite refuses to write on this connection, with an error that is not a
        // constraint failure. The customer has to be added before this line, or the setup itself
        // would fail.
        f.db().exec(QStringLiteral("pragma query_only = 1"));
        QVERIFY_THROWS_EXCEPTION(DbError, f.repo.deleteCustomer(c));
        QVERIFY_THROWS_EXCEPTION(DbError, f.repo.saveCategory(QStringLiteral("جديدة")));
    }

    // ---------------------------------------------------------------- catalogue writes

    void saveItemOffersExactlyTheGivenTypes()
    {
        Fixture f;
        f.db().run(QStringLiteral("insert into categories (name) values ('ملابس')"));
        f.addItem(QStringLiteral("قديم"), 7);
        // "polish" is not among the service types the item can have, so its price is left out
        // without an error, as the comparison below shows. The name is trimmed.
        const qint64 id =
            f.repo.saveItem({.name = QStringLiteral(" ثوب "), .prices = {{"wash_iron", 400}, {"steam", 300}, {"polish", 5}}});
        QCOMPARE(f.repo.items().last(), (ItemView{id, QStringLiteral("ثوب"), std::nullopt, true, std::nullopt,
                                                  {{"wash_iron", 400}, {"steam", 300}}, false}));
        // A new item goes to the end of the list: the highest place in use is 7, so it gets 8.
        QCOMPARE(f.db().scalar("select sort_order from items where id = ?", {id}).toLongLong(), 8);
        QCOMPARE(f.db().scalar("select created_at from items where id = ?", {id}).toLongLong(), kNow);

        // An update replaces every price and keeps the place in the list.
        QCOMPARE(f.repo.saveItem({.id = id,
                                  .name = QStringLiteral("ثوب صوف"),
                                  .categoryId = 1,
                                  .active = false,
                                  .perMeter = true,
                                  .prices = {{"express", 700}, {"iron_only", 0}}}),
                 id);
        // The old prices for wash_iron and steam are gone, because an update replaces the whole
        // set and does not merge. A price of 0 is a real price and is kept, unlike a type that was
        // not given.
        QCOMPARE(f.repo.items().last(), (ItemView{id, QStringLiteral("ثوب صوف"), 1, false, std::nullopt,
                                                  {{"express", 700}, {"iron_only", 0}}, true}));
        QCOMPARE(f.db().scalar("select sort_order from items where id = ?", {id}).toLongLong(), 8);
        // An update without any prices clears them all, so a caller that only wants to rename an
        // item has to pass its current prices along.
        f.repo.saveItem({.id = id, .name = QStringLiteral("ثوب صوف"), .perMeter = true});
        QCOMPARE(f.storedPrices(id), QStringList{});
        QVERIFY(!f.db().inTransaction());
    }

    void saveItemFailsWithoutAnyChange_data()
    {
        QTest::addColumn<bool>("update"); // update the existing item, or create one
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("code"); // "" for a database failure passed on
        QTest::newRow("blank name") << false << " " << qint64(100) << "invalid_name";
        // Names are compared without regard to letter case, so "shirt" collides with the existing
        // "Shirt".
        QTest::newRow("name taken, other case") << false << "shirt" << qint64(100) << "duplicate_name";
        QTest::newRow("update to a taken name") << true << "Coat" << qint64(100) << "duplicate_name";
        // A negative price is turned away by the database and not by a check with its own code, so
        // it fails while the item is already being written. On create the new item, and on update
        // the new name and the loss of the old prices, must then be undone.
        QTest::newRow("negative price on create") << false << "Hat" << qint64(-1) << "";
        QTest::newRow("negative price on update") << true << "Shirt 2" << qint64(-1) << "";
    }

    void saveItemFailsWithoutAnyChange()
    {
        QFETCH(bool, update);
        QFETCH(QString, name);
        QFETCH(qint64, price);
        QFETCH(QString, code);
        Fixture f;
        const qint64 shirt = f.addItem("Shirt", 1);
        f.addPrice(shirt, "wash_iron", 500);
        f.addItem("Coat", 2);
        // Taken before the attempt, so the final comparison covers names, places and prices of
        // both items in one go.
        const QList<ItemView> before = f.repo.items();

        bool dbFailure = false;
        QString raised;
        try {
            f.repo.saveItem({.id = update ? std::optional<qint64>(shirt) : std::nullopt,
                             .name = name,
                             .prices = {{"steam", price}}});
        } catch (const DomainError &e) {
            raised = e.code();
        } catch (const DbError &e) {
            dbFailure = true;
            // A clash of names must arrive as a DomainError with a code. A DbError that gets here
            // may therefore not be a uniqueness failure, or the translation has been missed.
            QVERIFY(!e.isUniqueViolation());
        }
        QCOMPARE(raised, code);
        QCOMPARE(dbFailure, code.isEmpty());
        QCOMPARE(f.repo.items(), before);
        QVERIFY(!f.db().inTransaction());
    }

    void saveCategory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("new") << QStringLiteral(" عبايات ") << "";
        QTest::newRow("blank") << "\t" << "invalid_name";
        QTest::newRow("taken, other case") << "SUITS" << "duplicate_name";
    }

    void saveCategory()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        Fixture f;
        f.db().run(QStringLiteral("insert into categories (name, sort_order) values ('Suits', 4), ('ملابس', 2)"));
        qint64 id = 0;
        QCOMPARE(codeOf([&] { id = f.repo.saveCategory(name); }), code);
        if (code.isEmpty()) {
            // The new category is last in the list because it gets the place after the highest one
            // in use, 4 + 1 = 5, even though the other category sits at 2.
            QCOMPARE(f.repo.categories().last(), (CategoryView{id, name.trimmed()}));
            QCOMPARE(f.db().scalar("select sort_order from categories where id = ?", {id}).toLongLong(), 5);
        } else {
            QCOMPARE(f.repo.categories().size(), 2);
        }
    }

    void reorderItemsIsAllOrNothing()
    {
        Fixture f;
        const qint64 a = f.addItem("a", 1);
        const qint64 b = f.addItem("b", 2);
        const qint64 c = f.addItem("c", 3);
        // Each item gets its position in the given list as its new place, starting at 1: c becomes
        // 1, a 2 and b 3. Read back by id, for a, b and c, that is "2,3,1".
        f.repo.reorderItems({c, a, b});
        QStringList names;
        for (const ItemView &i : f.repo.items())
            names << i.name;
        QCOMPARE(names, QStringList({"c", "a", "b"}));
        QCOMPARE(f.db().scalar("select group_concat(sort_order, ',') from (select sort_order from items order by id)").toString(),
                 QStringLiteral("2,3,1"));

        // The last update fails: the earlier ones are rolled back.
        f.db().exec(QStringLiteral("create temp trigger refuse before update of sort_order on items when new.id = 1 "
                                   "begin select raise(abort, 'refused'); end"));
        // Item a has id 1 and stands last in this list, so b and c are already updated when the
        // trigger refuses. Without a transaction round the whole loop their new places would
        // remain, and the text below would no longer be "2,3,1".
        QVERIFY_THROWS_EXCEPTION(DbError, f.repo.reorderItems({b, c, a}));
        QVERIFY(!f.db().inTransaction());
        QCOMPARE(f.db().scalar("select group_concat(sort_order, ',') from (select sort_order from items order by id)").toString(),
                 QStringLiteral("2,3,1"));
    }

    void savePlan_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("pay");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("code");
        QTest::newRow("valid") << QStringLiteral(" باقة 50 ") << qint64(5000) << qint64(6000) << 30 << "";
        // The smallest plan that is allowed: at least 1 to pay, credit no lower than the payment
        // and at least one day of validity. The refused rows below each break one of these limits,
        // apart from those with a blank name, which is checked first.
        QTest::newRow("credit equal to pay") << "p" << qint64(1) << qint64(1) << 1 << "";
        QTest::newRow("blank name") << " " << qint64(5000) << qint64(6000) << 30 << "invalid_name";
        QTest::newRow("blank name before bad amounts") << "" << qint64(0) << qint64(0) << 0 << "invalid_name";
        QTest::newRow("nothing to pay") << "p" << qint64(0) << qint64(6000) << 30 << "invalid_plan";
        QTest::newRow("credit below pay") << "p" << qint64(5000) << qint64(4999) << 30 << "invalid_plan";
        QTest::newRow("no validity") << "p" << qint64(5000) << qint64(6000) << 0 << "invalid_plan";
    }

    void savePlan()
    {
        QFETCH(QString, name);
        QFETCH(qint64, pay);
        QFETCH(qint64, credit);
        QFETCH(int, days);
        QFETCH(QString, code);
        Fixture f;
        // The existing plan gets id 1, which the update below relies on, and place 3, so that a
        // new plan is expected at place 4.
        f.db().run(QStringLiteral("insert into plans (name, pay_amount, credit_amount, validity_days, sort_order) "
                                  "values ('old', 100, 100, 10, 3)"));
        // Created and then updated with the same values: both paths validate alike.
        qint64 id = 0;
        const PlanDraft plan{.name = name, .payAmount = pay, .creditAmount = credit, .validityDays = days};
        // The copy differs only in its id and in being inactive. In the valid case both plans end
        // up with the same name, so unlike item and category names, plan names may repeat.
        PlanDraft update = plan;
        update.id = 1;
        update.active = false;
        QCOMPARE(codeOf([&] { id = f.repo.savePlan(plan); }), code);
        QCOMPARE(codeOf([&] { f.repo.savePlan(update); }), code);
        if (!code.isEmpty()) {
            // After a refusal the one existing plan must be unchanged, which covers both the
            // failed create and the failed update.
            QCOMPARE(f.repo.plans(), (QList<PlanView>{{1, "old", 100, 100, 10, true}}));
            return;
        }
        const QString trimmed = name.trimmed();
        QCOMPARE(f.repo.plans(), (QList<PlanView>{{1, trimmed, pay, credit, days, false}, {id, trimmed, pay, credit, days, true}}));
        // The new plan goes to the end; the updated one keeps its place.
        QCOMPARE(f.db().scalar("select group_concat(sort_order, ',') from (select sort_order from plans order by id)").toString(),
                 QStringLiteral("3,4"));
    }
};

// Supplies main() with a QCoreApplication and no GUI, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestRepository)
#include "test_repository.moc"
