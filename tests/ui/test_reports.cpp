// The owner's reports: the periods and typed days by hand, then the page in the
// real window over a shop on file (its figures read on a connection of their
// own, off the window's thread): behind the owner's PIN, a day, the day before,
// a typed range, an empty range, and the accountant's files compared with the
// screen's figures.

#include "app/report_reader.h"
#include "domain/owner_pin.h"
#include "reports/reports_screen.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "fakes/fake_desktop.h"
#include "app/startup.h"
#include "shell/run_cashier.h"
#include "support/shop.h"
#include "support/window_fixture.h"
#include "vocabulary/settings.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

const QString kPin = QStringLiteral("2580");

qint64 at(QDate day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute)).toMSecsSinceEpoch();
}

// The lines of a CSV file without its byte order mark, split on CRLF (the
// exports write no field with a comma or a line break here).
QList<QStringList> csvRows(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char(','));
    return rows;
}

} // namespace

class TestReports : public QObject {
    Q_OBJECT

    const QDate today{2026, 12, 17};
    qint64 now = at(today, 15);
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;
    WindowFixture w;
    qint64 sara = 0;

    Engine &engine() { return state->engine(); }
    QString figure(QQuickItem *page, const QString &key)
    {
        QObject *tile = w.find(QStringLiteral("figure_") + key, page);
        return tile ? plain(w.textOf(tile, QStringLiteral("figureValue"))) : QString();
    }
    QObject *reports(QQuickItem *page) { return w.find(QStringLiteral("reports"), page); }
    // The figures of the period shown, once read.
    void waitRead(QQuickItem *page)
    {
        QObject *screen = reports(page);
        QTRY_VERIFY(screen->property("ready").toBool() && !screen->property("loading").toBool());
    }

private Q_SLOTS:
    void periodsByHand_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        const QDate friday(2026, 12, 18), sunday(2026, 12, 13);
        QTest::newRow("today") << "today" << friday << friday << friday;
        QTest::newRow("yesterday") << "yesterday" << friday << QDate(2026, 12, 17) << QDate(2026, 12, 17);
        QTest::newRow("week from Sunday") << "week" << friday << sunday << friday;
        QTest::newRow("week on its Sunday") << "week" << sunday << sunday << sunday;
        QTest::newRow("month") << "month" << friday << QDate(2026, 12, 1) << friday;
        QTest::newRow("last month") << "last_month" << friday << QDate(2026, 11, 1) << QDate(2026, 11, 30);
        QTest::newRow("last month in January") << "last_month" << QDate(2027, 1, 3) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    }
    void periodsByHand()
    {
        QFETCH(QString, code);
        QFETCH(QDate, today);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const std::optional<ReportPeriod> p = reportPeriod(code, today);
        QVERIFY(p);
        QCOMPARE(p->from, first.startOfDay().toMSecsSinceEpoch());
        QCOMPARE(p->to, last.addDays(1).startOfDay().toMSecsSinceEpoch());
    }

    void rangesAndTypedDays()
    {
        const QDate a(2026, 12, 1), b(2026, 12, 18);
        const std::optional<ReportPeriod> range = reportPeriod(QStringLiteral("range"), b, a, b);
        QVERIFY(range);
        QCOMPARE(range->to, b.addDays(1).startOfDay().toMSecsSinceEpoch());
        QCOMPARE(plain(range->text), QStringLiteral("1/12/2026 – 18/12/2026"));
        QVERIFY(!reportPeriod(QStringLiteral("range"), b, b, a));
        QVERIFY(!reportPeriod(QStringLiteral("decade"), b));

        const QList<std::pair<QString, QDate>> days{{"18/12/2026", b},
                                                    {"١٨/١٢/٢٠٢٦", b},
                                                    {"2026-12-18", b},
                                                    {" 1-12-2026 ", a},
                                                    {"1.12.2026", a},
                                                    {"31/2/2026", {}},
                                                    {"18/12", {}},
                                                    {"أمس", {}},
                                                    {"", {}}};
        for (const auto &[typed, day] : days)
            QVERIFY2(parseDay(typed) == (day.isValid() ? std::optional<QDate>(day) : std::nullopt), qPrintable(typed));
    }

    // A read on the reader's own connection sees the books as they are, and a
    // read that fails gives its error through the future and leaves the reader
    // usable.
    void readerOnItsOwnConnection()
    {
        QTemporaryDir files;
        const QString path = files.filePath(QStringLiteral("laundry.db"));
        const QString key = DbSecurity::generateKey();
        Db books = openLaundryDatabase(path, {}, key, now);
        Engine shop(std::move(books), [this] { return now; });
        testshop::thobeOrder(shop, std::nullopt, 3);
        ReportReader reader(path, key, shop.db());
        QVERIFY(reader.readsAside());
        QFuture<qint64> count = reader.read<qint64>([](Db &db) { return db.scalar(QStringLiteral("select count(*) from orders")).toLongLong(); });
        count.waitForFinished();
        QCOMPARE(count.result(), 1);
        QFuture<qint64> broken = reader.read<qint64>([](Db &db) { return db.scalar(QStringLiteral("select nothing from nowhere")).toLongLong(); });
        QVERIFY_THROWS_EXCEPTION(DbError, broken.waitForFinished());
        testshop::thobeOrder(shop, std::nullopt, 1);
        count = reader.read<qint64>([](Db &db) { return db.scalar(QStringLiteral("select count(*) from orders")).toLongLong(); });
        count.waitForFinished();
        QCOMPARE(count.result(), 2);
    }

    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString dbPath = dir.filePath(QStringLiteral("laundry.db"));
        const QString key = DbSecurity::generateKey();
        state = std::make_unique<AppState>(openLaundryDatabase(dbPath, {}, key, now), QStringLiteral("1.4.2"),
                                           [this] { return now; }, [] { return qint64(0); },
                                           std::make_unique<FakeDesktop>(dir.filePath(QStringLiteral("dl")),
                                                                         std::make_shared<QStringList>()));
        state->setDatabaseFile(dbPath, key);
        engine().setSetting(SettingKey::setupDone, QStringLiteral("1"));
        engine().setSetting(SettingKey::tourDone, QStringLiteral("1"));
        engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة السحاب"));

        // The day before: Sara's first order, 2 thobes paid in cash (8 riyals).
        sara = testshop::addCustomer(engine(), QStringLiteral("سارة"), QStringLiteral("555000222"), false);
        const qint64 nora = testshop::addCustomer(engine(), QStringLiteral("نورة"), QStringLiteral("555000111"), false);
        const qint64 thobe = testshop::itemId(engine().db(), QStringLiteral("ثوب"));
        now = at(today.addDays(-1), 10);
        engine().createOrder({.customerId = sara, .lines = {{thobe, "wash_iron", 2}}, .payNow = true});
        // The day: Sara's 3 thobes (12) handed over with 2 paid, leaving 10 owing;
        // Nora's first order, 5 thobes (20) by card; a walk-in's 1 thobe paid and
        // cancelled (4 paid back).
        now = at(today, 9);
        const qint64 owed = engine().createOrder({.customerId = sara, .lines = {{thobe, "wash_iron", 3}}}).orderId;
        engine().scanOrder(engine().db().scalar(QStringLiteral("select scan_token from orders where id = ?"), {owed}).toString());
        now = at(today, 9, 10);
        engine().confirmDelivery(owed, {.payAmount = 200});
        now = at(today, 10);
        engine().createOrder({.customerId = nora, .lines = {{thobe, "wash_iron", 5}}, .payNow = true, .payMethod = "card"});
        now = at(today, 11);
        engine().cancelOrder(engine().createOrder({.lines = {{thobe, "wash_iron", 1}}, .payNow = true}).orderId);
        now = at(today, 15);

        state->owner().setPin({}, kPin);
        state->owner().lock();
        configureApplication();
        QVERIFY(w.open(*state, QSize(1280, 1600)));
        QTRY_VERIFY(w.find(QStringLiteral("navigation")));
    }
    void cleanupTestCase() { w.close(); }

    // Behind the PIN; the day's figures, shares and debtors as worked out above;
    // the day before; a typed range, refused backwards; a range with nothing.
    void periodsOnThePage()
    {
        QQuickItem *page = w.showPage(7);
        QVERIFY(page);
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("reportsLock"), page)->isVisible());
        QVERIFY(!reports(page)->property("ready").toBool());
        w.tap(QStringLiteral("reportsUnlock"), page);
        QObject *pin = w.openedDialog(QStringLiteral("ownerPinDialog"));
        QVERIFY(pin);
        w.retype(w.find(QStringLiteral("ownerPinField"), pin), kPin);
        w.tap(QStringLiteral("ownerPinSave"), pin);
        QTRY_VERIFY(!pin->property("visible").toBool()); // faded out, its dimming too
        waitRead(page);
        QTRY_VERIFY(!w.find<QQuickItem>(QStringLiteral("reportsLock"), page)->isVisible());

        QCOMPARE(figure(page, "sales"), QStringLiteral("32 ر.س"));
        QCOMPARE(figure(page, "average"), QStringLiteral("16 ر.س"));
        QCOMPARE(figure(page, "takings"), QStringLiteral("26 ر.س"));
        QCOMPARE(figure(page, "debts_added"), QStringLiteral("10 ر.س"));
        QCOMPARE(figure(page, "cancelled"), QStringLiteral("4 ر.س"));
        QCOMPARE(figure(page, "new_customers"), QStringLiteral("1"));
        QCOMPARE(figure(page, "returning_customers"), QStringLiteral("1"));
        // Takings by method, the card first; one service; Sara owes.
        QQuickItem *methods = w.find<QQuickItem>(QStringLiteral("byMethod"), page);
        QStringList methodValues;
        for (QQuickItem *row : WindowFixture::shownItems(methods, QStringLiteral("byMethodRow")))
            methodValues << plain(row->property("label").toString()) + QLatin1Char('=') + plain(row->property("valueText").toString());
        QCOMPARE(methodValues, (QStringList{"شبكة=20 ر.س", "نقداً=6 ر.س"}));
        QCOMPARE(WindowFixture::shownItems(w.find<QQuickItem>(QStringLiteral("byService"), page), QStringLiteral("byServiceRow")).size(), 1);
        const QList<QQuickItem *> debtors = WindowFixture::shownItems(w.find<QQuickItem>(QStringLiteral("topDebtors"), page),
                                                                      QStringLiteral("topDebtorsRow"));
        QCOMPARE(debtors.size(), 1);
        QCOMPARE(debtors.first()->property("label").toString(), QStringLiteral("سارة"));
        QCOMPARE(plain(debtors.first()->property("valueText").toString()), QStringLiteral("10 ر.س"));
        QVERIFY(!w.find<QQuickItem>(QStringLiteral("salesChartEmpty"), page)->isVisible());

        // A double click on "أمس" reads the day before once.
        QQuickItem *yesterday = w.find<QQuickItem>(QStringLiteral("reportPeriod_yesterday"), page);
        w.tap(yesterday);
        w.tap(yesterday);
        waitRead(page);
        QTRY_COMPARE(figure(page, "sales"), QStringLiteral("8 ر.س"));
        QCOMPARE(figure(page, "new_customers"), QStringLiteral("1"));

        // A range typed in Arabic digits, ended with Enter; backwards it is refused.
        w.tap(QStringLiteral("reportPeriod_range"), page);
        QObject *range = w.openedDialog(QStringLiteral("rangeDialog"));
        QVERIFY(range);
        w.retype(w.find(QStringLiteral("rangeFirst"), range), QStringLiteral("١٧/١٢/٢٠٢٦"));
        w.retype(w.find(QStringLiteral("rangeLast"), range), QStringLiteral("16/12/2026"));
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_COMPARE(w.textOf(range, QStringLiteral("rangeError")), QStringLiteral("تاريخ النهاية قبل تاريخ البداية"));
        QVERIFY(range->property("opened").toBool());
        w.retype(w.find(QStringLiteral("rangeFirst"), range), QStringLiteral("١٦/١٢/٢٠٢٦"));
        w.retype(w.find(QStringLiteral("rangeLast"), range), QStringLiteral("17/12/2026"));
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_VERIFY(!range->property("opened").toBool());
        QTRY_VERIFY(!range->property("visible").toBool());
        waitRead(page);
        QTRY_COMPARE(figure(page, "sales"), QStringLiteral("40 ر.س"));
        QCOMPARE(plain(w.textOf(page, QStringLiteral("reportPeriodText"))), QStringLiteral("16/12/2026 – 17/12/2026"));
        QCOMPARE(figure(page, "new_customers"), QStringLiteral("2"));

        // Nothing in it: the charts say so in words.
        QVERIFY(QMetaObject::invokeMethod(reports(page), "chooseRange", Q_ARG(QString, QStringLiteral("1/1/2020")),
                                          Q_ARG(QString, QStringLiteral("31/1/2020"))));
        waitRead(page);
        QTRY_COMPARE(figure(page, "sales"), QStringLiteral("0 ر.س"));
        QVERIFY(w.find<QQuickItem>(QStringLiteral("salesChartEmpty"), page)->isVisible());
        QVERIFY(w.find<QQuickItem>(QStringLiteral("byServiceEmpty"), page)->isVisible());
        QVERIFY(w.find<QQuickItem>(QStringLiteral("topItemsEmpty"), page)->isVisible());
    }

    // The two days as CSV files into a chosen folder: the orders' file holds the
    // four orders, and those not cancelled add up to the screen's sales; then as
    // Excel with the VAT PDF. Leaving the page closes it again.
    void filesForTheAccountant()
    {
        QQuickItem *page = w.showPage(7);
        QVERIFY(QMetaObject::invokeMethod(reports(page), "chooseRange", Q_ARG(QString, QStringLiteral("16/12/2026")),
                                          Q_ARG(QString, QStringLiteral("17/12/2026"))));
        waitRead(page);
        QTRY_COMPARE(figure(page, "sales"), QStringLiteral("40 ر.س"));

        w.tap(QStringLiteral("exportButton"), page);
        QObject *dialog = w.openedDialog(QStringLiteral("exportDialog"));
        QVERIFY(dialog);
        QObject *form = w.find(QStringLiteral("exportForm"), dialog);
        const QString folder = dir.filePath(QStringLiteral("accountant"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QMetaObject::invokeMethod(form, "setFolderUrl", Q_ARG(QUrl, QUrl::fromLocalFile(folder))));
        w.tap(QStringLiteral("exportCsv"), dialog);
        QTRY_VERIFY(!form->property("xlsx").toBool());
        QQuickItem *save = w.find<QQuickItem>(QStringLiteral("exportSave"), dialog);
        w.tap(save);
        tapItem(w.window, save); // the second of a double click: refused while it writes, stops nothing
        QTRY_VERIFY(!form->property("running").toBool());
        QTRY_VERIFY(!form->property("doneText").toString().isEmpty());
        QCOMPARE(w.textOf(dialog, QStringLiteral("exportError")), QString());

        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 6); // orders, their lines, payments, VAT, VAT PDF, customers
        const QString orders = QStringLiteral("مغسلة-السحاب-الطلبات-2026-12-16_2026-12-17.csv");
        QVERIFY2(files.contains(orders), qPrintable(files.join(' ')));
        const QList<QStringList> rows = csvRows(QDir(folder).filePath(orders));
        QCOMPARE(rows.size(), 1 + 4);
        const qsizetype total = rows.first().indexOf(QStringLiteral("الإجمالي"));
        const qsizetype status = rows.first().indexOf(QStringLiteral("الحالة"));
        QVERIFY(total >= 0 && status >= 0);
        double sales = 0;
        for (const QStringList &row : rows.mid(1))
            if (row.at(status) != labelOf(orderStatusLabels(), QStringLiteral("cancelled")))
                sales += row.at(total).toDouble();
        QCOMPARE(sales, 40.0);
        QVERIFY(files.contains(QStringLiteral("مغسلة-السحاب-ضريبة-القيمة-المضافة-2026-12-16_2026-12-17.pdf")));

        // Excel: the workbooks replace nothing of the CSV files and open as zip files.
        w.tap(QStringLiteral("exportXlsx"), dialog);
        QTRY_VERIFY(form->property("xlsx").toBool());
        w.tap(save);
        QTRY_VERIFY(!form->property("running").toBool());
        const QStringList workbooks = QDir(folder).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
        QCOMPARE(workbooks.size(), 4);
        for (const QString &name : workbooks) {
            QFile f(QDir(folder).filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.read(2), QByteArray("PK"));
        }
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // Gone from the page, the grant ends: coming back asks again.
        w.showPage(0);
        page = w.showPage(7);
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("reportsLock"), page)->isVisible());
        QVERIFY(!state->owner().granted());
    }
};

QTEST_MAIN(TestReports)
#include "test_reports.moc"
