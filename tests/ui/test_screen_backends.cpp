// The C++ side of the window: navigation layout by width, the first-run form,
// the home dashboard's alert rules and boundaries, the window-wide feedback
// (snack, confirm, loader) and the washer animation curve.
#include "brand_mark.h"
#include "domain/repository.h"
#include "vocabulary/settings.h"
#include "feedback.h"
#include "home_board.h"
#include "navigation.h"
#include "setup_form.h"
#include "storage/schema.h"
#include "support/app_fixture.h"

#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <numbers>
#include <stdexcept>

class TestScreenBackends : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("layout");
        QTest::newRow("839 bar") << 839.0 << int(Navigation::BottomBar);
        QTest::newRow("839.5 bar") << 839.5 << int(Navigation::BottomBar);
        QTest::newRow("840 compact") << 840.0 << int(Navigation::CompactRail);
        QTest::newRow("1099 compact") << 1099.0 << int(Navigation::CompactRail);
        QTest::newRow("1100 extended") << 1100.0 << int(Navigation::ExtendedRail);
        QTest::newRow("360 bar") << 360.0 << int(Navigation::BottomBar);
    }
    void layoutByWidth()
    {
        QFETCH(double, width);
        QFETCH(int, layout);
        Navigation nav;
        QSignalSpy changed(&nav, &Navigation::layoutChanged);
        nav.setWindowWidth(width);
        QCOMPARE(int(nav.layout()), layout);
        QCOMPARE(changed.count(), layout == Navigation::BottomBar ? 0 : 1);
    }

    void barSelectsMoreForLaterDestinations()
    {
        Navigation nav;
        QCOMPARE(nav.destinations().size(), 7);
        QCOMPARE(nav.barEntries().size(), 5);
        QCOMPARE(nav.moreDestinations().size(), 3);
        const QStringList more{QStringLiteral("الاشتراكات"), QStringLiteral("الديون"), QStringLiteral("الإعدادات")};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(nav.moreDestinations().at(i).toMap().value(QStringLiteral("label")).toString(), more.at(i));
        QCOMPARE(nav.barEntries().last().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("المزيد"));
        for (int i = 0; i < 7; ++i) {
            nav.setCurrentIndex(i);
            QCOMPARE(nav.currentIndex(), i);
            QCOMPARE(nav.barIndex(), i < 4 ? i : 4);
        }
        nav.setCurrentIndex(7); // out of range: nothing changes
        nav.setCurrentIndex(-1);
        QCOMPARE(nav.currentIndex(), 6);
    }

    void setupChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<QString>("error");
        QTest::newRow("spaces only, ticked") << QStringLiteral("   ") << true << QStringLiteral("اسم المغسلة مطلوب");
        QTest::newRow("both fail: the name first") << QString() << false << QStringLiteral("اسم المغسلة مطلوب");
        QTest::newRow("name, box cleared") << QStringLiteral("مغسلة") << false
                                           << QStringLiteral("يرجى تأكيد قراءة التنبيه أدناه");
    }
    void setupChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(bool, acknowledged);
        QFETCH(QString, error);
        AppFixture app;
        SetupForm form;
        form.setState(&app.state);
        form.setProperty("name", name);
        form.setProperty("acknowledged", acknowledged);
        const int before = app.state.revision();
        QVERIFY(!form.save());
        QCOMPARE(form.errorText(), error);
        QCOMPARE(app.state.revision(), before);
        QVERIFY(!app.state.setupDone());
        QVERIFY(!app.engine().setting(SettingKey::laundryName));
    }

    void setupWritesTrimmedSettings()
    {
        AppFixture app;
        SetupForm form;
        form.setState(&app.state);
        form.setProperty("name", QStringLiteral("  مغسلة النور \t"));
        form.setProperty("address", QStringLiteral(" "));
        form.setProperty("phone", QStringLiteral(" 0501234567 "));
        form.setProperty("acknowledged", true);
        QSignalSpy changed(&app.state, &AppState::changed);
        QVERIFY(form.save());
        QCOMPARE(changed.count(), 1);
        QVERIFY(form.errorText().isEmpty());
        QVERIFY(app.state.setupDone());
        QCOMPARE(app.engine().setting(SettingKey::laundryName), QStringLiteral("مغسلة النور"));
        QCOMPARE(app.engine().setting(SettingKey::locationText), QString(""));
        QCOMPARE(app.engine().setting(SettingKey::locationUrl), QString(""));
        QCOMPARE(app.engine().setting(SettingKey::phone), QStringLiteral("0501234567"));
    }

    void setupLeavesNothingWhenAWriteFails()
    {
        AppFixture app;
        SetupForm form;
        form.setState(&app.state);
        form.setProperty("name", QStringLiteral("مغسلة"));
        form.setProperty("acknowledged", true);
        // The last write fails: none of the earlier ones may stay.
        app.db().exec(QStringLiteral("create trigger no_setup before insert on settings when new.key = 'setup_done' "
                                     "begin select raise(abort, 'refused'); end"));
        QVERIFY(!form.save());
        QVERIFY(form.errorText().startsWith(QStringLiteral("تعذّر الحفظ: ")));
        QVERIFY(!app.state.setupDone());
        QVERIFY(!app.engine().setting(SettingKey::laundryName));
    }

    void alertRules_data()
    {
        QTest::addColumn<QString>("flushError"); // "-" for none
        QTest::addColumn<qint64>("queued");
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<qint64>("stale");
        QTest::addColumn<QStringList>("icons");
        QTest::newRow("nothing") << "-" << 0ll << 0ll << 0ll << QStringList{};
        QTest::newRow("offline, nothing queued") << "offline" << 0ll << 0ll << 0ll << QStringList{};
        QTest::newRow("offline, queued") << "offline" << 3ll << 0ll << 0ll << QStringList{"wifi_off"};
        QTest::newRow("relay error, queued") << "unauthorized" << 3ll << 0ll << 0ll << QStringList{"cloud_off"};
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
        AlertCounts counts;
        if (flushError != QStringLiteral("-"))
            counts.lastFlushError = flushError;
        counts.queued = queued;
        counts.failed = failed;
        counts.staleReady = stale;
        const QList<AlertLine> lines = alertLines(counts);
        QStringList seen;
        for (const AlertLine &l : lines)
            seen << l.icon;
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
        app.engine().scanOrder(app.scanToken(order));
        const qint64 readyAt = app.now;
        app.db().run(QStringLiteral("update message_outbox set status = 'failed'"));

        app.now = readyAt + kStaleReadyMs;
        AlertCounts counts = readAlertCounts(app.engine(), app.now);
        QCOMPARE(counts.staleReady, 0);
        QCOMPARE(counts.failed, app.count(QStringLiteral("message_outbox")));
        QVERIFY(counts.failed > 0);
        QCOMPARE(counts.queued, 0);

        app.now = readyAt + kStaleReadyMs + 1;
        counts = readAlertCounts(app.engine(), app.now);
        QCOMPARE(counts.staleReady, 1);

        // The page's reading comes from the same counts, afresh on each call.
        HomeBoard board;
        board.setState(&app.state);
        const QVariantList alerts = board.alerts();
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts.last().toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("1 طلب جاهز منذ أكثر من 3 أيام ولم يُستلم"));
    }

    void expiringWithinSevenDaysInclusive()
    {
        AppFixture app;
        const qint64 c = app.addCustomer(QStringLiteral("منى"), QStringLiteral("501234568"));
        const PlanView plan = app.state.repo().plans(true).constFirst();
        app.engine().purchasePlan(c, plan.id, QStringLiteral("cash"));
        const qint64 expiry = app.now + qint64(plan.validityDays) * AppFixture::kDay;

        HomeBoard board;
        board.setState(&app.state);
        app.now = expiry - 7 * AppFixture::kDay - 1;
        QVERIFY(board.expiring().isEmpty());
        app.now = expiry - 7 * AppFixture::kDay;
        const QVariantList listed = board.expiring();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().toMap().value(QStringLiteral("name")).toString(), QStringLiteral("منى"));
        // The date after "ينتهي " carries the left-to-right mark, so it reads yyyy-MM-dd.
        const QString subtitle = listed.first().toMap().value(QStringLiteral("subtitle")).toString();
        QCOMPARE(subtitle, QStringLiteral("الرصيد ") + money(plan.creditAmount) + QStringLiteral(" • ينتهي ") +
                               QChar(0x200E) + dateOnly(expiry));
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
        HomeBoard board;
        board.setState(&app.state);
        QCOMPARE(board.title(), QStringLiteral("الرئيسية"));
        app.engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة الندى"));
        QCOMPARE(board.title(), QStringLiteral("مغسلة الندى"));

        app.thobeOrder(std::nullopt, 3);
        const DaySummary s = app.state.repo().today();
        const QVariantList tiles = board.tiles();
        QCOMPARE(tiles.size(), 6);
        QCOMPARE(tiles.at(0).toMap().value(QStringLiteral("value")).toString(), QStringLiteral("1"));
        QCOMPARE(tiles.at(1).toMap().value(QStringLiteral("value")).toString(), money(s.salesToday));
        QCOMPARE(tiles.at(2).toMap().value(QStringLiteral("value")).toString(), QString::number(s.inProgress));
        QVERIFY(s.salesToday > 0);

        QVERIFY(!board.taxIncomplete());
        app.engine().setSetting(SettingKey::taxPlan, QStringLiteral("vat"));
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
        app.engine().confirmDelivery(delivered, {.payAmount = 450});
        app.thobeOrder(salem, 1);
        const qint64 mona = app.addCustomer(QStringLiteral("منى"), QStringLiteral("501234568"));
        const QString lot = QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, "
                                           "remaining, purchased_at, expires_at) values (?, 'test', ?, ?, ?, ?, ?)");
        app.db().run(lot, {mona, 2500, 2500, 2500, app.now, app.now + 10 * AppFixture::kDay});
        app.db().run(lot, {mona, 1000, 1000, 1000, app.now - 40 * AppFixture::kDay, app.now - AppFixture::kDay});

        HomeBoard board;
        board.setState(&app.state);
        QMap<QString, QString> amounts;
        for (const QVariant &tile : board.tiles()) {
            // Direction marks are invisible; the figure is what counts here.
            QString value = tile.toMap().value(QStringLiteral("value")).toString();
            amounts.insert(tile.toMap().value(QStringLiteral("label")).toString(), value.remove(QChar(0x200E)));
        }
        QCOMPARE(amounts.value(QStringLiteral("إجمالي الديون")), QStringLiteral("7.50 ر.س"));
        QCOMPARE(amounts.value(QStringLiteral("أرصدة الاشتراكات")), QStringLiteral("25 ر.س"));
    }

    void secondSnackReplacesTheFirst()
    {
        Feedback feedback;
        QSignalSpy changed(&feedback, &Feedback::snackChanged);
        feedback.snack(QStringLiteral("الأولى"), true);
        feedback.snack(QStringLiteral("الثانية"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(feedback.snackShown());
        QCOMPARE(feedback.snackText(), QStringLiteral("الثانية"));
        QVERIFY(!feedback.snackError());
        feedback.hideSnack();
        QVERIFY(!feedback.snackShown());
    }

    void confirmAnswersOnce()
    {
        Feedback feedback;
        QSignalSpy requested(&feedback, &Feedback::confirmRequested);
        QFuture<bool> first = feedback.ask(QStringLiteral("حذف العميل؟"), QStringLiteral("حذف"));
        QCOMPARE(requested.count(), 1);
        QVERIFY(feedback.confirmOpen());
        QCOMPARE(feedback.confirmLabel(), QStringLiteral("حذف"));
        // A second question declines the first.
        QFuture<bool> second = feedback.ask(QStringLiteral("إلغاء الطلب؟"), QStringLiteral("إلغاء الطلب"));
        QVERIFY(first.isFinished());
        QCOMPARE(first.result(), false);
        feedback.answer(true);
        feedback.answer(false); // too late: ignored
        QCOMPARE(second.result(), true);
        QVERIFY(!feedback.confirmOpen());
    }

    void loaderNeverShowsForAShortTask()
    {
        Feedback feedback;
        QSignalSpy loader(&feedback, &Feedback::loaderChanged);
        QPromise<int> task;
        task.start();
        QFuture<int> result = feedback.withLoader(task.future(), QStringLiteral("جارٍ اختبار الاتصال..."));
        QTimer::singleShot(100, [&] {
            task.addResult(7);
            task.finish();
        });
        QTRY_VERIFY(result.isFinished());
        QCOMPARE(result.result(), 7);
        QTest::qWait(2 * Feedback::kLoaderDelayMs); // past the delay: still nothing
        QCOMPARE(loader.count(), 0);
        QVERIFY(!feedback.loaderShown());
    }

    void loaderClosesBeforeTheCallerSeesTheResult()
    {
        Feedback feedback;
        QPromise<QString> task;
        task.start();
        std::optional<bool> shownWhenSeen;
        QString seen;
        QFuture<void> caller = feedback.withLoader(task.future(), QStringLiteral("جارٍ تجهيز الطباعة..."))
                                   .then(&feedback, [&](const QString &value) {
                                       shownWhenSeen = feedback.loaderShown();
                                       seen = value;
                                   });
        QTimer::singleShot(2000, [&] {
            task.addResult(QStringLiteral("تم"));
            task.finish();
        });
        QTRY_VERIFY_WITH_TIMEOUT(feedback.loaderShown(), 1000);
        QCOMPARE(feedback.loaderMessage(), QStringLiteral("جارٍ تجهيز الطباعة..."));
        QTRY_VERIFY_WITH_TIMEOUT(caller.isFinished(), 5000);
        QCOMPARE(seen, QStringLiteral("تم"));
        QCOMPARE(shownWhenSeen, std::optional<bool>(false));
    }

    void loaderPassesTheFailureOn()
    {
        Feedback feedback;
        QPromise<int> task;
        task.start();
        QFuture<int> result = feedback.withLoader(task.future(), QStringLiteral("جارٍ البحث عن تحديث..."));
        QTimer::singleShot(1000, [&] {
            task.setException(std::make_exception_ptr(std::runtime_error("relay down")));
            task.finish();
        });
        QTRY_VERIFY_WITH_TIMEOUT(feedback.loaderShown(), 900);
        QTRY_VERIFY_WITH_TIMEOUT(result.isFinished(), 5000);
        QVERIFY(!feedback.loaderShown());
        try {
            result.result();
            QFAIL("the failure was swallowed");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("relay down"));
        }
    }

    void washerCurve_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("angle");
        constexpr double turn = 2 * std::numbers::pi;
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("half of the forward turn") << 0.2 << turn / 2;
        QTest::newRow("rest after the turn") << 0.45 << turn;
        QTest::newRow("half of the way back") << 0.7 << turn / 2;
        QTest::newRow("rest at the end") << 0.95 << 0.0;
    }
    void washerCurve()
    {
        QFETCH(double, t);
        QFETCH(double, angle);
        QVERIFY2(std::abs(washerAngle(t) - angle) < 1e-6, qPrintable(QString::number(washerAngle(t))));
    }

    void washerCurveIsContinuous()
    {
        for (double edge : {0.4, 0.5, 0.9})
            QVERIFY2(std::abs(washerAngle(edge - 1e-9) - washerAngle(edge)) < 1e-5, qPrintable(QString::number(edge)));
        QVERIFY(std::abs(easeInOut(0.25) - 0.1291) < 1e-3); // the standard curve, not linear
        QVERIFY(std::abs(washerBob(1.0 / 24)) > 0.999);  // a quarter of the first of six pulses
    }
};

QTEST_GUILESS_MAIN(TestScreenBackends)
#include "test_screen_backends.moc"
