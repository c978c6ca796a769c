// The action card of an order's page: how it fills and reads the two amounts,
// its texts through an order's life, the writes with their messages, and the
// real window taking an order from in progress to delivered with a debt.

#include "domain/engine.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "orders/order_actions_form.h"
#include "orders/order_detail_screen.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "support/shop.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

QString lastMessage(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : plain(spy.constLast().constFirst().toString());
}

// An order's page with its action card, paired as the order's page pairs them.
struct OrderScreen {
    OrderDetailScreen page;
    OrderActionsForm card;
    OrderScreen(AppState &state, qint64 id)
    {
        page.setState(&state);
        page.setOrderId(id);
        card.setState(&state);
        card.setPage(&page);
    }
};

} // namespace

class TestOrderActions : public QObject {
    Q_OBJECT

    AppFixture app;
    WindowFixture w;
    // A customer holding `credit` halalas of prepaid credit, bought through the engine.
    qint64 customerWithCredit(const QString &name, const QString &phone, qint64 credit)
    {
        const qint64 id = app.addCustomer(name, phone);
        if (credit > 0) {
            const qint64 planId = app.state.repo().savePlan(
                {.name = QStringLiteral("باقة %1").arg(credit), .payAmount = credit, .creditAmount = credit, .validityDays = 30});
            app.engine().purchasePlan(id, planId, QStringLiteral("cash"));
        }
        return id;
    }
    OrderRow row(qint64 id) { return app.state.repo().orderDetail(id)->row; }

private Q_SLOTS:
    void seeding_data()
    {
        QTest::addColumn<qint64>("due");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<QString>("creditText");
        QTest::addColumn<QString>("receivedText");
        QTest::newRow("credit covers part") << qint64(4000) << qint64(2500) << "25" << "15";
        QTest::newRow("credit covers all") << qint64(1550) << qint64(9000) << "15.50" << "0";
        QTest::newRow("no credit") << qint64(4000) << qint64(0) << "" << "40";
    }
    void seeding()
    {
        QFETCH(qint64, due);
        QFETCH(qint64, credit);
        QFETCH(QString, creditText);
        QFETCH(QString, receivedText);
        const SeededAmounts seed = seededAmounts(due, credit);
        QCOMPARE(seed.credit, creditText);
        QCOMPARE(seed.received, receivedText);
    }

    void figures_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("creditText");
        QTest::addColumn<QString>("receivedText");
        QTest::addColumn<qint64>("creditUse");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("unreadable");
        // Due 40 riyals; the customer holds 25.
        QTest::newRow("seeded: nothing left") << true << "25" << "15" << qint64(2500) << qint64(0) << false << false;
        QTest::newRow("more credit typed than held") << true << "30" << "15" << qint64(2500) << qint64(0) << false << false;
        QTest::newRow("overpaid") << true << "" << "50" << qint64(0) << qint64(-1000) << false << false;
        QTest::newRow("a debt for a customer") << true << "25" << "5" << qint64(2500) << qint64(1000) << false << false;
        QTest::newRow("walk-in cannot owe") << false << "" << "30" << qint64(0) << qint64(1000) << true << false;
        QTest::newRow("walk-in has no credit") << false << "25" << "40" << qint64(0) << qint64(0) << false << false;
        QTest::newRow("empty received is 0") << true << "" << "  " << qint64(0) << qint64(4000) << false << false;
        QTest::newRow("typed letters") << true << "" << "خمسة" << qint64(0) << qint64(4000) << false << true;
        QTest::newRow("Arabic-Indic digits") << true << "" << "٤٠" << qint64(0) << qint64(0) << false << false;
    }
    void figures()
    {
        QFETCH(bool, customer);
        QFETCH(QString, creditText);
        QFETCH(QString, receivedText);
        QFETCH(qint64, creditUse);
        QFETCH(qint64, left);
        QFETCH(bool, blocked);
        QFETCH(bool, unreadable);
        const DeliveryFigures f = deliveryFigures(4000, customer, 2500, creditText, receivedText);
        QCOMPARE(f.creditUse, creditUse);
        QCOMPARE(f.left, left);
        QCOMPARE(f.blocked, blocked);
        QCOMPARE(f.unreadable, unreadable);
    }

    // Through the backend: an order of 40 riyals for a customer with 25 of credit,
    // marked ready, amounts typed, undone, ready again, delivered with a debt.
    void lifeOfAnOrder()
    {
        const qint64 mona = customerWithCredit(QStringLiteral("منى"), QStringLiteral("501112223"), 2500);
        const qint64 id = app.thobeOrder(mona, 10); // 10 × 4 riyals
        OrderScreen screen(app.state, id);
        OrderActionsForm &card = screen.card;
        QSignalSpy done(&card, &OrderActionsForm::done);
        QSignalSpy failed(&card, &OrderActionsForm::failed);

        QCOMPARE(card.status(), QStringLiteral("in_progress"));
        card.markReady();
        QCOMPARE(card.status(), QStringLiteral("ready"));
        QCOMPARE(lastMessage(done), QStringLiteral("تم تحويل الطلب إلى جاهز وجُدولت رسالة العميل"));
        QCOMPARE(card.creditText(), QStringLiteral("25"));
        QCOMPARE(card.receivedText(), QStringLiteral("15"));
        QCOMPARE(plain(card.deliverText()), QStringLiteral("تأكيد الدفع والتسليم"));
        QVERIFY(card.debtQuestion().isEmpty());

        // Typed amounts survive a change made elsewhere while the order stays ready.
        card.setReceivedText(QStringLiteral("5"));
        app.state.notify();
        QCOMPARE(card.receivedText(), QStringLiteral("5"));
        QCOMPARE(plain(card.warningText()), QStringLiteral("سيُسجَّل دين على العميل: 10 ر.س"));
        QVERIFY(card.leftBox());

        card.undoReady();
        QCOMPARE(card.status(), QStringLiteral("in_progress"));
        QCOMPARE(lastMessage(done), QStringLiteral("أُعيد الطلب إلى قيد التنفيذ"));
        // The same button again (a double click): nothing more is asked, nothing refused.
        card.undoReady();
        QCOMPARE(failed.count(), 0);
        // Ready again by a scan elsewhere: the same button works again.
        app.engine().scanOrder(app.scanToken(id));
        app.state.notify();
        card.undoReady();
        QCOMPARE(card.status(), QStringLiteral("in_progress"));
        QCOMPARE(failed.count(), 0);
        card.markReady();
        QCOMPARE(card.receivedText(), QStringLiteral("15")); // filled again for the new ready phase

        card.setReceivedText(QStringLiteral("5"));
        card.setPayMethod(QStringLiteral("card"));
        card.setProperty("note", QStringLiteral("  "));
        QCOMPARE(plain(card.deliverText()), QStringLiteral("تسليم مع دين 10 ر.س"));
        QCOMPARE(plain(card.debtQuestion()), QStringLiteral("سيُسلَّم الطلب ويُسجَّل دين 10 ر.س على منى. متابعة؟"));
        card.deliver();
        card.deliver(); // a double click: one delivery, one payment, no refusal
        QCOMPARE(failed.count(), 0);
        QCOMPARE(lastMessage(done), QStringLiteral("تم التسليم وسُجّل دين 10 ر.س"));
        QCOMPARE(card.status(), QStringLiteral("delivered"));
        const OrderRow delivered = row(id);
        QCOMPARE(delivered.creditApplied, qint64(2500));
        QCOMPARE(delivered.paidAmount, qint64(500));
        QCOMPARE(app.count(QStringLiteral("payments"), QStringLiteral("method = 'card' and amount = 500 and note is null")), 1);
        QCOMPARE(plain(card.debtLine()), QStringLiteral("دين على العميل: 10 ر.س"));
        QVERIFY(screen.page.restText().contains(QStringLiteral("10")));
    }

    // An order that took the customer's 15 riyals of credit when it was made
    // (40 riyals, 25 still due) is seeded with what is still due, against the
    // 10 riyals of credit bought since.
    void seedingAfterCreditAtCreation()
    {
        const qint64 salem = customerWithCredit(QStringLiteral("سالم"), QStringLiteral("509990001"), 1500);
        const qint64 id = app.engine()
                              .createOrder({.customerId = salem,
                                            .lines = {{testshop::itemId(app.db(), QStringLiteral("ثوب")),
                                                       QStringLiteral("wash_iron"), 10}},
                                            .useCredit = true})
                              .orderId;
        QCOMPARE(row(id).creditApplied, qint64(1500));
        const qint64 planId = app.state.repo().savePlan(
            {.name = QStringLiteral("باقة عشرة"), .payAmount = 1000, .creditAmount = 1000, .validityDays = 30});
        app.engine().purchasePlan(salem, planId, QStringLiteral("cash"));

        OrderScreen screen(app.state, id);
        OrderActionsForm &card = screen.card;
        card.markReady();
        QCOMPARE(card.creditText(), QStringLiteral("10"));
        QCOMPARE(card.receivedText(), QStringLiteral("15"));
        QCOMPARE(plain(card.dueText()), QStringLiteral("المطلوب: 25 ر.س"));
    }

    // The card refuses before asking the engine; the engine's own refusal (the
    // order moved on behind the page's back) comes back as its message.
    void refusals()
    {
        const qint64 id = app.thobeOrder(std::nullopt, 5); // 20 riyals, walk-in
        app.engine().scanOrder(app.scanToken(id));
        OrderScreen screen(app.state, id);
        OrderActionsForm &card = screen.card;
        QSignalSpy failed(&card, &OrderActionsForm::failed);
        QCOMPARE(card.receivedText(), QStringLiteral("20"));

        card.setReceivedText(QStringLiteral("0"));
        QVERIFY(!card.deliverEnabled());
        QCOMPARE(plain(card.warningText()),
                 QStringLiteral("لا يمكن ترك مبلغ غير مسدّد لعميل غير مسجّل (20 ر.س). سجّل العميل أو أكمل الدفع."));
        card.deliver();
        QCOMPARE(row(id).status, QStringLiteral("ready")); // nothing asked of the engine

        card.setReceivedText(QStringLiteral("25"));
        QVERIFY(!card.deliverEnabled());
        QCOMPARE(plain(card.warningText()), QStringLiteral("المبلغ أكبر من المطلوب بمقدار 5 ر.س"));
        QVERIFY(!card.leftBox());

        card.setReceivedText(QStringLiteral("20"));
        QVERIFY(card.deliverEnabled());
        app.engine().undoReady(id); // elsewhere, without telling the page
        card.deliver();
        QCOMPARE(lastMessage(failed), errorMessage(QStringLiteral("not_ready")));
        QCOMPARE(row(id).status, QStringLiteral("in_progress"));
    }

    // Methods follow the options: a method switched off is not offered and the
    // card falls back to the first one on; "آجل" follows the deferred setting.
    void methodsFollowTheOptions()
    {
        app.engine().setSetting(QStringLiteral("pay_methods"), QStringLiteral("card,transfer"));
        app.engine().setSetting(QStringLiteral("allow_deferred"), QStringLiteral("0"));
        const qint64 id = app.thobeOrder(std::nullopt, 1);
        OrderScreen screen(app.state, id);
        OrderActionsForm &card = screen.card;
        QCOMPARE(card.payMethod(), QStringLiteral("card"));
        QCOMPARE(card.methods()->count(), 2);
        card.setPayMethod(QStringLiteral("cash"));
        QCOMPARE(card.payMethod(), QStringLiteral("card"));
        QVERIFY(!card.deferredAllowed());
        app.engine().setSetting(QStringLiteral("pay_methods"), QString());
        app.engine().setSetting(QStringLiteral("allow_deferred"), QStringLiteral("1"));
        app.state.notify();
        QVERIFY(card.deferredAllowed());
    }

    void cancelledAndMissing()
    {
        const qint64 id = app.thobeOrder(std::nullopt, 2);
        OrderScreen screen(app.state, id);
        OrderActionsForm &card = screen.card;
        QCOMPARE(plain(card.cancelQuestion()),
                 QStringLiteral("إلغاء الطلب #%1؟ يُعاد رصيد الاشتراك المخصوم، ويُسجَّل استرداد لأي مبلغ مسجّل.")
                     .arg(row(id).orderNo));
        card.cancel();
        QCOMPARE(card.status(), QStringLiteral("cancelled"));
        card.setProperty("note", QStringLiteral("لا شيء"));
        screen.page.setOrderId(999999);
        QVERIFY(card.status().isEmpty());
        QVERIFY(card.property("note").toString().isEmpty()); // another order's card starts empty
        card.markReady(); // nothing to do, nothing raised
        card.deliver();
    }

    void initWindow()
    {
        configureApplication();
        app.markSetUp();
        QVERIFY(w.open(app.state));
    }

    // The order's page in the window: ready, back, ready again, delivered with
    // part credit, part paid and a debt after the question is answered; then the
    // debt settled in part from the page, the oldest delivery paid first, and the
    // debts page showing what is left.
    void deliveryInTheWindow()
    {
        const qint64 sara = customerWithCredit(QStringLiteral("سارة"), QStringLiteral("502223334"), 1000);
        const qint64 older = app.thobeOrder(sara, 2); // 8 riyals, delivered unpaid: an older debt
        app.engine().scanOrder(app.scanToken(older));
        app.engine().confirmDelivery(older, {});
        const qint64 id = app.thobeOrder(sara, 10); // 40 riyals
        QTRY_VERIFY(w.window->findChild<QObject *>(QStringLiteral("shell")));
        QQuickItem *page = w.openOrderPage(id);
        QVERIFY(page);

        w.tap(QStringLiteral("markReady"), page);
        QTRY_COMPARE(row(id).status, QStringLiteral("ready"));
        QTRY_VERIFY(w.feedback.snackShown());
        QVERIFY(waitForFrame(w.window));
        w.tap(QStringLiteral("undoReady"), page);
        QTRY_COMPARE(row(id).status, QStringLiteral("in_progress"));
        QVERIFY(waitForFrame(w.window));
        w.tap(QStringLiteral("markReady"), page);
        QTRY_COMPARE(row(id).status, QStringLiteral("ready"));
        QVERIFY(waitForFrame(w.window));

        // Seeded with the whole credit and the rest as received.
        QQuickItem *credit = w.find<QQuickItem>(QStringLiteral("creditField"), page);
        QQuickItem *received = w.find<QQuickItem>(QStringLiteral("receivedField"), page);
        QVERIFY(credit && received && credit->isVisible());
        QCOMPARE(credit->property("text").toString(), QStringLiteral("10"));
        QCOMPARE(received->property("text").toString(), QStringLiteral("30"));

        // 10 credit, 20 received: 10 left as a debt.
        QQuickItem *receivedInput = qvariant_cast<QQuickItem *>(received->property("input"));
        receivedInput->forceActiveFocus();
        QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
        typeInto(w.window, receivedInput, QStringLiteral("20"));
        QQuickItem *deliver = w.find<QQuickItem>(QStringLiteral("deliver"), page);
        QTRY_COMPARE(plain(deliver->property("text").toString()), QStringLiteral("تسليم مع دين 10 ر.س"));
        QVERIFY(waitForFrame(w.window));

        // Declining the question changes nothing; confirming delivers.
        w.tap(deliver);
        w.answer(false);
        QCOMPARE(row(id).status, QStringLiteral("ready"));
        w.tap(deliver);
        w.answer(true);
        QTRY_COMPARE(row(id).status, QStringLiteral("delivered"));
        const OrderRow done = row(id);
        QCOMPARE(done.creditApplied, qint64(1000));
        QCOMPARE(done.paidAmount, qint64(2000));
        QCOMPARE(plain(w.feedback.snackText()), QStringLiteral("تم التسليم وسُجّل دين 10 ر.س"));
        QQuickItem *debt = w.find<QQuickItem>(QStringLiteral("debtLine"), page);
        QTRY_VERIFY(debt->isVisible());
        QCOMPARE(plain(debt->property("text").toString()), QStringLiteral("دين على العميل: 10 ر.س"));
        QVERIFY(w.find<QQuickItem>(QStringLiteral("settleOrderDebt"), page)->isEnabled());
        // The on-screen invoice shows the page's read of the order: now 10 still due.
        QObject *invoice = page->findChild<QObject *>(QStringLiteral("invoiceCard"));
        QVERIFY(invoice);
        QVERIFY(invoice->property("statusDue").toBool());
        QCOMPARE(plain(invoice->property("statusValue").toString()), QStringLiteral("10 ر.س"));

        // Settling 12 of the 18 owed pays the older 8 first, then 4 of this order.
        w.feedback.hideSnack();
        QVERIFY(waitForFrame(w.window));
        w.tap(QStringLiteral("settleOrderDebt"), page);
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = w.window->findChild<QObject *>(QStringLiteral("settleDialog"))) &&
                    dialog->property("opened").toBool());
        QObject *amount = dialog->findChild<QObject *>(QStringLiteral("settleAmount"));
        QCOMPARE(amount->property("text").toString(), QStringLiteral("18"));
        auto *amountInput = amount->property("input").value<QQuickItem *>();
        amountInput->setProperty("text", QString());
        typeInto(w.window, amountInput, QStringLiteral("12"));
        w.tap(dialog->findChild<QQuickItem *>(QStringLiteral("settleSave")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(row(older).paidAmount, qint64(800));
        QCOMPARE(row(id).paidAmount, qint64(2400));
        QTRY_COMPARE(plain(debt->property("text").toString()), QStringLiteral("دين على العميل: 6 ر.س"));

        w.tap(QStringLiteral("backButton"), page);
        QTRY_VERIFY(!findItem(w.window->contentItem(), QStringLiteral("orderDetail")));
        w.window->findChild<QObject *>(QStringLiteral("navigation"))->setProperty("currentIndex", 5);
        QQuickItem *debts = nullptr;
        QTRY_VERIFY((debts = findItem(w.window->contentItem(), QStringLiteral("page_5"))) && debts->isVisible());
        // Sara's row among the debtors (منى of an earlier case owes too).
        const auto saraOwes = [&] {
            QList<QQuickItem *> rows{debts};
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QQuickItem *it = rows.at(i);
                if (it->objectName() == QLatin1String("debtRow") && it->property("name").toString() == QStringLiteral("سارة"))
                    return plain(findItem(it, QStringLiteral("debtAmount"))->property("text").toString());
                rows += it->childItems();
            }
            return QString();
        };
        QTRY_COMPARE(saraOwes(), QStringLiteral("6 ر.س"));
        w.window->findChild<QObject *>(QStringLiteral("navigation"))->setProperty("currentIndex", 0);
    }

    // A paid order cancelled from its page: the money is refunded and the page
    // shows the cancelled card without anything owed.
    void cancelPaidInTheWindow()
    {
        const qint64 thobe = testshop::itemId(app.db(), QStringLiteral("ثوب"));
        const qint64 id = app.engine()
                              .createOrder({.lines = {{thobe, QStringLiteral("wash_iron"), 3}}, .payNow = true})
                              .orderId;
        app.engine().scanOrder(app.scanToken(id));
        const qint64 paid = row(id).paidAmount;
        QVERIFY(paid > 0);
        QQuickItem *page = w.openOrderPage(id);
        QVERIFY(page);
        QVERIFY(w.find<QQuickItem>(QStringLiteral("paidTitle"), page)->isVisible());
        QCOMPARE(plain(w.find<QQuickItem>(QStringLiteral("paidLine"), page)->property("text").toString()),
                 QStringLiteral("مدفوع ") + money(paid));
        QVERIFY(!w.find<QQuickItem>(QStringLiteral("receivedField"), page)->isVisible());

        w.tap(QStringLiteral("cancelReady"), page);
        w.answer(true);
        QTRY_COMPARE(row(id).status, QStringLiteral("cancelled"));
        QCOMPARE(app.count(QStringLiteral("payments"), QStringLiteral("kind = 'refund' and amount = %1").arg(paid)), 1);
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("cancelledText"), page)->isVisible());
        QVERIFY(!w.find<QQuickItem>(QStringLiteral("orderRest"), page)->isVisible());
        QCOMPARE(plain(w.feedback.snackText()), QStringLiteral("تم إلغاء الطلب"));
    }

    // A tax invoice whose stored seller name is empty (kept so by an older
    // version) shows no empty line for it; the invoice's title still shows.
    void taxInvoiceWithoutSellerName()
    {
        // Back from the page of the test before.
        while (QQuickItem *open = findItem(w.window->contentItem(), QStringLiteral("orderDetail"))) {
            QMetaObject::invokeMethod(findItem(open, QStringLiteral("backButton")), "clicked");
            QTRY_VERIFY(findItem(w.window->contentItem(), QStringLiteral("orderDetail")) != open);
        }
        const qint64 id = app.thobeOrder(std::nullopt, 1);
        app.db().run(QStringLiteral("update orders set invoice_kind = 'simplified', seller_vat = '310122393500003', "
                                    "seller_name = null, vat_rate_bp = 1500, net_amount = 348, vat_amount = 52 "
                                    "where id = ?"),
                     {id});
        QQuickItem *page = w.openOrderPage(id);
        QVERIFY(page);
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("invoiceTitle"), page)->isVisible());
        QVERIFY(!w.find<QQuickItem>(QStringLiteral("invoiceSeller"), page)->isVisible());
        QMetaObject::invokeMethod(findItem(page, QStringLiteral("backButton")), "clicked");
        QTRY_VERIFY(!findItem(w.window->contentItem(), QStringLiteral("orderDetail")));
    }
};

QTEST_MAIN(TestOrderActions)
#include "test_order_actions.moc"
