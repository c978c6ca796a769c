// The home page's backend: the alert rules and their order, the boundaries of a
// stale ready order and of an expiring subscription, the title and the tiles.
#include "domain/repository.h"
#include "home/home_screen.h"
#include "support/app_fixture.h"
#include "vocabulary/settings.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The rows of a home-board list as role name -> text, for comparing with the fixture.
QList<QVariantMap> shown(const RecordListModel *model)
{
    // Cells in a row carry no names: cell i belongs to role Qt::UserRole + i, so the role name is
    // looked up by position. A row whose cells were stored in another order than the roles would
    // come out under the wrong names.
    QList<QVariantMap> out;
    const auto roles = model->roleNames();
    for (const RecordListModel::Row &row : model->rows()) {
        QVariantMap values;
        for (int i = 0; i < row.size(); ++i)
            values.insert(QString::fromLatin1(roles.value(Qt::UserRole + i)), row.at(i));
        out.append(values);
    }
    return out;
}

} // namespace

// Each test that needs data builds its own AppFixture, so orders, settings and the clock never
// carry over. The clock is app.now and is moved by hand. A board takes its readings when it gets
// the state and again on a notification, so moving the clock alone leaves its lists as they were.
class TestHomeScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alertRules_data()
    {
        QTest::addColumn<QString>("flushError"); // "-" for none
        QTest::addColumn<qint64>("queued");
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<qint64>("stale");
        QTest::addColumn<QStringList>("icons");
        QTest::newRow("nothing") << "-" << 0ll << 0ll << 0ll << QStringList{};
        // Being offline is not an alert in itself: with queued at 0 no message is waiting, and the
        // expected list stays empty.
        QTest::newRow("offline, nothing queued") << "offline" << 0ll << 0ll << 0ll << QStringList{};
        QTest::newRow("offline, queued") << "offline" << 3ll << 0ll << 0ll << QStringList{"wifi_off"};
        QTest::newRow("relay error, queued") << "unauthorized" << 3ll << 0ll << 0ll << QStringList{"cloud_off"};
        // Three different counts, 2, 4 and 5, so a line that printed the wrong one would fail on
        // its text as well as its place.
        QTest::newRow("all, in order") << "unauthorized" << 2ll << 4ll << 5ll
                                       << QStringList{"cloud_off", "error", "inventory_2"};
        QTest::newRow("offline with failures and stale") << "offline" << 1ll << 2ll << 1ll
                                                         << QStringList{"wifi_off", "error", "inventory_2"};
    }
    void alertRules()
    {
        QFETCH(QString, flushError);
        QFETCH(qint64, queued);
        QFETCH(qint64, failed);
        QFETCH(qint64, stale);
        QFETCH(QStringList, icons);
        // The table's "-" becomes an empty optional here, which keeps "no error" distinct from any
        // error text.
        std::optional<QString> lastFlushError;
        if (flushError != QStringLiteral("-"))
            lastFlushError = flushError;
        const QList<AlertLine> lines = alertLines({.queued = queued, .failed = failed, .staleReady = stale}, lastFlushError);
        QStringList seen;
        for (const AlertLine &l : lines)
            seen << l.icon;
        // Comparing the whole icon list checks order, missing lines and extra lines at once. It
        // has to come before the loop below, which only looks at the lines that are there and
        // would pass on an empty list.
        QCOMPARE(seen, icons);
        for (const AlertLine &l : lines) {
            if (l.icon == QStringLiteral("wifi_off")) {
                QCOMPARE(l.text, QString::number(queued) +
                                     QStringLiteral(" رسالة بانتظار الإنترنت وستُرسل تلقائياً عند عودته"));
                QCOMPARE(l.severity, QStringLiteral("warning"));
            } else if (l.icon == QStringLiteral("error")) {
                QCOMPARE(l.text, QString::number(failed) +
                                     QStringLiteral(" رسالة فشل إرسالها (الإعدادات ← الرسائل ← إعادة المحاولة)"));
                QCOMPARE(l.severity, QStringLiteral("error"));
            } else if (l.icon == QStringLiteral("inventory_2")) {
                QCOMPARE(l.text, QString::number(stale) + QStringLiteral(" طلب جاهز منذ أكثر من 3 أيام ولم يُستلم"));
            } else {
                // Only cloud_off can reach this branch, because the icons already matched the
                // table. The start of the text is left open and just its ending is fixed.
                QVERIFY(l.text.endsWith(QStringLiteral(" — رسائل العملاء لا تُرسل")));
                QCOMPARE(l.severity, QStringLiteral("error"));
            }
        }
    }

    void staleReadyAfterExactlyThreeDays()
    {
        AppFixture app;
        const qint64 c = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        const qint64 order = app.thobeOrder(c, 2);
        // Scanning the order's token is what marks it ready, so the clock at this moment is the
        // start of the three days.
        app.engine().scanOrder(app.scanToken(order));
        const qint64 readyAt = app.now;
        // With every outbox row set to failed, the failed count must equal the whole table and
        // queued must be 0. It also gives the board one steady alert to stand beside the stale
        // one.
        app.db().run(QStringLiteral("update message_outbox set status = 'failed'"));

        const qint64 threeDays = 3 * AppFixture::kDay;
        app.now = readyAt + threeDays;
        AlertCounts counts = app.state.repo().alertCounts(app.now);
        // Exactly three days is not yet stale; the limit has to be passed, as the step of + 1
        // further down shows.
        QCOMPARE(counts.staleReady, 0);
        QCOMPARE(counts.failed, app.count(QStringLiteral("message_outbox")));
        // Without this, an empty outbox would satisfy the comparison above as 0 = 0.
        QVERIFY(counts.failed > 0);
        QCOMPARE(counts.queued, 0);

        HomeScreen board;
        board.setState(&app.state);
        // The single line is the failed messages; the stale order adds nothing yet.
        QCOMPARE(board.alerts()->count(), 1);

        // The page's reading comes from the same counts, afresh on each notification.
        app.now = readyAt + threeDays + 1;
        QCOMPARE(app.state.repo().alertCounts(app.now).staleReady, 1);
        // The repository already counts the order as stale, yet the board still has its earlier
        // single line: the list is not worked out again when it is read.
        QCOMPARE(board.alerts()->count(), 1);
        app.state.notify();
        const QList<QVariantMap> alerts = shown(board.alerts());
        QCOMPARE(alerts.size(), 2);
        // The stale line is last because failures are listed before it.
        QCOMPARE(alerts.last().value(QStringLiteral("text")).toString(),
                 QStringLiteral("1 طلب جاهز منذ أكثر من 3 أيام ولم يُستلم"));
        QCOMPARE(alerts.last().value(QStringLiteral("icon")).toString(), QStringLiteral("inventory_2"));
    }

    // A drawer open for more than a day is called out (not at the day itself), and
    // a broken audit trail comes first of all.
    void longShiftAndBrokenTrail()
    {
        AppFixture app;
        app.engine().openShift(0);
        const qint64 opened = app.now;
        HomeScreen board;
        board.setState(&app.state);
        app.now = opened + AppFixture::kDay;
        app.state.notify();
        // At opened + one day there is no alert; one step later there is, so the limit itself is
        // still allowed.
        QCOMPARE(board.alerts()->count(), 0);
        app.now = opened + AppFixture::kDay + 1;
        app.state.notify();
        QList<QVariantMap> alerts = shown(board.alerts());
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.first().value(QStringLiteral("icon")).toString(), QStringLiteral("point_of_sale"));
        QVERIFY(alerts.first().value(QStringLiteral("text")).toString().startsWith(QStringLiteral("الصندوق مفتوح منذ")));

        // No notify() follows: setting the break must refresh the board by itself. The 7 is the
        // entry number that reappears in the text, and Removed selects the wording for a deleted
        // entry.
        app.state.setAuditBreak({AuditBreak::Kind::Removed, 7});
        alerts = shown(board.alerts());
        // The shift alert is still there, pushed to second place by the audit line.
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts.first().value(QStringLiteral("icon")).toString(), QStringLiteral("gpp_bad"));
        QCOMPARE(alerts.first().value(QStringLiteral("severity")).toString(), QStringLiteral("error"));
        QVERIFY(alerts.first().value(QStringLiteral("text")).toString().startsWith(
            QStringLiteral("سجل العمليات عُدِّل خارج البرنامج: القيد رقم 7 حُذف")));
    }

    void expiringWithinSevenDaysInclusive()
    {
        AppFixture app;
        const qint64 c = app.addCustomer(QStringLiteral("منى"), QStringLiteral("501234568"));
        const PlanView plan = app.state.repo().plans(true).constFirst();
        app.engine().purchasePlan(c, plan.id, QStringLiteral("cash"));
        // The credit runs from the moment of purchase, so the expiry must be worked out before the
        // clock is moved below.
        const qint64 expiry = app.now + qint64(plan.validityDays) * AppFixture::kDay;

        HomeScreen board;
        // Seven days and one step remain here, just outside the window. The clock is set before
        // the board gets its state, so its first reading already uses this time and needs no
        // notification.
        app.now = expiry - 7 * AppFixture::kDay - 1;
        board.setState(&app.state);
        QCOMPARE(board.expiring()->count(), 0);
        app.now = expiry - 7 * AppFixture::kDay;
        app.state.notify();
        const QList<QVariantMap> listed = shown(board.expiring());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().value(QStringLiteral("customerId")).toLongLong(), c);
        QCOMPARE(listed.first().value(QStringLiteral("name")).toString(), QStringLiteral("منى"));
        // The date after "ينتهي " carries the left-to-right mark, so it reads yyyy-MM-dd.
        const QString subtitle = listed.first().value(QStringLiteral("subtitle")).toString();
        QCOMPARE(subtitle, QStringLiteral("الرصيد ") + money(plan.creditAmount) + QStringLiteral(" • ينتهي ") +
                               QChar(0x200E) + dateOnly(expiry));
        // The comparison above builds its date with dateOnly and would follow any change in it, so
        // the written date pins the format. It depends on the fixture's starting clock and the
        // plan's validity; changing either changes this text.
        QVERIFY(subtitle.endsWith(QStringLiteral(" ينتهي ") + QChar(0x200E) + QStringLiteral("2026-03-06")));

        // The pure rule: no expiry, or no credit, is never listed.
        CustomerView none;
        none.credit = 100;
        CustomerView empty;
        empty.nextExpiry = app.now;
        QVERIFY(expiringSubscriptions({none, empty}, app.now).isEmpty());
    }

    void titleAndTilesFollowTheData()
    {
        AppFixture app;
        HomeScreen board;
        board.setState(&app.state);
        // The spy starts after setState, so signals from attaching the state are not in the count.
        QSignalSpy changed(&board, &ScreenBackend::changed);
        QCOMPARE(board.title(), QStringLiteral("الرئيسية"));
        // A write through state.run returns nothing on success and notifies by itself: the title
        // follows and changed fires exactly once. The direct engine calls further down need an
        // explicit notify().
        QVERIFY(!app.state.run([&] { app.engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة الندى")); }));
        QCOMPARE(board.title(), QStringLiteral("مغسلة الندى"));
        QCOMPARE(changed.count(), 1);

        app.thobeOrder(std::nullopt, 3);
        app.state.notify();
        const DaySummary s = app.state.repo().today();
        const QList<QVariantMap> tiles = shown(board.tiles());
        QCOMPARE(tiles.size(), 6);
        QCOMPARE(tiles.at(0).value(QStringLiteral("value")).toString(), QStringLiteral("1"));
        QCOMPARE(tiles.at(1).value(QStringLiteral("value")).toString(), money(s.salesToday));
        QCOMPARE(tiles.at(2).value(QStringLiteral("value")).toString(), QString::number(s.inProgress));
        QCOMPARE(tiles.at(0).value(QStringLiteral("toneName")).toString(), QStringLiteral("teal"));
        // Keeps the sales comparison from passing merely because both sides are zero.
        QVERIFY(s.salesToday > 0);

        QVERIFY(!board.taxIncomplete());
        // Choosing the vat plan without filling in anything else for tax is enough to raise the
        // flag.
        app.engine().setSetting(SettingKey::taxPlan, QStringLiteral("vat"));
        app.state.notify();
        QVERIFY(board.taxIncomplete());
    }

    // Debts and credit with different totals, so each tile shows its own figure:
    // 7.50 riyals still owed on a delivered order (an undelivered one owes nothing
    // yet), 25 riyals left in a live lot (an expired one counts for nothing).
    void debtAndCreditTilesShowTheirOwnTotals()
    {
        AppFixture app;
        const qint64 salem = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        const qint64 delivered = app.thobeOrder(salem, 3);
        app.engine().scanOrder(app.scanToken(delivered));
        // Three pieces at 4 riyals make 1200 halalas; 450 paid leaves 750, shown as 7.50. The scan
        // has to come first, since an order that is not ready is refused delivery.
        app.engine().confirmDelivery(delivered, {.payAmount = 450});
        // This order is worth 4 riyals; if undelivered orders counted, the debt tile would show
        // 11.50.
        app.thobeOrder(salem, 1);
        const qint64 mona = app.addCustomer(QStringLiteral("منى"), QStringLiteral("501234568"));
        // The lots are written straight into the table so that one can already be expired.
        // Counting it too would give 35 riyals instead of 25.
        const QString lot = QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, "
                                           "remaining, purchased_at, expires_at) values (?, 'test', ?, ?, ?, ?, ?)");
        app.db().run(lot, {mona, 2500, 2500, 2500, app.now, app.now + 10 * AppFixture::kDay});
        app.db().run(lot, {mona, 1000, 1000, 1000, app.now - 40 * AppFixture::kDay, app.now - AppFixture::kDay});

        HomeScreen board;
        board.setState(&app.state);
        // Keyed by label, so the check does not depend on where the tiles stand.
        QMap<QString, QString> amounts;
        for (const QVariantMap &tile : shown(board.tiles())) {
            // Direction marks are invisible; the figure is what counts here.
            QString value = tile.value(QStringLiteral("value")).toString();
            amounts.insert(tile.value(QStringLiteral("label")).toString(), value.remove(QChar(0x200E)));
        }
        QCOMPARE(amounts.value(QStringLiteral("إجمالي الديون")), QStringLiteral("7.50 ر.س"));
        QCOMPARE(amounts.value(QStringLiteral("أرصدة الاشتراكات")), QStringLiteral("25 ر.س"));
    }
};

QTEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
