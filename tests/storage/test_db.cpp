// The SQLite wrapper: parameters, values, errors and the statement cache.
#include "storage/db.h"

#include <QTemporaryDir>
#include <QTest>

// Tests share one Db member, but init replaces it before each of them, so a table or row made in
// one test never reaches the next.
class TestDb : public QObject {
    Q_OBJECT

    Db db;

private Q_SLOTS:
    // Qt Test calls this slot by its name before every test function. The unique name column
    // serves the error test, the other types the round trip.
    void init()
    {
        db = Db::open(QStringLiteral(":memory:"));
        db.exec(QStringLiteral("create table t (id integer primary key, name text unique, n integer, b blob, r real)"));
    }

    void valuesRoundTripThroughPositionalAndNumberedParameters()
    {
        // The integer is 2^53 + 1, which a double would turn into 9007199254740992. The blob needs
        // its explicit length, because it starts with a zero byte and would otherwise be read as
        // empty.
        db.run(QStringLiteral("insert into t (name, n, b, r) values (?, ?, ?, ?)"),
               {QStringLiteral("ثوب"), qint64(9007199254740993LL), QByteArray("\x00\x01\xff", 3), 1.5});
        QCOMPARE(db.lastInsertId(), 1);
        // Numbered parameters pick values by number, not by place: ?2 puts "second" into name and
        // ?1 puts 7 into n.
        db.run(QStringLiteral("insert into t (name, n) values (?2, ?1)"), {7, QStringLiteral("second")});
        QCOMPARE(db.lastInsertId(), 2);
        QCOMPARE(db.changes(), 1);

        const Row first = *db.first(QStringLiteral("select * from t where id = ?"), {1});
        QCOMPARE(first.text(u"name"), QStringLiteral("ثوب"));
        QCOMPARE(first.integer(u"n"), 9007199254740993LL); // beyond double precision
        QCOMPARE(first.value(u"b").toByteArray(), QByteArray("\x00\x01\xff", 3));
        QCOMPARE(first.value(u"r").toDouble(), 1.5);
        const Row second = *db.first(QStringLiteral("select name, n, b from t where id = 2"));
        QCOMPARE(second.text(u"name"), QStringLiteral("second"));
        QCOMPARE(second.integer(u"n"), 7);
        QVERIFY(second.isNull(u"b"));
        QCOMPARE(second.optText(u"b"), std::nullopt);
        // No matching row is not an error: first gives an empty optional and scalar a null value.
        QVERIFY(!db.first(QStringLiteral("select * from t where id = 99")));
        QVERIFY(db.scalar(QStringLiteral("select n from t where id = 99")).isNull());
    }

    void errorsCarryTheEngineMessage()
    {
        db.run(QStringLiteral("insert into t (name) values ('a')"));
        try {
            db.run(QStringLiteral("insert into t (name) values ('a')"));
            QFAIL("duplicate accepted");
        } catch (const DbError &e) {
            QVERIFY(e.isUniqueViolation());
            // SQLite's own text names the table and column, and the wrapper has to pass it on.
            QVERIFY2(e.message().contains(QLatin1String("t.name")), qPrintable(e.message()));
        }
        try {
            db.query(QStringLiteral("selec * from t"));
            QFAIL("syntax error accepted");
        } catch (const DbError &e) {
            QVERIFY(!e.isUniqueViolation());
            QVERIFY2(e.message().contains(QLatin1String("syntax error")), qPrintable(e.message()));
        }
        // One placeholder but no value must throw, rather than store a null.
        QVERIFY_THROWS_EXCEPTION(DbError, db.run(QStringLiteral("insert into t (name) values (?)"), {}));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("create table t (x)")));
        // The connection stays usable after every failure.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from t")).toInt(), 1);
    }

    void theSameStatementCanBeUsedWhileItIsStillOpen()
    {
        for (int i = 0; i < 3; ++i)
            db.run(QStringLiteral("insert into t (n) values (?)"), {i});
        const QString sql = QStringLiteral("select n from t order by n");
        // The statement stays open across the loop while query runs the same text. Were both to
        // share one cached statement, the inner run would reset the outer and the loop would not
        // advance 0, 1, 2.
        Statement outer = db.prepare(sql);
        QStringList pairs;
        while (outer.step()) {
            const QList<Row> inner = db.query(sql); // same text while `outer` is open
            pairs << QStringLiteral("%1:%2").arg(outer.int64(0)).arg(inner.size());
        }
        QCOMPARE(pairs, QStringList({"0:3", "1:3", "2:3"}));
        // After a failed step the cached statement is clean for the next use.
        db.exec(QStringLiteral("create table u (x integer check (x > 0))"));
        // The 0 breaks the check during the step. The identical text with 5 must then work, so
        // neither the error nor the old value may remain in the cached statement.
        QVERIFY_THROWS_EXCEPTION(DbError, db.run(QStringLiteral("insert into u values (?)"), {0}));
        db.run(QStringLiteral("insert into u values (?)"), {5});
        QCOMPARE(db.scalar(QStringLiteral("select x from u")).toInt(), 5);
    }

    void columnsOfATable()
    {
        QCOMPARE(db.columnsOf(QStringLiteral("t")), QStringList({"id", "name", "n", "b", "r"}));
        QVERIFY(db.hasColumn(QStringLiteral("t"), QStringLiteral("name")));
        QVERIFY(!db.hasColumn(QStringLiteral("t"), QStringLiteral("Name ")));
    }

    void openingAMissingFileReadOnlyFails()
    {
        QTemporaryDir dir;
        // Read-only mode must not create the file, as the default mode does for a new path.
        QVERIFY_THROWS_EXCEPTION(DbError, Db::open(dir.filePath(QStringLiteral("none.db")), Db::Mode::ReadOnly));
    }
};

QTEST_GUILESS_MAIN(TestDb)
#include "test_db.moc"
