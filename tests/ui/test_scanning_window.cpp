// A reader's scans in the real window: key presses as a keyboard-wedge reader
// makes them (the reported character, Qt's key, the X key code of the physical
// key, Shift and Caps Lock), under the US and the Arabic layouts; a person typing;
// a focused text field; and the scan page holding the codes while it is open.

#include "domain/engine.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "scan/scanner_listener.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "support/reader_keys.h"
#include "support/shop.h"
#include "tax/zatca_qr.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

class TestScanningWindow : public QObject {
    Q_OBJECT

    AppFixture app;
    WindowFixture w;
    qint64 mona = 0;

    QString status(qint64 id) { return app.state.repo().orderDetail(id)->row.status; }
    qint64 orderNo(qint64 id) { return app.state.repo().orderDetail(id)->row.orderNo; }

    // The reader's presses, `gapUs` apart on the state's monotonic clock.
    void scan(const QList<readerkeys::Key> &keys, qint64 gapUs = 1000)
    {
        readerkeys::send(w.window, keys, app.monotonic, gapUs);
    }
    void scanToken(qint64 orderId, bool enter = true)
    {
        scan(readerkeys::keysFor(app.scanToken(orderId), readerkeys::Layout::Us, false, enter));
    }
    // The reader's next code comes after the service's repeat window.
    void later() { app.monotonic += 4000000; }

    QQuickItem *topPage(const QString &name)
    {
        QQuickItem *page = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            page = findItem(w.window->contentItem(), name);
            return page && page->isVisible() && !page->parentItem()->property("busy").toBool();
        });
        return shown ? page : nullptr;
    }
    void back(QQuickItem *page)
    {
        const QString name = page->objectName();
        QMetaObject::invokeMethod(findItem(page, QStringLiteral("backButton")), "clicked");
        QTRY_VERIFY(!findItem(w.window->contentItem(), name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        mona = app.addCustomer(QStringLiteral("منى"), QStringLiteral("501112223"));
        configureApplication();
        app.markSetUp();
        QVERIFY(w.open(app.state));
        QTRY_VERIFY(w.window->findChild<QObject *>(QStringLiteral("scannerListener")));
    }

    // The first scan of an invoice marks it ready with the green message; the
    // second (without Enter) opens its page on the delivery card.
    void tokenReadyThenDelivery()
    {
        const qint64 id = app.thobeOrder(mona, 2);
        scanToken(id);
        QCOMPARE(status(id), QStringLiteral("ready"));
        QVERIFY(w.feedback.snackShown() && w.feedback.snackSuccess());
        QVERIFY(plain(w.feedback.snackText()).startsWith(QStringLiteral("الطلب #%1: أصبح جاهزاً").arg(orderNo(id))));
        QVERIFY(!findItem(w.window->contentItem(), QStringLiteral("orderDetail")));

        later();
        scanToken(id, false);
        // Without Enter the code is taken after 150 ms of quiet: not at once, and
        // well before a clerk would wonder (a second).
        QTest::qWait(60);
        QVERIFY(!findItem(w.window->contentItem(), QStringLiteral("orderDetail")));
        QVERIFY(QTest::qWaitFor([&] { return findItem(w.window->contentItem(), QStringLiteral("orderDetail")) != nullptr; }, 1000));
        QQuickItem *page = topPage(QStringLiteral("orderDetail"));
        QVERIFY(page);
        QCOMPARE(page->property("orderId").toLongLong(), id);
        QTRY_VERIFY(findItem(page, QStringLiteral("receivedField"))->isVisible());
        back(page);
    }

    // A tax invoice's QR text through the Arabic layout, once with Caps Lock on.
    void taxQrThroughTheArabicLayout()
    {
        enableTaxOn(app.engine());
        for (const bool caps : {false, true}) {
            const qint64 id = app.thobeOrder(mona, caps ? 4 : 3); // QRs apart by their totals
            const std::optional<OrderDetail> order = app.state.repo().orderDetail(id);
            QVERIFY(order && order->tax);
            const QString qr = invoiceQr(*order->tax, order->row.createdAt, order->row.total);
            later();
            scan(readerkeys::keysFor(qr, readerkeys::Layout::Arabic, caps, true));
            QCOMPARE(status(id), QStringLiteral("ready"));
            QVERIFY(w.feedback.snackSuccess());
        }
    }

    // A person typing the digits at 150 ms a key never makes a code.
    void aPersonTypingIsNoScan()
    {
        const qint64 id = app.thobeOrder(mona, 1);
        later();
        w.feedback.hideSnack();
        scan(readerkeys::keysFor(app.scanToken(id), readerkeys::Layout::Us, false, true), 150000);
        QTest::qWait(250); // past the 150 ms that would end a code
        QCOMPARE(status(id), QStringLiteral("in_progress"));
        QVERIFY(!w.feedback.snackShown());
    }

    // With the orders search focused, the reader's keys are typing in the field.
    void aFocusedFieldGetsTheScanAsText()
    {
        const qint64 id = app.thobeOrder(mona, 1);
        w.window->findChild<QObject *>(QStringLiteral("navigation"))->setProperty("currentIndex", 2);
        QQuickItem *search = nullptr;
        QTRY_VERIFY((search = findItem(w.window->contentItem(), QStringLiteral("orderSearch"))) && search->isVisible());
        QQuickItem *input = findItem(search, QStringLiteral("searchInput"));
        if (!input)
            input = search;
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus() || search->hasActiveFocus());
        later();
        w.feedback.hideSnack();
        scanToken(id);
        QTRY_VERIFY(search->property("text").toString().contains(app.scanToken(id)));
        QCOMPARE(status(id), QStringLiteral("in_progress"));
        QVERIFY(!w.feedback.snackShown());
        w.window->contentItem()->forceActiveFocus();
        w.window->findChild<QObject *>(QStringLiteral("navigation"))->setProperty("currentIndex", 0);
    }

    // While the scan page is open the codes go to its list, not to the floating
    // message; closed, the listener shows them again.
    void scanPageHoldsTheCodes()
    {
        // A long name, which a narrow window must not cut off.
        const qint64 first = app.thobeOrder(
            app.addCustomer(QStringLiteral("عبدالرحمن بن عبدالعزيز آل عبدالكريم"), QStringLiteral("509998887")), 1);
        const qint64 second = app.thobeOrder(mona, 1);
        QMetaObject::invokeMethod(w.window->findChild<QObject *>(QStringLiteral("shell")), "openScan");
        QQuickItem *page = topPage(QStringLiteral("scanPage"));
        QVERIFY(page);
        QVERIFY(findItem(page, QStringLiteral("scanEmpty"))->isVisible());
        later();
        w.feedback.hideSnack();
        scanToken(first);
        QCOMPARE(status(first), QStringLiteral("ready"));
        QVERIFY(!w.feedback.snackShown());
        QQuickItem *entry = nullptr;
        QTRY_VERIFY(entry = findItem(page, QStringLiteral("scanEntry")));
        QVERIFY(plain(entry->property("message").toString()).startsWith(QStringLiteral("الطلب #%1").arg(orderNo(first))));
        QVERIFY(entry->property("ok").toBool());
        // On a narrow window the outcome wraps whole, the customer's name included.
        w.window->resize(360, 800);
        QTRY_COMPARE(w.window->width(), 360);
        QVERIFY(waitForFrame(w.window));
        QQuickItem *text = findItem(entry, QStringLiteral("scanEntryText"));
        QVERIFY(text->property("lineCount").toInt() > 1);
        QVERIFY(!text->property("truncated").toBool());
        w.window->resize(1280, 800);
        QTRY_COMPARE(w.window->width(), 1280);

        // Typed into the field: a whole token goes by itself after 350 ms.
        QQuickItem *field = findItem(page, QStringLiteral("scanField"));
        auto *fieldInput = field->property("input").value<QQuickItem *>();
        later();
        typeInto(w.window, fieldInput, app.scanToken(second));
        QTRY_COMPARE(status(second), QStringLiteral("ready"));
        QTRY_COMPARE(field->property("text").toString(), QString());
        w.window->contentItem()->forceActiveFocus();

        back(page);
        const qint64 third = app.thobeOrder(mona, 1);
        later();
        scanToken(third);
        QCOMPARE(status(third), QStringLiteral("ready"));
        QVERIFY(w.feedback.snackShown() && w.feedback.snackSuccess());
    }

    // A day of second scans opens one order's page at a time: each takes the place
    // of the one before, from the orders list and from the scan page alike, and
    // "رجوع" returns to the page the clerk was on before the first.
    void scansKeepOneOrderPage()
    {
        auto *stack = w.window->findChild<QQuickItem *>(QStringLiteral("shellStack"));
        QVERIFY(stack);
        auto top = [&] { return stack->property("currentItem").value<QQuickItem *>(); };
        auto settled = [&](const QString &name) {
            return QTest::qWaitFor([&] {
                return !stack->property("busy").toBool() && top() && top()->objectName() == name && top()->isVisible();
            });
        };
        w.window->findChild<QObject *>(QStringLiteral("navigation"))->setProperty("currentIndex", 2);
        QQuickItem *orders = nullptr;
        QTRY_VERIFY((orders = findItem(w.window->contentItem(), QStringLiteral("page_2"))) && orders->isVisible());
        QCOMPARE(stack->property("depth").toInt(), 1);

        for (const bool fromScanPage : {false, true}) {
            if (fromScanPage) {
                QMetaObject::invokeMethod(w.window->findChild<QObject *>(QStringLiteral("shell")), "openScan");
                QVERIFY(settled(QStringLiteral("scanPage")));
            }
            const int before = stack->property("depth").toInt();
            for (int n = 0; n < 25; ++n) {
                const qint64 id = app.thobeOrder(mona, 1);
                app.engine().scanOrder(app.scanToken(id));
                later();
                scanToken(id);
                QVERIFY2(settled(QStringLiteral("orderDetail")), qPrintable(QString::number(n)));
                QCOMPARE(top()->property("orderId").toLongLong(), id);
                QCOMPARE(stack->property("depth").toInt(), before + 1);
            }
            QMetaObject::invokeMethod(findItem(top(), QStringLiteral("backButton")), "clicked");
            if (fromScanPage) {
                QVERIFY(settled(QStringLiteral("scanPage")));
                QMetaObject::invokeMethod(findItem(top(), QStringLiteral("backButton")), "clicked");
            }
            QTRY_COMPARE(stack->property("depth").toInt(), 1);
            QTRY_VERIFY(orders->isVisible());
        }
        w.window->findChild<QObject *>(QStringLiteral("navigation"))->setProperty("currentIndex", 0);
    }

    // A long code that is no invoice: the red "could not read" message.
    void unreadableCode()
    {
        later();
        w.feedback.hideSnack();
        scan(readerkeys::keysFor(QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJz"),
                                 readerkeys::Layout::Us, false, true));
        QVERIFY(w.feedback.snackShown() && w.feedback.snackError());
        QCOMPARE(w.feedback.snackText(), ScannerListener::kUnreadable);
        // Shown as a scan's outcome (dark red with the error mark), not as a screen's error.
        QCOMPARE(w.feedback.snackIcon(), QStringLiteral("error"));
        QVERIFY(!w.feedback.snackSuccess());
    }
};

QTEST_MAIN(TestScanningWindow)
#include "test_scanning_window.moc"
