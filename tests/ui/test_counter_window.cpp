// The counter in the real window, driven as a clerk drives it: mouse taps on the
// type bar, the tiles, the cart lines, the customer selector, the switches and
// chips, typing into the search and discount fields; then the database.

#include "domain/engine.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

class TestCounterWindow : public QObject {
    Q_OBJECT

    AppFixture app;
    WindowFixture w;
    qint64 shirt = 0;    // wash_iron 4.00
    qint64 carpet = 0;   // per metre, wash_iron 15.00
    qint64 customer = 0; // 10.00 of credit

    template <typename T = QQuickItem>
    T *find(const QString &name, QObject *under = nullptr) { return w.find<T>(name, under); }
    QQuickItem *page() { return find(QStringLiteral("page_1")); }
    QObject *desk() { return page()->findChild<QObject *>(QStringLiteral("orderDesk")); }

    // A FormField's input on the counter.
    QQuickItem *input(const QString &fieldName) { return WindowFixture::input(find(fieldName, page())); }
    QString amountOf(const QString &row) { return find(QStringLiteral("amount"), find(row, page()))->property("text").toString(); }

private Q_SLOTS:
    void initTestCase()
    {
        configureApplication();
        Repository &repo = app.state.repo();
        shirt = repo.saveItem({.name = QStringLiteral("قميص التجربة"), .prices = {{QStringLiteral("wash_iron"), 400}}});
        carpet = repo.saveItem(
            {.name = QStringLiteral("سجاد التجربة"), .perMeter = true, .prices = {{QStringLiteral("wash_iron"), 1500}}});
        customer = app.addCustomer(QStringLiteral("هند التجربة"), QStringLiteral("554433221"));
        const qint64 plan = repo.savePlan({.name = QStringLiteral("باقة التجربة"), .payAmount = 1000, .creditAmount = 1000,
                                           .validityDays = 30});
        app.engine().purchasePlan(customer, plan, QStringLiteral("cash"));
        app.markSetUp();
        app.engine().setSetting(SettingKey::autoWhatsappInvoice, QStringLiteral("0"));

        // Tall enough that the whole cart panel shows without scrolling.
        QVERIFY(w.open(app.state, QSize(1400, 1500)));
        QObject *nav = nullptr;
        QTRY_VERIFY(nav = w.window->findChild<QObject *>(QStringLiteral("navigation")));
        nav->setProperty("currentIndex", 1);
        QTRY_VERIFY(page() && page()->isVisible());
        // Only this test's items in the grid.
        w.type(find(QStringLiteral("itemSearch"), page()), QStringLiteral("التجربة"));
        QTRY_VERIFY(find(QStringLiteral("tile_%1").arg(carpet), page()));
    }

    void mainRoadCreatesExactlyTheCart()
    {
        const qint64 before = app.count(QStringLiteral("orders"));
        w.tap(QStringLiteral("type_express"), page());
        w.tap(QStringLiteral("type_wash_iron"), page());
        QCOMPARE(desk()->property("currentType").toString(), QStringLiteral("wash_iron"));
        const QString shirtTile = QStringLiteral("tile_%1").arg(shirt);
        const QString carpetTile = QStringLiteral("tile_%1").arg(carpet);
        for (int i = 0; i < 2; ++i)
            w.tap(shirtTile, page());
        for (int i = 0; i < 3; ++i)
            w.tap(carpetTile, page());
        QTRY_COMPARE(find(QStringLiteral("tileBadge"), find(carpetTile, page()))->property("text").toString(),
                     QStringLiteral("3 م"));
        // Plus and minus on the cart's lines: 3 shirts, then 2 metres.
        QQuickItem *shirtLine = find(QStringLiteral("cartLine_%1|wash_iron").arg(shirt), page());
        w.tap(QStringLiteral("linePlus"), shirtLine);
        QQuickItem *carpetLine = find(QStringLiteral("cartLine_%1|wash_iron").arg(carpet), page());
        w.tap(QStringLiteral("lineMinus"), carpetLine);
        QTRY_COMPARE(find(QStringLiteral("lineQuantity"), carpetLine)->property("text").toString(), QStringLiteral("2 م"));

        // The customer, found by the phone typed into the selector.
        QQuickItem *selector = find(QStringLiteral("customerSelector"), page());
        w.type(find(QStringLiteral("selectorSearch"), selector), QStringLiteral("554433221"));
        w.tap(QStringLiteral("selectorRow"), selector);
        QTRY_VERIFY(find(QStringLiteral("selectorChosen"), selector) && find(QStringLiteral("selectorChosen"), selector)->isVisible());
        // Changed to a walk-in and back: a walk-in has no credit to use.
        QVERIFY(find(QStringLiteral("useCreditSwitch"), page())->isVisible());
        w.tap(QStringLiteral("selectorClear"), selector);
        w.tap(QStringLiteral("selectorWalkIn"), selector);
        QTRY_VERIFY(desk()->property("walkIn").toBool());
        QTRY_VERIFY(!find(QStringLiteral("useCreditSwitch"), page())->isVisible());
        w.tap(QStringLiteral("selectorClear"), selector);
        w.type(find(QStringLiteral("selectorSearch"), selector), QStringLiteral("554433221"));
        w.tap(QStringLiteral("selectorRow"), selector);
        QTRY_VERIFY(find(QStringLiteral("useCreditSwitch"), page())->isVisible());
        w.tap(QStringLiteral("useCreditSwitch"), page());
        QTRY_VERIFY(desk()->property("useCredit").toBool());

        w.type(input(QStringLiteral("discountField")), QStringLiteral("2"));
        w.tap(QStringLiteral("specialToggle"), page());
        w.tap(QStringLiteral("special_finish_fold"), page());
        w.tap(QStringLiteral("paidNowSwitch"), page());
        w.tap(QStringLiteral("method_card"), page());
        // 3 × 4.00 + 2 m × 15.00 = 42.00, less 2.00, 10.00 from the credit: 30.00 paid by card.
        QTRY_COMPARE(desk()->property("createLabel").toString(), QStringLiteral("إنشاء الطلب (مدفوع)"));
        w.tap(QStringLiteral("createOrder"), page());

        QTRY_COMPARE(app.count(QStringLiteral("orders")), before + 1);
        const qint64 id = app.db().scalar(QStringLiteral("select max(id) from orders")).toLongLong();
        const OrderDetail order = *app.state.repo().orderDetail(id);
        QCOMPARE(order.row.customerId, customer);
        QCOMPARE(order.subtotal, 4200);
        QCOMPARE(order.discount, 200);
        QCOMPARE(order.row.total, 4000);
        QCOMPARE(order.row.creditApplied, 1000);
        QCOMPARE(order.row.paidAmount, 3000);
        QCOMPARE(order.special, (SpecialOptions{{QStringLiteral("finish"), QStringLiteral("fold")}}));
        QList<std::pair<QString, qint64>> lines;
        for (const LineView &l : order.lines)
            lines.append({l.itemName, l.qty});
        QCOMPARE(lines, (QList<std::pair<QString, qint64>>{{QStringLiteral("قميص التجربة"), 3}, {QStringLiteral("سجاد التجربة"), 2}}));
        QCOMPARE(app.db().scalar(QStringLiteral("select p.method from payments p join payment_allocations a "
                                                "on a.payment_id = p.id where a.order_id = ?"), {id}).toString(),
                 QStringLiteral("card"));

        // The cart is empty, the type and the method stay, and the dialog shows.
        QTRY_VERIFY(find(QStringLiteral("cartEmpty"), page())->isVisible());
        QCOMPARE(desk()->property("pieces").toInt(), 0);
        QCOMPARE(desk()->property("currentType").toString(), QStringLiteral("wash_iron"));
        QCOMPARE(desk()->property("paymentMethod").toString(), QStringLiteral("card"));
        QObject *done = w.window->findChild<QObject *>(QStringLiteral("orderDone"));
        QVERIFY(done);
        QTRY_VERIFY(done->property("opened").toBool());
        QVERIFY(done->property("title").toString().contains(QString::number(order.row.orderNo)));
        w.tap(QStringLiteral("doneClose"));
        QTRY_VERIFY(!done->property("visible").toBool());
    }

    void refusedCreationKeepsTheCart()
    {
        const qint64 before = app.count(QStringLiteral("orders"));
        w.tap(QStringLiteral("tile_%1").arg(shirt), page());
        w.type(input(QStringLiteral("discountField")), QStringLiteral("9"));
        // What createOrder will refuse is said under the discount at once; asked
        // for anyway, the engine refuses with the same words.
        QTRY_VERIFY(find(QStringLiteral("discountError"), page())->isVisible());
        QCOMPARE(find(QStringLiteral("discountError"), page())->property("text").toString(),
                 QStringLiteral("الخصم أكبر من مجموع الطلب"));
        w.tap(QStringLiteral("createOrder"), page());
        QTRY_VERIFY(w.feedback.snackShown());
        QCOMPARE(w.feedback.snackText(), QStringLiteral("الخصم أكبر من مجموع الطلب"));
        QVERIFY(w.feedback.snackError());
        QCOMPARE(app.count(QStringLiteral("orders")), before);
        QCOMPARE(desk()->property("pieces").toInt(), 1);
        QVERIFY(find(QStringLiteral("cartLine_%1|wash_iron").arg(shirt), page()));
        QCOMPARE(desk()->property("discountText").toString(), QStringLiteral("9"));
    }

    // A half-built cart waits while the clerk looks at another page.
    void cartSurvivesAVisitElsewhere()
    {
        QObject *nav = w.window->findChild<QObject *>(QStringLiteral("navigation"));
        nav->setProperty("currentIndex", 3);
        QTRY_VERIFY(!page()->isVisible());
        nav->setProperty("currentIndex", 1);
        QTRY_VERIFY(page()->isVisible());
        QCOMPARE(desk()->property("pieces").toInt(), 1);
        QVERIFY(find(QStringLiteral("cartLine_%1|wash_iron").arg(shirt), page()));
        // A line's amount sits at the end edge of its cell: the left, right to left.
        QQuickItem *amount = find(QStringLiteral("lineAmount"), find(QStringLiteral("cartLine_%1|wash_iron").arg(shirt), page()));
        QVERIFY(amount);
        QCOMPARE(amount->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignLeft));
    }

    // The narrow window: the cart bar counts the pieces and opens the same cart in
    // a sheet. The cart emptied after the sheet closed, then a wider window: this
    // once laid out the sheet's removed rows and crashed.
    void narrowWindowCartSheet()
    {
        w.window->resize(800, 900);
        QTRY_VERIFY(find(QStringLiteral("cartBar"), page()) && find(QStringLiteral("cartBar"), page())->isVisible());
        QCOMPARE(find(QStringLiteral("cartBarBadge"), page())->property("text").toString(), QStringLiteral("1"));
        w.tap(QStringLiteral("cartBar"), page());
        QObject *sheet = w.window->findChild<QObject *>(QStringLiteral("cartSheet"));
        QTRY_VERIFY(sheet && sheet->property("opened").toBool());
        // The sheet shows the same cart: the counter's line is in it.
        QObject *sheetPanel = nullptr;
        QTRY_VERIFY(sheetPanel = findNamed(sheet, QStringLiteral("sheetPanel")));
        QTRY_VERIFY(findNamed(sheetPanel, QStringLiteral("cartLine_%1|wash_iron").arg(shirt)));
        QMetaObject::invokeMethod(sheet, "close");
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QMetaObject::invokeMethod(desk(), "takeItem", Q_ARG(qint64, shirt));
        QTRY_COMPARE(desk()->property("pieces").toInt(), 0);
        QTest::qWait(500);
        w.window->resize(1400, 1500);
        QTRY_COMPARE(w.window->width(), 1400);
        QVERIFY(waitForFrame(w.window));
    }

    // A long cart with a discount: the lines scroll, while the totals, the payment
    // switch and the create button stay in view, beside the grid and in the sheet.
    void totalsStayInView()
    {
        Repository &repo = app.state.repo();
        QList<qint64> items{shirt, carpet};
        for (int n = 1; n <= 8; ++n)
            items << repo.saveItem({.name = QStringLiteral("صنف %1 التجربة").arg(n), .prices = {{QStringLiteral("wash_iron"), 500}}});
        app.state.notify();
        for (const qint64 item : std::as_const(items))
            QMetaObject::invokeMethod(desk(), "addItem", Q_ARG(qint64, item));
        QMetaObject::invokeMethod(desk(), "setDiscountText", Q_ARG(QString, QStringLiteral("5")));
        QTRY_COMPARE(desk()->property("pieces").toInt(), 10);

        // Wholly inside the panel that shows it, and inside the window.
        auto inView = [&](QQuickItem *panel, const QString &name) {
            QQuickItem *item = findItem(panel, name);
            if (!item || !item->isVisible())
                return false;
            const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const QRectF p = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
            return p.contains(r) && r.bottom() <= w.window->height();
        };
        const QStringList shown{QStringLiteral("totalRow"), QStringLiteral("discountRow"), QStringLiteral("paidNowSwitch"),
                                QStringLiteral("createOrder")};

        w.window->resize(1280, 800);
        QTRY_COMPARE(w.window->height(), 800);
        QVERIFY(waitForFrame(w.window));
        QQuickItem *panel = find(QStringLiteral("cartPanel"), page());
        for (const QString &name : shown)
            QTRY_VERIFY2(inView(panel, name), qPrintable(name));
        // The lines do not all fit: they scroll above the totals.
        QVERIFY(!inView(panel, QStringLiteral("cartLine_%1|wash_iron").arg(items.constLast())) ||
                !inView(panel, QStringLiteral("customerSelector")));

        w.window->resize(800, 900);
        QTRY_COMPARE(w.window->width(), 800);
        w.tap(QStringLiteral("cartBar"), page());
        QObject *sheet = w.window->findChild<QObject *>(QStringLiteral("cartSheet"));
        QTRY_VERIFY(sheet && sheet->property("opened").toBool());
        QQuickItem *sheetPanel = nullptr;
        QTRY_VERIFY(sheetPanel = qobject_cast<QQuickItem *>(findNamed(sheet, QStringLiteral("sheetPanel"))));
        QVERIFY(waitForFrame(w.window));
        for (const QString &name : shown)
            QTRY_VERIFY2(inView(sheetPanel, name), qPrintable(name));
        QMetaObject::invokeMethod(sheet, "close");
        QTRY_VERIFY(!sheet->property("visible").toBool());

        for (const qint64 item : std::as_const(items))
            QMetaObject::invokeMethod(desk(), "takeItem", Q_ARG(qint64, item));
        QMetaObject::invokeMethod(desk(), "setDiscountText", Q_ARG(QString, QString()));
        QTRY_COMPARE(desk()->property("pieces").toInt(), 0);
        w.window->resize(1400, 1500);
        QTRY_COMPARE(w.window->height(), 1500);
    }

    // The side panel from 900 wide is decided on the window, whatever the rail
    // beside the page takes (the page is 828 wide in a 900 window).
    void cartPanelFollowsTheWindowWidth()
    {
        for (const int width : {900, 1000, 1110, 899, 1400}) {
            w.window->resize(width, 900);
            QTRY_COMPARE(w.window->width(), width);
            QVERIFY(waitForFrame(w.window));
            const bool wide = width >= 900;
            // The side panel exists only while it shows.
            QQuickItem *side = find(QStringLiteral("cartPanel"), page());
            QVERIFY2((side && side->isVisible()) == wide, qPrintable(QString::number(width)));
            QVERIFY2(find(QStringLiteral("cartBar"), page())->isVisible() == !wide, qPrintable(QString::number(width)));
        }
        w.window->resize(1400, 1500);
        QTRY_COMPARE(w.window->height(), 1500);
    }
};

QTEST_MAIN(TestCounterWindow)
#include "test_counter_window.moc"
