// Creating the layout, upgrading every older version, and what the layout refuses.
#include "domain/outbox.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

constexpr qint64 kOpenedAt = 1767225600000; // 2026-01-01 00:00 UTC

struct Opened {
    Db db;
    QList<int> upgradesFrom;
};

Opened openEncrypted(const QString &path, const QString &key)
{
    QList<int> calls;
    Db db = openLaundryDatabase(path, [&](Db &, int from) { calls << from; }, key, kOpenedAt);
    return {std::move(db), calls};
}

// A plain fixture of `version`, encrypted with `key`, as start-up would hand it over.
QString encryptedFixture(const QTemporaryDir &dir, int version, const QString &key)
{
    static int serial = 0;
    const QString path = dir.filePath(QStringLiteral("v%1-%2.db").arg(version).arg(++serial));
    fixtures::createPlainDatabase(path, version);
    DbSecurity::encryptPlainDatabase(path, key);
    return path;
}

// Every table with its columns, in a comparable text; `sorted` ignores column order.
QStringList layout(Db &db, bool sorted = false)
{
    QStringList out;
    for (const Row &t : db.query(QStringLiteral("select name from sqlite_master where type = 'table' order by name"))) {
        QStringList columns = db.columnsOf(t.at(0).toString());
        if (sorted)
            columns.sort();
        out << t.at(0).toString() + ": " + columns.join(',');
    }
    return out;
}

QStringList indexNames(Db &db)
{
    QStringList names;
    for (const Row &r : db.query(QStringLiteral("select name from sqlite_master where type = 'index' order by name")))
        names << r.at(0).toString();
    return names;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString key = DbSecurity::generateKey();

private Q_SLOTS:
    void aNewFileIsCreatedEncryptedAtTheCurrentVersion()
    {
        const QString path = dir.filePath(QStringLiteral("new.db"));
        auto [db, upgrades] = openEncrypted(path, key);
        QVERIFY(upgrades.isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), kSchemaVersion);
        QCOMPARE(db.scalar(QStringLiteral("pragma foreign_keys")).toInt(), 1);
        QCOMPARE(count(db, QStringLiteral("plans")), 2);
        QCOMPARE(count(db, QStringLiteral("items"), QStringLiteral("active = 1")), 42);
        QVERIFY(!DbSecurity::isPlain(path));
    }

    void everyOlderVersionIsUpgradedKeepingItsRows_data()
    {
        QTest::addColumn<int>("version");
        for (int v = 1; v < kSchemaVersion; ++v)
            QTest::addRow("from %d", v) << v;
    }

    void everyOlderVersionIsUpgradedKeepingItsRows()
    {
        QFETCH(int, version);
        const QString path = encryptedFixture(dir, version, key);
        auto [db, upgrades] = openEncrypted(path, key);
        QCOMPARE(upgrades, QList<int>({version}));
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), kSchemaVersion);
        QCOMPARE(count(db, QStringLiteral("customers")), 3);
        QCOMPARE(count(db, QStringLiteral("orders")), 10);
        QCOMPARE(count(db, QStringLiteral("order_lines")), 10);
        QCOMPARE(count(db, QStringLiteral("order_history")), 10);

        for (const auto &[table, column] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"orders", "seller_address"}, {"orders", "special"}, {"orders", "invoice_kind"},
                 {"orders", "zatca_status"}, {"message_outbox", "attachment"}, {"message_outbox", "attachment_name"},
                 {"items", "per_meter"}, {"order_lines", "unit"}, {"customers", "name_fold"}})
            QVERIFY2(db.hasColumn(QString::fromLatin1(table), QString::fromLatin1(column)), column);
        QCOMPARE(count(db, QStringLiteral("credit_notes")), 0);
        QCOMPARE(count(db, QStringLiteral("audit_log")), 0);
        QCOMPARE(count(db, QStringLiteral("shifts")), 0);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from orders where invoice_kind = 'plain'")).toInt(), 10);
        QCOMPARE(count(db, QStringLiteral("customers"), QStringLiteral("name_fold = name")), 3); // nothing to fold in them
        // The same tables and columns as a file created new.
        auto [fresh, none] = openEncrypted(dir.filePath(QStringLiteral("fresh-%1.db").arg(version)), key);
        QCOMPARE(layout(db, true), layout(fresh, true));
        // iron_express is accepted after the upgrade, and the other old prices stayed.
        db.run(QStringLiteral("insert into item_prices (item_id, service_type, price) values (3, 'iron_express', 100)"));
        QCOMPARE(db.scalar(QStringLiteral("select price from item_prices where item_id = 3 and service_type = 'steam'")).toInt(),
                 2000);
    }

    void versionNineGainsOnlyTheSellerAddressAndFoldedNames()
    {
        const QString path = encryptedFixture(dir, 9, key);
        QStringList before;
        qint64 itemsBefore;
        {
            Db db = Db::open(path);
            DbSecurity::applyKey(db, key);
            before = layout(db);
            itemsBefore = count(db, QStringLiteral("items"));
        }
        auto [db, upgrades] = openEncrypted(path, key);
        QStringList after = layout(db);
        const int i = after.indexOf(QRegularExpression(QStringLiteral("^orders: .*")));
        after[i].replace(QStringLiteral(",seller_address"), QString());
        const int c = after.indexOf(QRegularExpression(QStringLiteral("^customers: .*")));
        after[c].replace(QStringLiteral(",name_fold"), QString());
        after.removeIf([](const QString &t) { return t.contains(QRegularExpression(QStringLiteral("^(audit_log|shifts|shift_counts|einvoice_unit|einvoice_documents): "))); });
        QCOMPARE(after, before);
        QCOMPARE(db.columnsOf(QStringLiteral("orders")).last(), QStringLiteral("seller_address"));
        QCOMPARE(count(db, QStringLiteral("items")), itemsBefore); // no catalogue step from 9
    }

    // A version-10 file's customers get their folded names, and the names written
    // after the upgrade keep theirs, whoever writes them.
    void versionTenGainsTheFoldedNames()
    {
        const QString path = dir.filePath(QStringLiteral("fold-v10.db"));
        fixtures::createPlainDatabase(path, 10);
        {
            Db plain = Db::open(path);
            plain.run(QStringLiteral("insert into customers (name, phone, created_at) values (?, '501112223', 1)"),
                      {QStringLiteral("أحمد إبراهيم")});
        }
        DbSecurity::encryptPlainDatabase(path, key);
        auto [opened, upgrades] = openEncrypted(path, key);
        QCOMPARE(upgrades, QList<int>({10}));
        Db &db = opened;
        const auto fold = [&db](const QString &phone) {
            return db.scalar(QStringLiteral("select name_fold from customers where phone = ?"), {phone}).toString();
        };
        QCOMPARE(fold(QStringLiteral("501112223")), QStringLiteral("احمد ابراهيم"));
        db.run(QStringLiteral("insert into customers (name, phone, created_at) values (?, '502223334', 1)"),
               {QStringLiteral("فاطمة")});
        QCOMPARE(fold(QStringLiteral("502223334")), QStringLiteral("فاطمه"));
        db.run(QStringLiteral("update customers set name = ? where phone = '501112223'"), {QStringLiteral("مُنى")});
        QCOMPARE(fold(QStringLiteral("501112223")), QStringLiteral("مني"));
        db.run(QStringLiteral("update customers set phone = '503334445' where phone = '502223334'"));
        QCOMPARE(fold(QStringLiteral("503334445")), QStringLiteral("فاطمه"));
    }

    void migrationStepsAddNothingTheSecondTime()
    {
        const QString path = encryptedFixture(dir, 5, key);
        auto [db, upgrades] = openEncrypted(path, key);
        const QStringList once = layout(db);
        const QString pricesSql = db.scalar(QStringLiteral("select sql from sqlite_master where name = 'item_prices'")).toString();
        migrateV7(db);
        migrateV9(db);
        migrateV10(db);
        migrateV11(db);
        migrateV12(db);
        QCOMPARE(layout(db), once);
        QCOMPARE(db.scalar(QStringLiteral("select sql from sqlite_master where name = 'item_prices'")).toString(), pricesSql);
    }

    void hotLookUpsUseTheirIndexes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("index");
        QTest::newRow("next invoice counter") << "select coalesce(max(icv), 0) + 1 from orders where invoice_kind = 'simplified'"
                                              << "orders_kind_icv";
        QTest::newRow("lots due for expiry") << "select * from credit_lots where status = 'active' and expires_at <= 5"
                                             << "lots_status_expiry";
        QTest::newRow("failed messages") << "select count(*) from message_outbox where status = 'failed'"
                                         << "COVERING INDEX outbox_status_order";
        QTest::newRow("failed messages of cancelled orders") << kFailedOfCancelledOrders
                                                             << "COVERING INDEX outbox_status_order (status=? AND order_id=?)";
        QTest::newRow("customers by folded name")
            << "select id, name from customers where name_fold like '%x%' escape '\\' order by name, id"
            << "COVERING INDEX customers_name_fold";
        // A period's figures (the cash drawer's reports) read ranges of their indexes.
        QTest::newRow("orders created in a period")
            << "select count(*), coalesce(sum(total), 0) from orders where created_at >= 1 and created_at < 5"
            << "COVERING INDEX orders_created_figures";
        QTest::newRow("orders delivered in a period")
            << "select count(*), coalesce(sum(total), 0) from orders where delivered_at >= 1 and delivered_at < 5"
            << "COVERING INDEX orders_delivered_figures";
        QTest::newRow("orders cancelled in a period")
            << "select count(*), coalesce(sum(total), 0) from orders where cancelled_at >= 1 and cancelled_at < 5"
            << "orders_cancelled_at";
        QTest::newRow("payments of a period")
            << "select method, kind, amount from payments where created_at >= 1 and created_at < 5"
            << "COVERING INDEX payments_created_figures";
        QTest::newRow("credit used in a period")
            << "select sum(amount) from credit_ledger where created_at >= 1 and created_at < 5 and kind in ('deduct', 'refund')"
            << "ledger_created";
        QTest::newRow("tax invoices of a period")
            << "select count(*), sum(vat_amount) from orders where +invoice_kind = 'simplified' and created_at >= 1 "
               "and created_at < 5"
            << "COVERING INDEX orders_created_figures";
        // The owner's report of a period: an order's lines by their key, its
        // payments from their index alone.
        QTest::newRow("lines of a period's orders")
            << "select o.id, l.service_type, l.item_name, l.qty * l.unit_price from orders o cross join order_lines l "
               "on l.order_id = o.id where o.created_at >= 1 and o.created_at < 5 and o.status <> 'cancelled'"
            << "SEARCH l USING INDEX sqlite_autoindex_order_lines_1 (order_id=?)";
        QTest::newRow("an order's payments")
            << "select sum(a.amount) from payment_allocations a where a.order_id = 3"
            << "COVERING INDEX payment_allocations_amounts";
        QTest::newRow("sensitive actions of a period") << "select count(*) from audit_log where at >= 1 and at < 5"
                                                       << "audit_at";
        QTest::newRow("stale ready orders") << "select count(*) from orders where status = 'ready' and ready_at < 5"
                                            << "COVERING INDEX orders_status_ready";
    }

    void hotLookUpsUseTheirIndexes()
    {
        QFETCH(QString, query);
        QFETCH(QString, index);
        // Also on a file upgraded from an old version, not only on a new one.
        const QString path = encryptedFixture(dir, 8, key);
        auto [db, u] = openEncrypted(path, key);
        QStringList plan;
        for (const Row &r : db.query("explain query plan " + query))
            plan << r.value(u"detail").toString();
        QVERIFY2(plan.join('\n').contains(index), qPrintable(plan.join('\n')));
    }

    void aNewerFileOpensUnchanged()
    {
        const QString path = dir.filePath(QStringLiteral("v13.db"));
        {
            auto [db, u] = openEncrypted(path, key);
            db.exec(QStringLiteral("pragma user_version = 13; create table later_table (x);"));
        }
        auto [db, upgrades] = openEncrypted(path, key);
        QVERIFY(upgrades.isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), 13);
        QVERIFY(!db.columnsOf(QStringLiteral("later_table")).isEmpty());
    }

    void addedIndexesOnlyInFilesOfOurVersionOrOlder_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("indexed");
        QTest::newRow("older") << 9 << true;
        QTest::newRow("ours") << kSchemaVersion << true;
        QTest::newRow("newer") << kSchemaVersion + 1 << false;
    }

    void addedIndexesOnlyInFilesOfOurVersionOrOlder()
    {
        QFETCH(int, version);
        QFETCH(bool, indexed);
        // The layout of a file of `version` without any of the added indexes.
        const QString path = dir.filePath(QStringLiteral("indexes-v%1.db").arg(version));
        fixtures::createPlainDatabase(path, std::min(version, kSchemaVersion));
        QStringList before;
        {
            Db plain = Db::open(path);
            plain.exec(QStringLiteral("pragma user_version = %1").arg(version));
            before = indexNames(plain);
        }
        DbSecurity::encryptPlainDatabase(path, key);
        auto [db, u] = openEncrypted(path, key);
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), std::max(version, kSchemaVersion));
        const QStringList after = indexNames(db);
        for (const char *index : {"orders_kind_icv", "lots_status_expiry", "orders_customer_due", "order_history_order",
                                  "orders_owing", "outbox_status_order", "orders_status_ready", "orders_delivered_figures",
                                  "orders_cancelled_at", "ledger_created", "orders_created_figures",
                                  "payments_created_figures", "payment_allocations_amounts"}) {
            QVERIFY2(!before.contains(QLatin1String(index)), index);
            QVERIFY2(after.contains(QLatin1String(index)) == indexed, index);
        }
        if (!indexed)
            QCOMPARE(after, before);
    }

    void aFailedMigrationLeavesTheFileAtItsVersion()
    {
        const QString path = encryptedFixture(dir, 6, key);
        {
            Db db = Db::open(path);
            DbSecurity::applyKey(db, key);
            db.exec(QStringLiteral("create table item_prices_new (x)")); // blocks the rebuild of item_prices
        }
        QVERIFY_THROWS_EXCEPTION(DbError, openEncrypted(path, key));
        Db db = Db::open(path);
        DbSecurity::applyKey(db, key);
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), 6);
        QVERIFY(!db.hasColumn(QStringLiteral("orders"), QStringLiteral("special")));
        QVERIFY(!db.hasColumn(QStringLiteral("items"), QStringLiteral("per_meter")));
        QCOMPARE(count(db, QStringLiteral("items")), 3);
    }

    void aWrongKeyOrDamagedFileFailsWithTheEngineMessage()
    {
        const QString path = dir.filePath(QStringLiteral("keyed.db"));
        openEncrypted(path, key);
        try {
            openEncrypted(path, DbSecurity::generateKey());
            QFAIL("opened with a wrong key");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("file is not a database"));
        }
    }

    void theLayoutRefusesBadRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("phone of 10 digits") << "insert into customers (name, phone, created_at) values ('a', '5000000000', 0)";
        QTest::newRow("phone not starting with 5") << "insert into customers (name, phone, created_at) values ('a', '400000000', 0)";
        QTest::newRow("phone with a letter") << "insert into customers (name, phone, created_at) values ('a', '50000000x', 0)";
        QTest::newRow("blank customer name") << "insert into customers (name, phone, created_at) values ('  ', '500000000', 0)";
        QTest::newRow("paid plus credit over total")
            << "insert into orders (order_no, subtotal, total, paid_amount, credit_applied, scan_token, created_at) "
               "values (1, 1000, 1000, 600, 500, '1234567890', 0)";
        QTest::newRow("total not subtotal minus discount")
            << "insert into orders (order_no, subtotal, discount, total, scan_token, created_at) values (1, 1000, 100, 1000, '1', 0)";
        QTest::newRow("unknown service type") << "insert into item_prices values (1, 'dry_clean', 100)";
        QTest::newRow("credit below pay") << "insert into plans (name, pay_amount, credit_amount, validity_days) values ('p', 100, 99, 1)";
        QTest::newRow("zero payment") << "insert into payments (kind, amount, created_at) values ('refund', 0, 0)";
    }

    void theLayoutRefusesBadRows()
    {
        QFETCH(QString, sql);
        auto [db, u] = openEncrypted(dir.filePath(QStringLiteral("checks.db")), key);
        QVERIFY_THROWS_EXCEPTION(DbError, db.run(sql));
        // The accepted neighbour of the phone cases, so the check is not simply refusing everything.
        db.run(QStringLiteral("insert or ignore into customers (name, phone, created_at) values ('a', '512345678', 0)"));
        QCOMPARE(count(db, QStringLiteral("customers"), QStringLiteral("phone = '512345678'")), 1);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
