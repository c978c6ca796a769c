// The engine's primitives: settings, the transaction wrapper, row look-ups, the clock.
#include "domain/engine.h"
#include "storage/schema.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QTest>

using namespace testsupport;

class TestEngine : public QObject {
    Q_OBJECT

    qint64 now = 1700000000000;

    Engine makeEngine()
    {
        Db db = Db::open(QStringLiteral(":memory:"));
        db.exec(QString::fromUtf8(kCreationScript));
        addLayoutFunctions(db);
        db.exec(QStringLiteral("pragma foreign_keys = on"));
        return Engine(std::move(db), [this] { return now; });
    }

private Q_SLOTS:
    void settingsAreUpserted()
    {
        Engine e = makeEngine();
        QCOMPARE(e.setting(QStringLiteral("laundry_name")), std::nullopt);
        QCOMPARE(e.settingOrDefault(QStringLiteral("paper")), QStringLiteral("80"));
        e.setSetting(QStringLiteral("laundry_name"), QStringLiteral("مغسلة النور"));
        e.setSetting(QStringLiteral("laundry_name"), QStringLiteral("مغسلة الضياء"));
        e.setSetting(QStringLiteral("paper"), QStringLiteral("a4"));
        QCOMPARE(e.setting(QStringLiteral("laundry_name")), std::optional<QString>(QStringLiteral("مغسلة الضياء")));
        QCOMPARE(e.settingOrDefault(QStringLiteral("paper")), QStringLiteral("a4"));
        QCOMPARE(count(e.db(), QStringLiteral("settings")), 2);
    }

    void txCommitsOnSuccessAndReturnsTheResult()
    {
        Engine e = makeEngine();
        const qint64 id = e.tx([&] {
            e.db().run(QStringLiteral("insert into customers (name, phone, created_at) values ('a', '512345678', ?)"),
                       {e.clock()});
            return e.db().lastInsertId();
        });
        QVERIFY(!e.db().inTransaction());
        QCOMPARE(e.one(QStringLiteral("select created_at from customers where id = ?"), {id}).integer(u"created_at"), now);
    }

    void txRollsBackEveryWriteOnAnyFailure_data()
    {
        QTest::addColumn<int>("failure"); // 0 domain error, 1 database constraint, 2 other exception
        QTest::newRow("business rule") << 0;
        QTest::newRow("constraint") << 1;
        QTest::newRow("other") << 2;
    }

    void txRollsBackEveryWriteOnAnyFailure()
    {
        QFETCH(int, failure);
        Engine e = makeEngine();
        auto action = [&] {
            e.setSetting(QStringLiteral("k"), QStringLiteral("v"));
            e.db().run(QStringLiteral("insert into customers (name, phone, created_at) values ('a', '512345678', 0)"));
            if (failure == 0)
                throw DomainError(QStringLiteral("invalid_amount"));
            if (failure == 1)
                e.db().run(QStringLiteral("insert into customers (name, phone, created_at) values ('b', '512345678', 0)"));
            throw std::runtime_error("other");
        };
        try {
            e.tx(action);
            QFAIL("no failure");
        } catch (const DomainError &d) {
            QCOMPARE(failure, 0);
            QCOMPARE(d.code(), QStringLiteral("invalid_amount"));
            QCOMPARE(QString::fromUtf8(d.what()), QStringLiteral("DomainError(invalid_amount)"));
        } catch (const DbError &d) {
            QCOMPARE(failure, 1);
            QVERIFY(d.isUniqueViolation()); // passed through unchanged
        } catch (const std::runtime_error &) {
            QCOMPARE(failure, 2);
        }
        QVERIFY(!e.db().inTransaction());
        QCOMPARE(count(e.db(), QStringLiteral("customers")), 0);
        QCOMPARE(e.setting(QStringLiteral("k")), std::nullopt);
        // The connection takes the next transaction normally.
        e.tx([&] { e.setSetting(QStringLiteral("k"), QStringLiteral("w")); });
        QCOMPARE(e.setting(QStringLiteral("k")), std::optional<QString>(QStringLiteral("w")));
    }

    void transactionsDoNotNest()
    {
        Engine e = makeEngine();
        QVERIFY_THROWS_EXCEPTION(DbError, e.tx([&] { e.tx([] {}); }));
        QVERIFY(!e.db().inTransaction());
    }

    void lookUpsRaiseTheirCodes()
    {
        Engine e = makeEngine();
        try {
            e.one(QStringLiteral("select * from customers where id = ?"), {42});
            QFAIL("found a missing customer");
        } catch (const DomainError &d) {
            QCOMPARE(d.code(), QStringLiteral("not_found"));
        }
        try {
            e.order(42);
            QFAIL("found a missing order");
        } catch (const DomainError &d) {
            QCOMPARE(d.code(), QStringLiteral("order_not_found"));
        }
        e.db().run(QStringLiteral("insert into orders (order_no, subtotal, total, scan_token, created_at) values (7, 500, 500, '1234567890', 1)"));
        const Row order = e.order(e.db().lastInsertId());
        QCOMPARE(order.integer(u"order_no"), 7);
        QCOMPARE(order.text(u"status"), QStringLiteral("in_progress"));
    }

    void theClockIsInjected()
    {
        Engine e = makeEngine();
        QCOMPARE(e.clock(), now);
        now += 5;
        QCOMPARE(e.clock(), 1700000000005);
        const qint64 wall = wallClock()();
        QVERIFY(qAbs(wall - QDateTime::currentMSecsSinceEpoch()) < 1000);
    }
};

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
