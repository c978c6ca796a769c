// The default catalogue: a new shop's items and prices, and how older catalogues
// are brought to the price list without touching what the shop added.
#include "storage/catalogue.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// The test's clock: the seeding, and a later catalogue step.
constexpr qint64 kSeededAt = 1767225600000; // 2026-01-01 00:00 UTC
// It must differ from kSeededAt, because the tests tell which step created an item by comparing
// created_at with these two values.
constexpr qint64 kLater = 1769904000000;    // 2026-02-01 00:00 UTC
// The count in openingStampsTheItemsItAdds selects rows by this exact value, so it has to stay
// equal to the created_at that the fixture writes.
constexpr qint64 kFixtureItemsAt = 1700000000000; // when the fixture's three items were made

// Each call opens its own in-memory database, so tests cannot see one another's changes. The order
// matters: the script makes the tables, the seeding fills them, and the pictures come last, when
// there are items to receive a path.
Db newShop()
{
    Db db = Db::open(QStringLiteral(":memory:"));
    db.exec(QString::fromUtf8(kCreationScript));
    seedDefaults(db, kSeededAt);
    linkDefaultItemImages(db);
    return db;
}

// "service=price" pairs of an item, in service order.
QStringList pricesOf(Db &db, const QString &item)
{
    // An unknown name gives an empty list, not a failure. Names are matched as text, so two items
    // of the same name would have their prices mixed in one list.
    QStringList out;
    for (const Row &r : db.query(QStringLiteral("select p.service_type, p.price from item_prices p join items i on i.id = p.item_id "
                                                "where i.name = ? order by p.service_type"),
                                 {item}))
        out << r.at(0).toString() + "=" + QString::number(r.at(1).toLongLong());
    return out;
}

// Fetches the whole item row plus its category's name under the alias "category", so that it does
// not collide with the item's own name. The left join keeps items without a category, which is the
// state of hidden items; an inner join would lose them and end in the qFatal below.
Row item(Db &db, const QString &name)
{
    const auto row = db.first(QStringLiteral("select i.*, c.name category from items i left join categories c on c.id = i.category_id "
                                             "where i.name = ?"),
                              {name});
    // The function has to return a row, so it cannot use the QVERIFY family, which leaves the
    // function with a bare return. qFatal ends the whole test program instead.
    if (!row)
        qFatal("no item %s", qPrintable(name));
    return *row;
}

// Builds the condition that count() puts behind its "where". The number is written into the SQL
// text, not bound as a parameter.
QString createdAt(qint64 ms)
{
    return QStringLiteral("created_at = %1").arg(ms);
}

} // namespace

// Each test builds its own database and then runs the catalogue steps on it: seeding, the older
// catalogue, the price list, or a full opening from disk. Checks read the tables back through the
// helpers above. A method ending in _data supplies the rows for the test of the same name, which
// Qt Test runs once per row.
class TestCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Input is in riyals and the result in halalas, 100 to the riyal, rounded to the nearest 50.
    void halalasRoundsToHalfRiyals_data()
    {
        QTest::addColumn<double>("riyals");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole") << 3.0 << qint64(300);
        QTest::newRow("1.5 of 3") << 4.5 << qint64(450);
        // 1.8 riyals are 180 halalas, or 3.6 steps of 50. That rounds to 4 steps, hence 200.
        QTest::newRow("0.6 of 3") << 1.8 << qint64(200);
        // 3.75 riyals are exactly 7.5 steps of 50, a true tie since 3.75 has an exact double
        // value. It goes up to 8 steps, 400.
        QTest::newRow("quarter rounds up") << 3.75 << qint64(400);
        QTest::newRow("below a quarter") << 3.2 << qint64(300);
        // -0.25 riyals are half a step below zero. The tie goes to -50, not to 0, so negative
        // amounts mirror positive ones.
        QTest::newRow("negative half away from zero") << -0.25 << qint64(-50);
        QTest::newRow("zero") << 0.0 << qint64(0);
    }

    void halalasRoundsToHalfRiyals()
    {
        QFETCH(double, riyals);
        QFETCH(qint64, expected);
        QCOMPARE(halalas(riyals), expected);
    }

    void samplePricesFromABasePrice()
    {
        Db db = newShop();
        db.run(QStringLiteral("insert into items (name, created_at) values ('تجربة', 0)"));
        // The base price is given in riyals but stored in halalas. From 3, express is 1.5 times
        // (450), iron_only half (150), wash_iron the base itself (300), wash_only 0.6 times (1.8,
        // rounded to 200) and steam 1.25 times (3.75, rounded to 400).
        insertSamplePrices(db, db.lastInsertId(), 3);
        QCOMPARE(pricesOf(db, QStringLiteral("تجربة")),
                 QStringList({"express=450", "iron_only=150", "steam=400", "wash_iron=300", "wash_only=200"}));
    }

    // Rows of the price list as the shop's price card has them: position, category,
    // item and its prices in halalas (sorted by service), per metre or not.
    void aNewShopHasThePriceList_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        // The lists must be written in text order of the service name, as pricesOf returns them,
        // so "iron_express" stands before "iron_only".
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<bool>("perMeter");
        QTest::newRow("1 thobe") << 1 << "ثياب" << "ثوب"
                                 << QStringList{"express=600", "iron_express=300", "iron_only=200", "wash_iron=400"} << false;
        // The comparison covers the whole list, so this row also proves that the cap has no
        // ironing price.
        QTest::newRow("8 cap, two services") << 8 << "شماغ وغتر" << "كاب" << QStringList{"express=100", "wash_iron=100"}
                                             << false;
        QTest::newRow("17 jacket") << 17 << "ملابس رجالية" << "جاكيت"
                                   << QStringList{"express=1500", "iron_express=500", "iron_only=400", "wash_iron=1000"}
                                   << false;
        QTest::newRow("32 large dress") << 32 << "ملابس نسائية" << "فستان خاص كبير"
                                        << QStringList{"express=10000", "iron_express=4000", "iron_only=3000",
                                                       "wash_iron=6000"}
                                        << false;
        QTest::newRow("37 carpet, per metre") << 37 << "منزلي ومفارش" << "سجاد" << QStringList{"wash_iron=800"} << true;
        QTest::newRow("42 pullover, last") << 42 << "ملابس رجالية" << "بلوفر"
                                           << QStringList{"express=1200", "iron_express=400", "iron_only=300", "wash_iron=800"}
                                           << false;
    }
    void aNewShopHasThePriceList()
    {
        QFETCH(int, position);
        QFETCH(QString, category);
        QFETCH(QString, name);
        QFETCH(QStringList, prices);
        QFETCH(bool, perMeter);
        Db db = newShop();
        // The totals are checked again for each data row, so one surplus item fails all of them,
        // not just the row that names it.
        QCOMPARE(count(db, QStringLiteral("items")), 42);
        // 32 items at four prices, nine at two (wash and iron, express), carpets at one.
        QCOMPARE(count(db, QStringLiteral("item_prices")), 32 * 4 + 9 * 2 + 1);
        const Row r = item(db, name);
        QCOMPARE(r.integer(u"sort_order"), position);
        QCOMPARE(r.text(u"category"), category);
        // SQLite has no boolean column type; the flag is stored as 0 or 1.
        QCOMPARE(r.integer(u"per_meter"), perMeter ? 1 : 0);
        QCOMPARE(r.integer(u"active"), 1);
        QCOMPARE(pricesOf(db, name), prices);
    }

    void aNewShopHasItsCategoriesPlansAndPictures()
    {
        Db db = newShop();
        // insertSamplePrices writes both of these services, while the price list uses neither. A
        // single row here would mean that sample prices had survived the seeding.
        QCOMPARE(count(db, QStringLiteral("item_prices"), QStringLiteral("service_type in ('wash_only', 'steam')")), 0);

        // "أخرى" holds no price-list item, so the empty category is gone.
        QCOMPARE(db.query(QStringLiteral("select name from categories order by sort_order")).size(), 7);
        // ensureCategories provides eight names, so dropping this one leaves the seven counted
        // above.
        QCOMPARE(count(db, QStringLiteral("categories"), QStringLiteral("name = 'أخرى'")), 0);

        const QList<Row> plans = db.query(QStringLiteral("select name, pay_amount, credit_amount, validity_days from plans order by sort_order"));
        QCOMPARE(plans.size(), 2);
        // Amounts are in halalas: the customer pays 100 riyals and gets 120 riyals of credit,
        // valid for 90 days.
        QCOMPARE(plans[0].values(), QVariantList({QStringLiteral("باقة 100"), 10000, 12000, 90}));
        QCOMPARE(plans[1].values(), QVariantList({QStringLiteral("باقة 200"), 20000, 25000, 120}));

        QCOMPARE(item(db, QStringLiteral("ثوب")).text(u"image_path"), QStringLiteral("assets/images/items/thobe.png"));
        // optText tells a null column from an empty text, so this proves that no path was stored
        // at all.
        QCOMPARE(item(db, QStringLiteral("هاف")).optText(u"image_path"), std::nullopt); // no picture for it
        QCOMPARE(count(db, QStringLiteral("items"), QStringLiteral("image_path is not null")), 38); // all but هاف, فروة, شوال, ثوب مطوي
    }

    void thePriceListKeepsWhatTheShopMade()
    {
        Db db = newShop();
        // The shop's own items (in two places), a renamed default item, a picture
        // of its own, a changed price and an empty category of its own.
        db.run(QStringLiteral("insert into items (name, sort_order, created_at) values ('سترة جلد', 5, 0), ('حقيبة', 1, 0)"));
        // This service is not in the price list, so the price can only still be there afterwards
        // if the step leaves the shop's own items alone.
        db.run(QStringLiteral("insert into item_prices select id, 'steam', 1234 from items where name = 'سترة جلد'"));
        db.run(QStringLiteral("update items set name = 'ثوب أبيض' where name = 'ثوب'"));
        db.run(QStringLiteral("update items set image_path = 'mine.png' where name = 'شماغ'"));
        db.run(QStringLiteral("update item_prices set price = 999 where item_id = (select id from items where name = 'غترة')"));
        db.run(QStringLiteral("insert into categories (name, sort_order) values ('فارغة', 9)"));

        // The price list is applied a second time to a shop that already has it, which makes this
        // a test of repeating the step as well as of keeping the shop's changes.
        applyPriceList(db, kLater);
        linkDefaultItemImages(db);

        // Behind the 42 defaults, in their old relative order (by sort_order, then id).
        QCOMPARE(item(db, QStringLiteral("ثوب أبيض")).integer(u"sort_order"), 43);
        // Before the step the renamed thobe and this item both had sort_order 1. The thobe was
        // seeded earlier and has the lower id, so it takes 43 and this one 44; سترة جلد, at 5,
        // follows with 45.
        QCOMPARE(item(db, QStringLiteral("حقيبة")).integer(u"sort_order"), 44);
        QCOMPARE(item(db, QStringLiteral("سترة جلد")).integer(u"sort_order"), 45);
        QCOMPARE(item(db, QStringLiteral("سترة جلد")).integer(u"active"), 1);
        QCOMPARE(pricesOf(db, QStringLiteral("سترة جلد")), QStringList({"steam=1234"}));
        // The renamed item is no longer matched: the default name comes back as a new item.
        QCOMPARE(item(db, QStringLiteral("ثوب")).integer(u"sort_order"), 1);
        // The ids must differ: the renamed row stays a separate item, and the default name gets a
        // row of its own instead of taking the old one back.
        QVERIFY(item(db, QStringLiteral("ثوب")).integer(u"id") != item(db, QStringLiteral("ثوب أبيض")).integer(u"id"));
        QCOMPARE(item(db, QStringLiteral("شماغ")).text(u"image_path"), QStringLiteral("mine.png"));
        // The 999 set on every service of this item is gone. For names in the price list its
        // prices win over the shop's, unlike the picture, which is kept.
        QCOMPARE(pricesOf(db, QStringLiteral("غترة")), QStringList({"express=500", "iron_express=300", "iron_only=200", "wash_iron=300"}));
        QCOMPARE(count(db, QStringLiteral("categories"), QStringLiteral("name = 'فارغة'")), 0);
        // 42 default items, the two the shop added and the renamed one make 45; none of them is
        // hidden by the step.
        QCOMPARE(count(db, QStringLiteral("items"), QStringLiteral("active = 1")), 45);
    }

    void theOlderCatalogueThenThePriceList()
    {
        // A version-4 shop: the older catalogue step, then the price list, as the upgrade runs them.
        Db db = Db::open(QStringLiteral(":memory:"));
        db.exec(QString::fromUtf8(kCreationScript));
        db.run(QStringLiteral("insert into categories (name) values ('عروض')"));
        // The literal category_id 1 relies on عروض being the first category in a fresh database.
        // One name belongs to the price list, the other to the shop alone, so the two take
        // different paths below.
        db.run(QStringLiteral("insert into items (category_id, name, sort_order, created_at) values (1, 'سروال', 1, 0), (1, 'صندل', 2, 0)"));

        applyPaperCatalogue(db, kSeededAt);
        QCOMPARE(item(db, QStringLiteral("ثوب صوف")).integer(u"active"), 1);
        QCOMPARE(item(db, QStringLiteral("ثوب صوف")).integer(u"sort_order"), 10);
        // The same factors as for sample prices, here on a base of 10 riyals: 15, 5, 12.50, 10 and
        // 6. None of them needs rounding.
        QCOMPARE(pricesOf(db, QStringLiteral("ثوب صوف")),
                 QStringList({"express=1500", "iron_only=500", "steam=1250", "wash_iron=1000", "wash_only=600"}));
        QCOMPARE(item(db, QStringLiteral("سروال")).integer(u"active"), 0); // retired by the older catalogue
        QCOMPARE(item(db, QStringLiteral("صندل")).integer(u"sort_order"), 42);
        QCOMPARE(item(db, QStringLiteral("صندل")).text(u"category"), QStringLiteral("عروض"));

        applyPriceList(db, kLater);
        // Hiding is reversible: the item that the first step retired is the same row, made active
        // again.
        QCOMPARE(item(db, QStringLiteral("سروال")).integer(u"active"), 1); // named by the price list
        const Row wool = item(db, QStringLiteral("ثوب صوف"));
        QCOMPARE(wool.integer(u"active"), 0);
        // A hidden item also loses its category, so anything that lists items through an inner
        // join on categories will skip it.
        QVERIFY(wool.isNull(u"category_id"));
        QCOMPARE(pricesOf(db, QStringLiteral("ثوب صوف")).size(), 5); // hidden, prices kept
        // The shop's item moves again, to the first place behind the 42 of the price list.
        QCOMPARE(item(db, QStringLiteral("صندل")).integer(u"sort_order"), 43);
    }

    void addedItemsCarryTheCallersTime()
    {
        Db db = newShop();
        QCOMPARE(count(db, QStringLiteral("items"), createdAt(kSeededAt)), 42);
        // The price list run again later adds only the default name the shop renamed away.
        db.run(QStringLiteral("update items set name = 'ثوب أبيض' where name = 'ثوب'"));
        // 41 default names are found and keep their row; only ثوب is added. That leaves 43 items:
        // 42 with the seeding time, the renamed one among them, and one with kLater.
        applyPriceList(db, kLater);
        QCOMPARE(item(db, QStringLiteral("ثوب")).integer(u"created_at"), kLater);
        QCOMPARE(item(db, QStringLiteral("ثوب أبيض")).integer(u"created_at"), kSeededAt);
        QCOMPARE(count(db, QStringLiteral("items"), createdAt(kSeededAt)), 42);
    }

    void openingStampsTheItemsItAdds_data()
    {
        // The rows cover the ways items get added on opening: a new file is seeded, and older ones
        // go through the catalogue steps that their version still lacks.
        QTest::addColumn<int>("version"); // 0: no file yet
        QTest::addColumn<qint64>("fixtureItems");
        QTest::newRow("new file") << 0 << qint64(0);
        QTest::newRow("upgrade from 4: older catalogue and price list") << 4 << qint64(3);
        QTest::newRow("upgrade from 6: price list") << 6 << qint64(3);
    }

    void openingStampsTheItemsItAdds()
    {
        QFETCH(int, version);
        QFETCH(qint64, fixtureItems);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("laundry.db"));
        const QString key = QString(64, QLatin1Char('b'));
        // The fixture is written unencrypted and must be converted with the same key before
        // opening. For version 0 nothing is created, so the opening itself has to make the file.
        if (version > 0) {
            fixtures::createPlainDatabase(path, version);
            DbSecurity::encryptPlainDatabase(path, key);
        }
        Db db = openLaundryDatabase(path, {}, key, kLater);
        const qint64 added = count(db, QStringLiteral("items")) - fixtureItems;
        // Without this check an opening that adds nothing would pass, since the next line would
        // compare 0 with 0.
        QVERIFY(added > 0);
        QCOMPARE(count(db, QStringLiteral("items"), createdAt(kLater)), added);
        // Together with the line above this accounts for all items: each is either from the
        // fixture with its old time or added with the caller's.
        QCOMPARE(count(db, QStringLiteral("items"), createdAt(kFixtureItemsAt)), fixtureItems);
    }

    void ensureCategoriesReusesExistingNames()
    {
        Db db = Db::open(QStringLiteral(":memory:"));
        db.exec(QString::fromUtf8(kCreationScript));
        // Position 50 is deliberately not the default one, so the test can see that the existing
        // row is updated.
        db.run(QStringLiteral("insert into categories (name, sort_order) values ('أخرى', 50)"));
        const qint64 existing = db.lastInsertId();
        const auto ids = ensureCategories(db);
        QCOMPARE(ids.size(), 8);
        // Reusing the id keeps items that already point to this category attached to it.
        QCOMPARE(ids.value(QStringLiteral("أخرى")), existing);
        QCOMPARE(db.scalar(QStringLiteral("select sort_order from categories where id = ?"), {existing}).toInt(), 8);
        // A second call must find all eight names and insert none.
        ensureCategories(db);
        QCOMPARE(count(db, QStringLiteral("categories")), 8);
    }

    void anUpgradedShopKeepsTheOrdersOfHiddenItems()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v4.db"));
        fixtures::createPlainDatabase(path, 4);
        const QString key = QString(64, QLatin1Char('a'));
        DbSecurity::encryptPlainDatabase(path, key);
        Db db = openLaundryDatabase(path, {}, key, kSeededAt);
        const Row wool = item(db, QStringLiteral("ثوب صوف"));
        QCOMPARE(wool.integer(u"active"), 0);
        QVERIFY(wool.isNull(u"category_id"));
        // All ten order lines still point to the hidden item with their quantity and price. This
        // is why the step hides items rather than deleting them: the id must stay valid for old
        // orders.
        QCOMPARE(count(db, QStringLiteral("order_lines"), QStringLiteral("item_name = 'ثوب صوف' and item_id = %1 and qty = 2 and unit_price = 1000")
                                                              .arg(wool.integer(u"id"))),
                 10);
        const Row own = item(db, QStringLiteral("سترة جلد"));
        QCOMPARE(own.integer(u"active"), 1);
        // Applying the price list does not detach the shop's own item from its category or touch
        // its prices.
        QCOMPARE(own.text(u"category"), QStringLiteral("جلديات"));
        QCOMPARE(pricesOf(db, QStringLiteral("سترة جلد")), QStringList({"steam=2000", "wash_iron=3500"}));
        QCOMPARE(count(db, QStringLiteral("categories"), QStringLiteral("name = 'عروض'")), 0);
    }
};

// Runs without a GUI application, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "test_catalogue.moc"
