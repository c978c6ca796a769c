// The application state: the write wrappers and their texts, the notification
// rules, the background tick with its guards, the release state and the snooze.
#include "about/legal_service.h"
#include "domain/repository.h"
#include "vocabulary/settings.h"
#include "messaging/message_sender.h"
#include "support/relay_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {

// The fixture's application version is 1.4.2 unless a test gives another, so this manifest offers
// an update (1.5.0 is newer and has a Windows file) without requiring it (the minimum is 1.0.0).
const QByteArray kManifest150 = R"({"latest":"1.5.0","min_supported":"1.0.0","notes":["أسرع"],)"
                                R"("windows":{"file":"laundry-1.5.0.zip","sha256":"ab"}})";

} // namespace

// Tests create their signal spies after the set-up steps, so the counts cover just the calls under
// test. Moving a spy up can add the notifications of the set-up.
class TestAppState : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayFixture> fx;

    // Waits for the end of a forced release check answered with `manifest`.
    void checkWith(const QByteArray &manifest, int status = 200)
    {
        // The answer has to be queued before the check starts. A failed QVERIFY in this helper
        // marks the test as failed but leaves only the helper, and the calling test runs on.
        fx->relay.enqueue("/v1/app", status, manifest);
        QVERIFY(fx->checkReleaseNow());
    }

private Q_SLOTS:
    // The relay is pointed at by the tests that use it: the others run without an access key.
    void init()
    {
        // A fresh fixture for each test and data row keeps settings, clock and queued answers
        // apart.
        fx = std::make_unique<RelayFixture>(RelayFixture::Relay::notPointed);
        QVERIFY(fx->listening);
    }

    void cleanup() { fx.reset(); }

    void runTurnsFailuresIntoText()
    {
        AppState &s = fx->app.state;
        const qint64 order = fx->app.thobeOrder(std::nullopt, 1);
        QSignalSpy changed(&s, &AppState::changed);

        // Success is the empty optional, and a text means failure. Even an action that does
        // nothing notifies once and raises the revision.
        QCOMPARE(s.run([] {}), std::nullopt);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(s.revision(), 1);

        // A business failure notifies: the screen shows the state as it now is.
        QCOMPARE(s.run([&] { s.engine().undoReady(order); }),
                 QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية"));
        // The order was never marked ready, so undoReady is refused by the business rules. The
        // count still goes from 1 to 2.
        QCOMPARE(changed.size(), 2);

        // A database failure is logged and does not notify.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sqlite error: .*CHECK constraint")));
        const auto text = s.run([&] {
            s.engine().db().run("insert into message_outbox (template, to_phone, status, created_at) "
                                "values ('x', '1', 'bogus', 0)");
        });
        // The text for the user is a fixed introduction followed by the database's own message, so
        // both parts are looked for.
        QVERIFY(text);
        QVERIFY2(text->startsWith(QStringLiteral("تعذّر الحفظ: ")), qPrintable(*text));
        QVERIFY(text->contains(QLatin1String("CHECK constraint")));
        QCOMPARE(changed.size(), 2);

        // An exception that is neither a business nor a database failure passes through run() to
        // the caller instead of turning into a text.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, s.run([] { throw std::logic_error("not ours"); }));
    }

    void runValueReportsThroughTheCallback()
    {
        AppState &s = fx->app.state;
        const qint64 order = fx->app.thobeOrder(std::nullopt, 1);
        QSignalSpy changed(&s, &AppState::changed);
        QStringList errors;
        auto onError = [&](const QString &e) { errors << e; };

        // The result arrives wrapped in an optional, because an empty one is how runValue says
        // that the action failed. The text then goes to the callback.
        QCOMPARE(s.runValue([] { return 42; }, onError), std::optional<int>(42));
        QCOMPARE(changed.size(), 1);

        QCOMPARE(s.runValue([&] { s.engine().undoReady(order); return 1; }, onError), std::nullopt);
        QCOMPARE(errors, QStringList{QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية")});
        // Here runValue differs from run(): the same business failure reaches the callback but
        // does not notify, so the count stays at 1.
        QCOMPARE(changed.size(), 1);

        // The warning is expected, not merely tolerated: QtTest fails the test if a message
        // announced with ignoreMessage never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sqlite error: ")));
        QCOMPARE(s.runValue([&] { s.engine().db().run("insert into nowhere values (1)"); return 1; }, onError),
                 std::nullopt);
        QCOMPARE(errors.size(), 2);
        QVERIFY(errors[1].startsWith(QStringLiteral("تعذّر الحفظ: no such table")));
        QCOMPARE(changed.size(), 1);
    }

    void gettersReadTheSettings()
    {
        AppState &s = fx->app.state;
        QVERIFY(!s.setupDone());
        QCOMPARE(s.laundryName(), QString());
        s.engine().setSetting(SettingKey::setupDone, "1");
        s.engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة النور"));
        QVERIFY(s.setupDone());
        QCOMPARE(s.laundryName(), QStringLiteral("مغسلة النور"));
        // The value "1" means that setup is done. Other text such as "yes" reads as not done, even
        // though the row exists.
        s.engine().setSetting(SettingKey::setupDone, "yes");
        QVERIFY(!s.setupDone());
        // No release has been fetched in this test, and without one none of the three update
        // states can hold.
        QVERIFY(!s.updateAvailable() && !s.updateRequired() && !s.updateSnoozed());
    }

    void servicesWorkOnTheGivenShopAndKeepTheirState()
    {
        AppState &s = fx->app.state;
        // The engine runs on the fixture's clock and database (its two seeded plans).
        fx->app.now = 1765100000000;
        // Changing the fixture's time after the engine was built is seen at once, which the tests
        // that move the clock forward rely on.
        QCOMPARE(s.engine().clock(), qint64(1765100000000));
        QStringList plans;
        for (const PlanView &plan : s.repo().plans(true))
            plans << plan.name;
        QCOMPARE(plans, (QStringList{QStringLiteral("باقة 100"), QStringLiteral("باقة 200")}));

        // The scanner is made once: it still remembers the first reading of a code
        // when asked for again within the repeat window.
        const QString token = fx->app.scanToken(fx->app.thobeOrder(std::nullopt, 1));
        const auto first = s.scanner().process(token);
        QVERIFY(first && first->ok);
        // The repeat window is measured in microseconds on the monotonic clock, not on the wall
        // clock in now. One microsecond before its end the same code still gives no result. A
        // scanner built anew on each call would have forgotten the first reading and answered
        // again.
        fx->app.monotonic += ScanService::kRepeatWindowUs - 1;
        QCOMPARE(s.scanner().process(token), std::nullopt);
    }

    void startingRecordsTheVersionBeforeTheFirstTick()
    {
        fx->pointRelay();
        // Both answers are queued and both spies set before the start, because the first tick
        // sends a release check and an about refresh.
        fx->relay.enqueue("/v1/app", 200, "{}");
        fx->relay.enqueue("/about", 200, "{}");
        QSignalSpy checked(&fx->app.state, &AppState::updateCheckFinished);
        QSignalSpy refreshed(&fx->app.state, &AppState::aboutRefreshFinished);
        fx->app.state.startBackground();
        // This is read before the test waits for any answer, so the version is already stored when
        // startBackground() returns.
        QCOMPARE(fx->app.engine().setting(SettingKey::appVersion), QStringLiteral("1.4.2"));
        QVERIFY(fx->app.state.backgroundRunning());
        QVERIFY(checked.wait(RelayFixture::kWaitMs));
        // The two answers may come in either order. If the refresh ended during the wait above,
        // waiting for another signal would run into the time limit.
        if (refreshed.isEmpty())
            QVERIFY(refreshed.wait(RelayFixture::kWaitMs));

        // The first tick's release check already carried the version and the device.
        const auto checks = fx->relay.requestsTo("/v1/app");
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks[0].header("x-app-version"), QByteArray("1.4.2"));
        const QString device = fx->app.engine().setting(SettingKey::deviceId).value_or(QString());
        // A missing setting becomes an empty string, which parses to a null identifier, so this
        // catches an absent value as well as a malformed one.
        QVERIFY(!QUuid::fromString(device).isNull());
        QCOMPARE(checks[0].header(kDeviceIdHeader), device.toUtf8());
        QCOMPARE(fx->requestCount("/about"), 1);

        // The device identifier is made once.
        fx->app.state.startBackground();
        // A second start must keep the identifier, since the relay receives it as a header with
        // the release check.
        QCOMPARE(fx->app.engine().setting(SettingKey::deviceId), device);

        fx->app.state.dispose();
        QVERIFY(!fx->app.state.backgroundRunning());
    }

    // Run once the window shows its first screen: a lot whose time has come (here
    // to the millisecond) is expired with its ledger row and the screens are told;
    // with nothing due nothing is written and nobody is told.
    void housekeepingExpiresDueLots()
    {
        AppState &s = fx->app.state;
        const qint64 customer = fx->app.addCustomer(QStringLiteral("نورة"), QStringLiteral("551234567"));
        const qint64 expiresAt = fx->app.now + 1000;
        // The lot is inserted directly, so no ledger row comes with it. The single ledger row
        // counted at the end can then only be the expiry.
        fx->app.db().run(
            QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, "
                           "remaining, purchased_at, expires_at) values (?, 'باقة 100', 10000, 12000, 3000, ?, ?)"),
            {customer, fx->app.now - 10 * AppFixture::kDay, expiresAt});
        QSignalSpy changed(&s, &AppState::changed);

        s.housekeeping();
        QCOMPARE(changed.size(), 0);
        QCOMPARE(fx->app.count(QStringLiteral("credit_lots"), QStringLiteral("status = 'active' and remaining = 3000")),
                 1);

        // The end time itself already counts as expired: with now equal to expiresAt the lot is
        // due, while a second earlier it was left alone.
        fx->app.now = expiresAt;
        s.housekeeping();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fx->app.count(QStringLiteral("credit_lots"), QStringLiteral("status = 'expired' and remaining = 0")),
                 1);
        // Expiry takes away what was left: 3000 remaining gives a ledger amount of -3000, and as
        // this is the customer's one lot the balance after it is 0.
        QCOMPARE(fx->app.count(QStringLiteral("credit_ledger"),
                               QStringLiteral("kind = 'expire' and amount = -3000 and balance_after = 0")),
                 1);

        // The lot is no longer active, so a further run finds nothing due and adds neither a
        // notification nor a ledger row.
        s.housekeeping();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fx->app.count(QStringLiteral("credit_ledger")), 1);
    }

    // A restore put in place at this start is recorded once in the trail of the
    // books it brought; a start without one records nothing.
    void housekeepingRecordsAnAppliedRestoreOnce()
    {
        AppState &s = fx->app.state;
        s.housekeeping();
        QCOMPARE(fx->app.count(QStringLiteral("audit_log")), 0);
        s.setRestoreOutcome({RestoreOutcome::Kind::Applied, {}, QStringLiteral("/data/laundry.db.before-restore-1765")});
        // Housekeeping can run more than once after a start, so the outcome must be used up by the
        // first run. The second call would otherwise add another row.
        s.housekeeping();
        s.housekeeping();
        // The trail keeps the file name of the copy set aside and drops its directory:
        // /data/laundry.db.before-restore-1765 is recorded without /data/.
        QCOMPARE(fx->app.count(QStringLiteral("audit_log"), QStringLiteral("action = 'backup_restored' and "
                                                                           "before = 'حُفظت جانباً: laundry.db.before-restore-1765'")),
                 1);
    }

    void aPersistingFlushErrorNotifiesOnce()
    {
        AppState &s = fx->app.state;
        QSignalSpy changed(&s, &AppState::changed);
        QSignalSpy finished(&s, &AppState::flushFinished);
        s.flushMessages(); // no access key
        // Without an access key the flush ends inside the call, so the signal is already counted
        // and there is nothing to wait for.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(s.lastFlushError(), QStringLiteral("not_configured"));
        QCOMPARE(changed.size(), 1);
        s.flushMessages();
        // The end of a flush is signalled each time, but changed follows only when the error
        // differs from the last one. A repeated not_configured leaves that count at 1.
        QCOMPARE(finished.size(), 2);
        QCOMPARE(changed.size(), 1);

        // A different error is announced again, and so is the way back to none.
        fx->pointRelay();
        fx->relay.enqueue("/v1/messages", 500, QByteArray());
        const qint64 customer = fx->app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501111111"));
        // Scanning a customer's order puts a message in the outbox, which gives the flush
        // something to send. It goes straight to the engine, not through run(), so it adds nothing
        // to the changed count.
        fx->app.engine().scanOrder(fx->app.scanToken(fx->app.thobeOrder(customer, 1)));
        s.flushMessages();
        QVERIFY(finished.wait(RelayFixture::kWaitMs));
        QCOMPARE(s.lastFlushError(), QStringLiteral("server_error"));
        // The counts follow the error: 1 for not_configured, 2 for server_error, and 3 below when
        // it returns to none.
        QCOMPARE(changed.size(), 2);
        // The refused row is held back for two minutes before its next attempt.
        fx->app.now += 120000;
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"x"})");
        s.flushMessages();
        QVERIFY(finished.wait(RelayFixture::kWaitMs));
        QCOMPARE(s.lastFlushError(), std::nullopt);
        QCOMPARE(changed.size(), 3);
    }

    void flushesNeverOverlap()
    {
        fx->pointRelay();
        const qint64 customer = fx->app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501111111"));
        fx->app.engine().scanOrder(fx->app.scanToken(fx->app.thobeOrder(customer, 1)));
        // The answer is held for 300 milliseconds, so the calls below come while the first flush
        // is still waiting.
        fx->relay.enqueue("/v1/messages", ScriptedResponse{200, R"({"id":"slow"})", 300});
        QSignalSpy finished(&fx->app.state, &AppState::flushFinished);

        fx->app.state.flushMessages();
        QVERIFY(fx->app.state.flushing());
        fx->app.state.flushMessages();
        fx->app.state.tick(); // a tick while the flush waits starts no second one
        QVERIFY(finished.wait(RelayFixture::kWaitMs));
        // The extra wait gives an overlapping flush time to show itself, since a missing second
        // signal can only be seen by waiting.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!fx->app.state.flushing());
        // Requests are counted for this path alone, because a tick can also send a release check
        // and an about refresh.
        QCOMPARE(fx->requestCount("/v1/messages"), 1);
        QCOMPARE(fx->app.count("message_outbox", "status = 'sent'"), 1);
    }

    void aFailedFlushIsLoggedAndKeepsTheLastError()
    {
        AppState &s = fx->app.state;
        s.flushMessages();
        // This leaves a known earlier error behind, which the failing flush below must neither
        // clear nor replace.
        QCOMPARE(s.lastFlushError(), QStringLiteral("not_configured"));
        fx->pointRelay();
        const qint64 customer = fx->app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501111111"));
        fx->app.engine().scanOrder(fx->app.scanToken(fx->app.thobeOrder(customer, 1)));
        // The trigger makes SQLite abort every update of an outbox row while inserts still work,
        // so the flush fails on its own bookkeeping and not on the relay's answer.
        fx->app.db().exec("create trigger refuse before update on message_outbox begin "
                          "select raise(abort, 'outbox is read-only'); end");
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"x"})");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^message flush failed: outbox is read-only")));
        QSignalSpy finished(&s, &AppState::flushFinished);
        s.flushMessages();
        // The row is marked before it is sent, so the flush may fail at once.
        QVERIFY(finished.count() == 1 || finished.wait(RelayFixture::kWaitMs));
        // The flag has to be released on failure too. Left set, it would turn away every later
        // flush as an overlapping one.
        QVERIFY(!s.flushing());
        QCOMPARE(s.lastFlushError(), QStringLiteral("not_configured"));
    }

    void releaseChecksAreSpacedSixHoursApart()
    {
        fx->pointRelay();
        fx->relay.enqueue("/v1/app", 200, kManifest150);
        QSignalSpy done(&fx->app.state, &AppState::updateCheckFinished);
        // The first unforced check goes out at once, because no earlier check exists to measure
        // the interval from.
        fx->app.state.checkUpdate();
        QVERIFY(done.wait(RelayFixture::kWaitMs));
        fx->app.state.checkUpdate();
        // One millisecond before the interval is over the check is still skipped. The single
        // millisecond added further down reaches it exactly, and that is enough.
        fx->app.now += AppState::kUpdateCheckEveryMs - 1;
        fx->app.state.checkUpdate();
        QTest::qWait(50);
        QCOMPARE(fx->requestCount("/v1/app"), 1);
        fx->app.now += 1;
        fx->app.state.checkUpdate();
        QVERIFY(done.wait(RelayFixture::kWaitMs));
        // A forced check ignores the interval, even straight after another one. The three requests
        // are the first, the one after six hours and this one.
        fx->app.state.checkUpdate(true);
        QVERIFY(done.wait(RelayFixture::kWaitMs));
        QCOMPARE(fx->requestCount("/v1/app"), 3);
    }

    void releaseState_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("required");
        QTest::addColumn<QString>("latest");
        // This fragment has no comma of its own, so each manifest that uses it must end with one
        // before the join.
        const QByteArray win = R"("windows":{"file":"a.zip"})";
        // As text, "1.4.10" sorts before "1.4.2" because 1 is less than 2. Compared part by part
        // as numbers, 10 is greater than 2, so it is an update.
        QTest::newRow("numeric parts, not text order")
            << "1.4.2" << QByteArray(R"({"latest":"1.4.10",)" + win + "}") << true << false << "1.4.10";
        QTest::newRow("same version") << "1.4.2" << QByteArray(R"({"latest":"1.4.2",)" + win + "}") << false << false
                                      << "1.4.2";
        // Without a Windows file there is nothing to install, so neither flag is set, although
        // 1.4.2 is below the minimum of 2.0.0. The release itself is still kept.
        QTest::newRow("no windows file") << "1.4.2" << QByteArray(R"({"latest":"2.0.0","min_supported":"2.0.0"})")
                                         << false << false << "2.0.0";
        QTest::newRow("below the minimum") << "1.4.9"
                                           << QByteArray(R"({"latest":"1.5.0","min_supported":"1.5.0",)" + win + "}")
                                           << true << true << "1.5.0";
        // The minimum is inclusive: an installation at exactly 1.5.0 meets it and is not forced to
        // update.
        QTest::newRow("at the minimum") << "1.5.0"
                                        << QByteArray(R"({"latest":"1.5.0","min_supported":"1.5.0",)" + win + "}")
                                        << false << false << "1.5.0";
    }

    void releaseState()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, manifest);
        QFETCH(bool, available);
        QFETCH(bool, required);
        QFETCH(QString, latest);
        // The fixture from init() is replaced because the application version is given when it is
        // built. Its relay is a new one too, so listening is checked again.
        fx = std::make_unique<RelayFixture>(RelayFixture::Relay::pointed, version);
        QVERIFY(fx->listening);
        QSignalSpy changed(&fx->app.state, &AppState::changed);
        checkWith(manifest);
        QVERIFY(fx->app.state.release());
        QCOMPARE(fx->app.state.release()->latest, latest);
        // A fetched release notifies even when it brings no update, as in the row with the same
        // version.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fx->app.state.updateAvailable(), available);
        QCOMPARE(fx->app.state.updateRequired(), required);
        // The found version is recorded only when it is an update for this installation.
        QCOMPARE(fx->app.engine().setting(SettingKey::updateNotified),
                 available ? std::optional(latest) : std::nullopt);
    }

    void aFailedCheckKeepsThePreviousRelease_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body is a good manifest, so the status alone must make this check fail.
        QTest::newRow("server error") << 500 << kManifest150;
        QTest::newRow("not json") << 200 << QByteArray("<html>");
        QTest::newRow("json array") << 200 << QByteArray("[1]");
        QTest::newRow("wrong kind of value") << 200 << QByteArray(R"({"latest":2})");
    }

    void aFailedCheckKeepsThePreviousRelease()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        fx->pointRelay();
        checkWith(kManifest150);
        // The release is copied before the failures, so the comparisons below cover the whole
        // record and not just its version.
        const auto before = fx->app.state.release();
        QVERIFY(before);
        QSignalSpy changed(&fx->app.state, &AppState::changed);
        checkWith(body, status);
        QCOMPARE(fx->app.state.release(), before);
        // The screens hear once that the check failed, not again for each failure.
        QCOMPARE(changed.size(), 1);
        checkWith(body, status);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(fx->app.state.release(), before);
    }

    void noAccessKeyNoReleaseCheck()
    {
        // Only the address is set here, unlike pointRelay(), so the missing access key is what
        // stops the check.
        fx->app.engine().setSetting(SettingKey::relayUrl, fx->relay.baseUrl());
        QSignalSpy done(&fx->app.state, &AppState::updateCheckFinished);
        fx->app.state.checkUpdate(true);
        // The check may end inside the call or later. Waiting without first looking at the count
        // would miss a signal already sent.
        QVERIFY(done.size() == 1 || done.wait(RelayFixture::kWaitMs));
        // Forcing overrides the interval but not the need for an access key.
        QCOMPARE(fx->requestCount(), 0);
        QVERIFY(!fx->app.state.release());
    }

    void snoozeHidesTheBannerForSevenDays()
    {
        AppState &s = fx->app.state;
        fx->pointRelay();
        // A snooze belongs to a release, so without one the call must leave the setting unwritten.
        s.snoozeUpdate(); // nothing to snooze yet
        QVERIFY(!s.engine().setting(SettingKey::updateSnooze));

        checkWith(kManifest150);
        QVERIFY(s.updateAvailable());
        QVERIFY(!s.updateSnoozed());
        QSignalSpy changed(&s, &AppState::changed);
        s.snoozeUpdate();
        QCOMPARE(changed.size(), 1);
        // The stored value is the version, a bar and the end time in milliseconds. Its reader
        // needs both parts: the version ties the snooze to one release, the time ends it.
        QCOMPARE(s.engine().setting(SettingKey::updateSnooze),
                 QStringLiteral("1.5.0|%1").arg(fx->app.now + AppState::kSnoozeMs));
        QVERIFY(s.updateSnoozed());
        fx->app.now += AppState::kSnoozeMs - 1;
        QVERIFY(s.updateSnoozed());
        // The end is exclusive: the banner is hidden up to the last millisecond before it and
        // shows again at the end time itself.
        fx->app.now += 1;
        QVERIFY(!s.updateSnoozed());

        // A newer release than the snoozed one shows again at once.
        fx->app.now -= 1;
        // The clock has been put back inside the snooze, so time cannot be what ends it here. The
        // stored version 1.5.0 simply does not match 1.5.1.
        checkWith(R"({"latest":"1.5.1","windows":{"file":"a.zip"}})");
        QVERIFY(!s.updateSnoozed());
    }

    void snoozeValuesThatDoNotCount_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("unreadable end") << "1.5.0|soon";
        // The first two parts would be valid on their own, but a third makes the whole value
        // unreadable, and an unreadable value hides nothing.
        QTest::newRow("three parts") << "1.5.0|9999999999999|x";
        QTest::newRow("other version") << "1.4.0|9999999999999";
        QTest::newRow("no separator") << "1.5.0";
    }

    void snoozeValuesThatDoNotCount()
    {
        QFETCH(QString, stored);
        fx->pointRelay();
        checkWith(kManifest150);
        fx->app.engine().setSetting(SettingKey::updateSnooze, stored);
        QVERIFY(!fx->app.state.updateSnoozed());
        // This is the counter-check: the right version with an end time still ahead does snooze,
        // so the value above was refused for its content and not because snoozing failed in
        // general.
        fx->app.engine().setSetting(SettingKey::updateSnooze, "1.5.0|9999999999999");
        QVERIFY(fx->app.state.updateSnoozed());
    }

    void aboutIsRefreshedAtMostDaily_data()
    {
        QTest::addColumn<qint64>("later");
        QTest::addColumn<bool>("again");
        // A day is 24 x 60 x 60 x 1000 = 86400000 milliseconds. This row stops one short of it,
        // and the next reaches it exactly and may ask again.
        QTest::newRow("a moment short of a day") << qint64(86399999) << false;
        QTest::newRow("a full day") << qint64(86400000) << true;
    }

    void aboutIsRefreshedAtMostDaily()
    {
        QFETCH(qint64, later);
        QFETCH(bool, again);
        fx->pointRelay();
        // The first attempt fails; it still counts as the day's attempt.
        fx->relay.enqueue("/about", 500, QByteArray());
        fx->relay.enqueue("/about", 200, R"({"company":"لومارا"})");
        // The refresh ends, which is what the true result says, but the 500 brings no record, so
        // the built-in one stays.
        QVERIFY(fx->refreshAboutNow());
        QCOMPARE(fx->app.state.about(), About::builtIn());
        fx->app.now += later;
        QSignalSpy changed(&fx->app.state, &AppState::changed);
        if (again) {
            QVERIFY(fx->refreshAboutNow());
        } else {
            // No request is expected here, so the test calls the state directly and allows a fixed
            // time for a stray one, where the other branch waits for the refresh to end.
            fx->app.state.refreshAbout();
            QTest::qWait(100);
        }
        QCOMPARE(fx->requestCount("/about"), again ? 2 : 1);
        QCOMPARE(fx->app.state.about().company, again ? QStringLiteral("لومارا") : QString());
        QCOMPARE(changed.size(), again ? 1 : 0);
    }

    void aboutStartsFromTheStoredCopy()
    {
        // The copy is stored before this test first asks for the record, and no relay is needed to
        // show it.
        fx->app.engine().setSetting(SettingKey::aboutJson, R"({"company":"مؤسسة التجربة"})");
        QCOMPARE(fx->app.state.about().company, QStringLiteral("مؤسسة التجربة"));
    }

    void disposeStopsTheTickAndLateResultsStaySilent()
    {
        fx->pointRelay();
        // The delay of 200 milliseconds makes the manifest arrive after dispose(), which is the
        // late result this test needs.
        fx->relay.enqueue("/v1/app", ScriptedResponse{200, kManifest150, 200});
        fx->relay.enqueue("/about", 200, "{}");
        QSignalSpy changed(&fx->app.state, &AppState::changed);
        QSignalSpy checked(&fx->app.state, &AppState::updateCheckFinished);
        fx->app.state.startBackground();
        // Starting may notify by itself, so the count is taken after it and only later
        // notifications are compared.
        const int before = changed.size();
        fx->app.state.dispose();
        QVERIFY(!fx->app.state.backgroundRunning());
        // The finishing signal still comes after dispose(). Only changed must stay silent,
        // although the manifest that arrived would otherwise have notified.
        QVERIFY(checked.wait(RelayFixture::kWaitMs));
        QCOMPARE(changed.size(), before);
    }
};

// Timers and network replies need an event loop but no display, so the core application made by
// this macro is enough.
QTEST_GUILESS_MAIN(TestAppState)
#include "test_app_state.moc"
