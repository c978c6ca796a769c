// The orders list: each row's texts, the search and the status chips, in the
// backend and in the real window.

#include "domain/engine.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "counter/invoice_printer.h"
#include "orders/order_list.h"
#include "orders/order_detail_screen.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Checks the order texts and the list and page objects directly, then drives the same state
// through a real window with typing and taps. One set of orders, made at the start, serves all the
// tests, and each test leaves its changes behind: orders become ready, one is cancelled, more are
// added. Qt Test runs the slots in the order they are declared, and later ones build on what
// earlier ones left, down to the open window with its search text and chosen status. Moving,
// removing or running a test by itself can therefore change what the others find.
Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

// Each row's number and title as a delegate reads them (the title is made on reading).
QStringList titles(RecordListModel *rows)
{
    // Looks the role's number up by its name, as QML does. QHash::key() gives 0 for a name it does
    // not hold, so a renamed role raises no error here and would only show in the compared texts.
    const int orderNo = rows->roleNames().key("orderNo");
    const int title = rows->roleNames().key("title");
    QStringList out;
    for (int i = 0; i < rows->count(); ++i)
        out << rows->data(rows->index(i), orderNo).toString() + QLatin1Char(' ') + rows->data(rows->index(i), title).toString();
    return out;
}

} // namespace

class TestOrdersList : public QObject {
    Q_OBJECT

    AppFixture app;
    WindowFixture w;
    qint64 huda = 0;
    // Ids in the database, not the numbers shown to the cashier; orderNo() turns one into the
    // other. The first two orders belong to huda, the third has no customer.
    qint64 first = 0, second = 0, walkIn = 0;

    // The id must belong to an existing order, because the detail is dereferenced without a check.
    qint64 orderNo(qint64 id) { return app.state.repo().orderDetail(id)->row.orderNo; }

private Q_SLOTS:
    void initTestCase()
    {
        huda = app.addCustomer(QStringLiteral("هدى السالم"), QStringLiteral("555666777"));
        // The order of creation matters: searchAndStatusFilter() expects these three back in
        // reverse.
        first = app.thobeOrder(huda, 2);
        second = app.thobeOrder(huda, 1);
        walkIn = app.thobeOrder(std::nullopt, 3);
        app.engine().scanOrder(app.scanToken(second)); // ready
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<qint64>("paid");
        QTest::addColumn<QStringList>("expected"); // title, subtitle, total, rest
        // The rows' createdAt of 1765000000000 ms is 05:46:40 UTC on this day, so the expected
        // 08:46 is the time at UTC+3.
        const QString when = QStringLiteral("2025-12-06 08:46");
        // Amounts are in hundredths of a riyal: 3000 in total less 500 paid leaves 2500, shown as
        // 25.
        QTest::newRow("owing") << "in_progress" << true << qint64(500)
                               << QStringList{QStringLiteral("هدى"), when + QStringLiteral(" • قيد التنفيذ • 3 قطعة"),
                                              QStringLiteral("30 ر.س"), QStringLiteral("متبقي 25 ر.س")};
        QTest::newRow("paid, walk-in") << "ready" << false << qint64(3000)
                                       << QStringList{QStringLiteral("عميل عابر"), when + QStringLiteral(" • جاهز • 3 قطعة"),
                                                      QStringLiteral("30 ر.س"), QString()};
        // Nothing is paid and 3000 would be left, yet the rest stays empty: the status decides
        // before the amounts do.
        QTest::newRow("cancelled owes nothing") << "cancelled" << true << qint64(0)
                                                << QStringList{QStringLiteral("هدى"), when + QStringLiteral(" • ملغي • 3 قطعة"),
                                                               QStringLiteral("30 ر.س"), QString()};
    }
    void rowTexts()
    {
        QFETCH(QString, status);
        QFETCH(bool, customer);
        QFETCH(qint64, paid);
        QFETCH(QStringList, expected);
        OrderRow order{.id = 1, .orderNo = 9, .status = status, .total = 3000, .paidAmount = paid, .pieces = 3,
                       .createdAt = 1765000000000};
        // Without this block the order has neither a customer's id nor a name, which is what gives
        // the walk-in title.
        if (customer) {
            order.customerId = 4;
            order.customerName = QStringLiteral("هدى");
        }
        const OrderRowTexts t = orderRowTexts(order);
        QCOMPARE((QStringList{t.title, plain(t.subtitle), plain(t.totalText), plain(t.restText)}), expected);
    }

    void searchAndStatusFilter()
    {
        OrderList list;
        list.setState(&app.state);
        const QString hudaName = QStringLiteral("هدى السالم");
        // Newest first.
        QCOMPARE(titles(list.rows()).mid(0, 3),
                 (QStringList{QString::number(orderNo(walkIn)) + QStringLiteral(" عميل عابر"),
                              QString::number(orderNo(second)) + QLatin1Char(' ') + hudaName,
                              QString::number(orderNo(first)) + QLatin1Char(' ') + hudaName}));
        list.setStatus(QStringLiteral("ready"));
        QCOMPARE(titles(list.rows()), QStringList{QString::number(orderNo(second)) + QLatin1Char(' ') + hudaName});
        list.setStatus(QStringLiteral("not_a_status")); // ignored
        QCOMPARE(list.status(), QStringLiteral("ready"));
        // The status has to be cleared first: the order searched for next is still in progress,
        // and the "ready" filter would hide it.
        list.setStatus(QString());
        list.setQuery(QString::number(orderNo(first)));
        QCOMPARE(titles(list.rows()), QStringList{QString::number(orderNo(first)) + QLatin1Char(' ') + hudaName});
        // The customer was saved as 555666777, so a number typed with its leading zero must still
        // match. It finds both of her orders.
        list.setQuery(QStringLiteral("0555666777"));
        QCOMPARE(list.rows()->count(), 2);
        // A change anywhere shows at once.
        app.engine().scanOrder(app.scanToken(first));
        // The phone search still applies along with the status. The two rows are the order scanned
        // in initTestCase() and the one scanned just above.
        list.setStatus(QStringLiteral("ready"));
        QCOMPARE(list.rows()->count(), 2);
    }

    void historyLines_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("created") << QString() << "in_progress" << "create"
                                 << QStringList{QStringLiteral("قيد التنفيذ"), QStringLiteral("2025-12-06 08:46 • إنشاء")};
        // The old status comes first and the arrow points left, towards the new one, as the line
        // is read from right to left.
        QTest::newRow("scanned") << "in_progress" << "ready" << "scan"
                                 << QStringList{QStringLiteral("قيد التنفيذ ← جاهز"), QStringLiteral("2025-12-06 08:46 • مسح الباركود")};
    }
    void historyLines()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        // The test table holds plain strings, so an empty one stands for "no earlier status". The
        // title then names the new status alone.
        const HistoryView entry{from.isEmpty() ? std::nullopt : std::optional(from), to, source, 1765000000000};
        const HistoryLine line = historyLine(entry);
        QCOMPARE((QStringList{line.title, plain(line.subtitle)}), expected);
    }

    void orderPageFigures()
    {
        OrderDetailScreen page;
        page.setState(&app.state);
        page.setOrderId(first);
        QVERIFY(page.exists() && page.hasCustomer());
        QCOMPARE(plain(page.title()), QStringLiteral("الطلب #%1").arg(orderNo(first)));
        const OrderRow row = app.state.repo().orderDetail(first)->row;
        // The expected rest is worked out from the stored row, credit included, so the test does
        // not depend on the price of a thobe.
        QCOMPARE(plain(page.restText()), QStringLiteral("متبقي ") + money(row.total - row.paidAmount - row.creditApplied));
        QVERIFY(page.history()->count() >= 1);
        page.setOrderId(walkIn);
        QVERIFY(!page.hasCustomer());
        // The page already shows this order, so the new status must reach it through notify()
        // without setting the id again. The order stays cancelled, which inTheWindow() relies on.
        app.engine().cancelOrder(walkIn);
        app.state.notify();
        QCOMPARE(page.status(), QStringLiteral("cancelled"));
        QVERIFY(page.restText().isEmpty());
        // No order has this id. The page must also drop the history of the order it showed before.
        page.setOrderId(987654);
        QVERIFY(!page.exists());
        QCOMPARE(page.history()->count(), 0);
    }

    void inTheWindow()
    {
        configureApplication();
        app.markSetUp();
        QVERIFY(w.open(app.state));
        QObject *nav = nullptr;
        QTRY_VERIFY(nav = w.window->findChild<QObject *>(QStringLiteral("navigation")));
        nav->setProperty("currentIndex", 2);
        QQuickItem *page = nullptr;
        QTRY_VERIFY((page = findItem(w.window->contentItem(), QStringLiteral("page_2"))) && page->isVisible());

        QQuickItem *search = findItem(page, QStringLiteral("orderSearch"));
        QVERIFY(search);
        typeInto(w.window, search, QStringLiteral("هدى"));
        QTRY_VERIFY(findItem(page, QStringLiteral("orderRow_%1").arg(orderNo(first))));
        QVERIFY(!findItem(page, QStringLiteral("orderRow_%1").arg(orderNo(walkIn))));

        // The only cancelled order is the walk-in's, and it does not match the name still in the
        // search field. Search and status together therefore leave nothing.
        QQuickItem *cancelled = findItem(page, QStringLiteral("status_cancelled"));
        QVERIFY(cancelled);
        w.tap(cancelled);
        QTRY_VERIFY(findItem(page, QStringLiteral("ordersEmpty"))->isVisible());
        QCOMPARE(findItem(page, QStringLiteral("ordersEmpty"))->property("text").toString(),
                 QStringLiteral("لا توجد طلبات مطابقة"));
        QVERIFY(cancelled->property("selected").toBool());
    }

    // A row opens the order's page above the frame; its print button prints the
    // order's invoice; back returns to the list.
    void rowOpensTheOrder()
    {
        QQuickItem *page = findItem(w.window->contentItem(), QStringLiteral("page_2"));
        // The previous test left the list on cancelled orders, where this row does not exist.
        w.tap(findItem(page, QStringLiteral("status_all")));
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = findItem(page, QStringLiteral("orderRow_%1").arg(orderNo(first)))) && row->isVisible());
        QTest::qWait(50);
        w.tap(row);
        QQuickItem *detail = nullptr;
        QTRY_VERIFY((detail = findItem(w.window->contentItem(), QStringLiteral("orderDetail"))) && detail->isVisible());
        QTRY_COMPARE(plain(w.window->findChild<QObject *>(QStringLiteral("orderPage"))->property("title").toString()),
                     QStringLiteral("الطلب #%1").arg(orderNo(first)));
        // Taps wait until the page has slid into place.
        QQuickItem *stack = detail->parentItem();
        // Climbs to the stack view that holds the page, since "busy" is its property. The class is
        // matched by name, and the loop ends with null if there is none.
        while (stack && !stack->inherits("QQuickStackView"))
            stack = stack->parentItem();
        QVERIFY(stack);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QStringList printed;
        setInvoicePrintHandler([&](const PrintableInvoice &invoice) {
            printed << invoice.jobName;
            return true;
        });
        w.tap(findItem(detail, QStringLiteral("orderPrint")));
        QTRY_COMPARE(printed, QStringList{QStringLiteral("invoice-%1").arg(orderNo(first))});
        // The handler holds a reference to the local list, so it must be gone before this function
        // returns.
        setInvoicePrintHandler({});
        w.tap(findItem(detail, QStringLiteral("backButton")));
        QTRY_VERIFY(!findItem(w.window->contentItem(), QStringLiteral("orderDetail")));
    }

    // A list nobody sees does not read on a write: hidden behind another
    // destination or under a pushed page, a notification only marks it, and it
    // reads once, with everything written meanwhile, when it is shown again.
    void hiddenListReadsOnceWhenShown()
    {
        QObject *nav = w.window->findChild<QObject *>(QStringLiteral("navigation"));
        QQuickItem *page = findItem(w.window->contentItem(), QStringLiteral("page_2"));
        QTRY_VERIFY(page->isVisible());
        auto *list = w.window->findChild<QObject *>(QStringLiteral("orderList"));
        QVERIFY(list);
        auto *rows = list->property("rows").value<RecordListModel *>();
        // Each reading of the list emits changed(), so the spy's count stands for the number of
        // reads.
        QSignalSpy reads(list, SIGNAL(changed()));
        // The baseline: while the page is visible, one notification causes one read, and does so
        // before notify() returns.
        app.state.notify();
        QCOMPARE(reads.count(), 1);

        // Another destination is chosen.
        nav->setProperty("currentIndex", 0);
        QTRY_VERIFY(!page->isVisible());
        const int shown = rows->rowCount();
        for (int n = 0; n < 3; ++n) {
            app.thobeOrder(huda, 1);
            app.state.notify();
        }
        QCOMPARE(reads.count(), 1);
        QCOMPARE(rows->rowCount(), shown);
        nav->setProperty("currentIndex", 2);
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(reads.count(), 2);
        // All three new orders are huda's, so they match the search text left in the field. One
        // read brings them all in.
        QCOMPARE(rows->rowCount(), shown + 3);

        // An order's page is pushed above the frame.
        QMetaObject::invokeMethod(w.window->findChild<QObject *>(QStringLiteral("shell")), "openOrder",
                                  Q_ARG(QVariant, QVariant(first)));
        QTRY_VERIFY(!page->isVisible());
        app.thobeOrder(huda, 1);
        app.state.notify();
        // A second notification with nothing new written: however many arrive while hidden, they
        // add up to one read.
        app.state.notify();
        QCOMPARE(reads.count(), 2);
        QQuickItem *detail = findItem(w.window->contentItem(), QStringLiteral("orderDetail"));
        QVERIFY(detail);
        // Emits the signal directly instead of tapping, so there is no need to wait for the page
        // to finish sliding in.
        QMetaObject::invokeMethod(findItem(detail, QStringLiteral("backButton")), "clicked");
        QTRY_VERIFY(page->isVisible());
        QCOMPARE(reads.count(), 3);
        // The three orders from the first part plus the one written under the pushed page.
        QCOMPARE(rows->rowCount(), shown + 4);
    }
};

// The test class is declared in a .cpp file, so moc's output has to be included below it.
QTEST_MAIN(TestOrdersList)
#include "test_orders_list.moc"
