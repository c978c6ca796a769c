// The queue under several relay processes and under crashes: two processes on
// one database send each message once, and a process killed with SIGKILL in the
// middle of sending, then started again, sends nothing twice and loses nothing
// (a send that may have happened is reported as uncertain, never repeated).

#include "dispatcher.h"
#include "fake_cloud_api.h"
#include "pg.h"
#include "pg_cluster.h"
#include "relay_process.h"
#include "schema.h"

#include "protocol/relay_protocol.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

namespace {

constexpr int kWaitMs = 30000;

} // namespace

class TestRelayQueue : public QObject {
    Q_OBJECT

    PgCluster pg;
    int databases = 0;
    QByteArray database;
    std::unique_ptr<FakeCloudApi> cloud;
    QString key;
    QNetworkAccessManager nam;

    QProcessEnvironment setUp(const QProcessEnvironment &extra = {})
    {
        database = pg.createDatabase(QStringLiteral("queue_%1").arg(++databases));
        cloud = std::make_unique<FakeCloudApi>();
        [&] { QVERIFY(cloud->listen()); }();
        const QProcessEnvironment env = relayEnvironment(database, cloud->base(), extra);
        const QString shop = relayAdmin(env, {"add-shop", "Queue shop", "100000", "100000"}).out;
        key = relayAdmin(env, {"issue-key", shop}).out;
        return env;
    }

    // Posts `n` ready messages (client_ref "m<i>", or `onlyRef`) spread over the relays'
    // addresses, all in flight together; gives how many were answered 200.
    int post(const QStringList &bases, int n, const QString &onlyRef = {})
    {
        int done = 0;
        int ok = 0;
        for (int i = 0; i < n; ++i) {
            QNetworkRequest r(QUrl(bases.at(i % bases.size()) + kMessagesPath));
            r.setRawHeader(kAccessKeyHeader, key.toUtf8());
            r.setRawHeader(kDeviceIdHeader, "device-1");
            r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            const QString params = QStringLiteral(R"({"customer_name":"عميل","laundry_name":"مغسلة","location":"","order_no":%1})").arg(i + 1);
            QNetworkReply *reply =
                nam.post(r, messageRequestBody("966512345678", kOrderReadyTemplate, onlyRef.isEmpty() ? QStringLiteral("m%1").arg(i) : onlyRef, params, std::nullopt));
            connect(reply, &QNetworkReply::finished, this, [reply, &done, &ok] {
                ++done;
                ok += reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
                reply->deleteLater();
            });
        }
        if (!QTest::qWaitFor([&] { return done == n; }, kWaitMs))
            return -1;
        return ok;
    }

    // Every message's relay state, by its id.
    QHash<QString, QString> states()
    {
        PgConnection db(database);
        PgResult r = db.exec("select id, state || coalesce('/' || error, '') from messages");
        QHash<QString, QString> out;
        for (int i = 0; i < r.rows(); ++i)
            out.insert(r.text(i, 0), r.text(i, 1));
        return out;
    }

    qint64 unsettled()
    {
        PgConnection db(database);
        return db.exec("select count(*) from messages where state in ('queued', 'sending')").integer(0, 0);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(pg.start(), qPrintable(pg.error())); }
    void cleanup() { cloud.reset(); }

    // Migrations: once, whoever starts first; a database newer than the program
    // is refused, by the admin command and by serve alike.
    void theSchemaIsMigratedOnceAndANewerOneRefused()
    {
        const QByteArray db = pg.createDatabase(QStringLiteral("schema_%1").arg(++databases));
        PgConnection a(db), b(db);
        migrateRelayDatabase(a);
        migrateRelayDatabase(b);
        QCOMPARE(a.exec("select version from relay_schema").integer(0, 0), kSchemaVersion);
        QCOMPARE(a.exec("select count(*) from relay_schema").integer(0, 0), 1);
        a.exec("update relay_schema set version = version + 1");
        QVERIFY_THROWS_EXCEPTION(PgError, migrateRelayDatabase(b));
        const QProcessEnvironment env = relayEnvironment(db, QStringLiteral("http://127.0.0.1:9/v19.0"));
        const AdminResult admin = relayAdmin(env, {"shops"});
        QCOMPARE(admin.exitCode, 1);
        QVERIFY(admin.err.contains("newer than this relay"));
        RelayProcess relay(env);
        QVERIFY(!relay.start());
    }

    // Two processes claiming at the same moment: the second skips what the first
    // holds instead of waiting for it or taking it too.
    void claimsNeverOverlapNorWait()
    {
        const QProcessEnvironment env = setUp();
        PgConnection first(database), second(database);
        const qint64 shop = first.exec("select id from shops").integer(0, 0);
        for (int i = 0; i < 10; ++i)
            first.exec("insert into messages (shop_id, device_id, client_ref, template, to_phone, params) "
                       "values ($1, 'd', $2, 'order_ready', '966512345678', '[\"a\",\"b\",\"c\",\"1\"]')",
                       {shop, QString::number(i)});
        second.exec("set statement_timeout = 3000");
        QList<qint64> a, b;
        first.transaction([&] {
            for (const auto &job : Dispatcher::claimBatch(first, "a", 4))
                a << job.id;
            // The first claim is not committed yet while the second one runs.
            for (const auto &job : Dispatcher::claimBatch(second, "b", 4))
                b << job.id;
        });
        QCOMPARE(a.size(), 4);
        QCOMPARE(b.size(), 4);
        for (qint64 id : a)
            QVERIFY(!b.contains(id));
        QCOMPARE(first.exec("select count(*) from messages where state = 'sending'").integer(0, 0), 8);
        QCOMPARE(first.exec("select count(*) from messages where attempts = 1").integer(0, 0), 8);
    }

    void twoProcessesSendEachMessageOnce()
    {
        const QProcessEnvironment env = setUp();
        // Each process presents its own token, so the fake can tell who sent what.
        QProcessEnvironment a = env, b = env;
        a.insert("WA_TOKEN", "process-a");
        b.insert("WA_TOKEN", "process-b");
        a.insert("RELAY_SENDERS", "4");
        b.insert("RELAY_SENDERS", "4");
        RelayProcess one(a), two(b);
        QVERIFY(one.start());
        QVERIFY(two.start());
        // A Cloud API that takes a moment, so both processes have calls in flight.
        cloud->answerMessage = [](const CloudCall &) { return CloudAnswer{200, {}, false, 15}; };
        const int n = 300;
        QCOMPARE(post({one.baseUrl(), two.baseUrl()}, n), n);
        QVERIFY(QTest::qWaitFor([&] { return cloud->messages.size() >= n && unsettled() == 0; }, kWaitMs));
        QTest::qWait(1500); // a second send would come within the dispatchers' poll
        QCOMPARE(cloud->messages.size(), n);
        const QHash<QString, QString> all = states();
        QCOMPARE(all.size(), n);
        QHash<QByteArray, int> byProcess;
        for (const CloudCall &c : cloud->messages)
            ++byProcess[c.authorization];
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            QCOMPARE(it.value(), QStringLiteral("sent"));
            QCOMPARE(cloud->callsFor(it.key()), 1);
        }
        QVERIFY2(byProcess.value("Bearer process-a") > 0 && byProcess.value("Bearer process-b") > 0,
                 "both processes take from the queue");
    }

    // A stop for a deploy (SIGTERM) takes no new work and lets the calls in flight
    // end and be recorded: nothing is left uncertain, the rest waits in the queue.
    void aStoppedProcessLeavesNothingUncertain()
    {
        QProcessEnvironment extra;
        extra.insert("RELAY_SENDERS", "4");
        extra.insert("RELAY_CLOUD_TIMEOUT_MS", "5000");
        extra.insert("RELAY_LEASE_SECONDS", "11");
        const QProcessEnvironment env = setUp(extra);
        auto relay = std::make_unique<RelayProcess>(env);
        QVERIFY(relay->start());
        cloud->answerMessage = [](const CloudCall &) { return CloudAnswer{200, {}, false, 700}; };
        const int n = 30;
        QCOMPARE(post({relay->baseUrl()}, n), n);
        QVERIFY(QTest::qWaitFor([&] { return cloud->messages.size() >= 2; }, kWaitMs));
        QElapsedTimer stopping;
        stopping.start();
        relay->terminate();
        QVERIFY2(stopping.elapsed() < 5000, "the stop waits for the calls in flight only");
        QVERIFY(relay->log().contains("stopping"));
        QCOMPARE(relay->exitCode(), 0);
        const QHash<QString, QString> afterStop = states();
        int sent = 0;
        for (auto it = afterStop.cbegin(); it != afterStop.cend(); ++it) {
            QVERIFY2(it.value() == QLatin1String("sent") || it.value() == QLatin1String("queued"), qPrintable(it.value()));
            sent += it.value() == QLatin1String("sent");
            QCOMPARE(cloud->callsFor(it.key()), it.value() == QLatin1String("sent") ? 1 : 0);
        }
        QVERIFY(sent >= 2 && sent < n);

        cloud->answerMessage = {};
        relay = std::make_unique<RelayProcess>(env);
        QVERIFY(relay->start());
        QVERIFY(QTest::qWaitFor([&] { return unsettled() == 0; }, kWaitMs));
        for (auto it = afterStop.cbegin(); it != afterStop.cend(); ++it)
            QCOMPARE(cloud->callsFor(it.key()), 1);
    }

    void aKilledProcessSendsNothingTwiceAndLosesNothing_data()
    {
        QTest::addColumn<bool>("whileACallHangs");
        QTest::newRow("killed while a call hangs") << true;
        QTest::newRow("killed at a random moment") << false;
    }

    void aKilledProcessSendsNothingTwiceAndLosesNothing()
    {
        QFETCH(bool, whileACallHangs);
        QProcessEnvironment extra;
        extra.insert("RELAY_SENDERS", "3");
        const QProcessEnvironment env = setUp(extra);
        auto relay = std::make_unique<RelayProcess>(env);
        QVERIFY(relay->start());
        const int n = 60;
        QString hung;
        const int hangAt = 10 + QRandomGenerator::global()->bounded(20);
        cloud->answerMessage = [&](const CloudCall &call) {
            if (whileACallHangs && cloud->messages.size() == hangAt) {
                hung = call.json.value("biz_opaque_callback_data").toString();
                return CloudAnswer{200, {}, true};
            }
            return CloudAnswer{200, {}, false, 10};
        };
        QCOMPARE(post({relay->baseUrl()}, n), n);
        if (whileACallHangs)
            QVERIFY(QTest::qWaitFor([&] { return !hung.isEmpty(); }, kWaitMs));
        else
            QVERIFY(QTest::qWaitFor([&] { return cloud->messages.size() >= hangAt; }, kWaitMs));
        relay->killHard();
        const qsizetype callsBeforeRestart = cloud->messages.size();
        QVERIFY(callsBeforeRestart < n);

        // Started again, with a Cloud API that answers: it sweeps the dead claims
        // once their lease is over and sends the rest.
        cloud->answerMessage = {};
        relay = std::make_unique<RelayProcess>(env);
        QVERIFY(relay->start());
        QVERIFY(QTest::qWaitFor([&] { return unsettled() == 0; }, kWaitMs));
        QTest::qWait(1500);

        const QHash<QString, QString> all = states();
        QCOMPARE(all.size(), n);
        int uncertain = 0;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const int calls = cloud->callsFor(it.key());
            QVERIFY2(calls <= 1, qPrintable(QStringLiteral("message %1 was sent %2 times").arg(it.key()).arg(calls)));
            if (it.value() == QLatin1String("failed/send_uncertain"))
                ++uncertain;
            else
                QVERIFY2(it.value() == QLatin1String("sent") && calls == 1,
                         qPrintable(QStringLiteral("message %1: %2 after %3 calls").arg(it.key(), it.value()).arg(calls)));
        }
        if (whileACallHangs) {
            // The call that never came back may have reached the customer: uncertain,
            // not sent again; the Cloud API's own status settles it later.
            QCOMPARE(all.value(hung), QStringLiteral("failed/send_uncertain"));
            QCOMPARE(cloud->callsFor(hung), 1);
            const QString wamid = QStringLiteral("wamid.late.1");
            // Posted again (a retry from the shop), it is answered and not sent again.
            const QString ref = PgConnection(database).exec("select client_ref from messages where id = $1",
                                                             {hung.toLongLong()}).text(0, 0);
            QCOMPARE(post({relay->baseUrl()}, 1, ref), 1);
            QTest::qWait(1500);
            QCOMPARE(cloud->callsFor(hung), 1);
            QCOMPARE(FakeCloudApi::postStatus(relay->baseUrl(), kTestAppSecret, wamid, "delivered", hung), 200);
            QCOMPARE(states().value(hung), QStringLiteral("delivered"));
        }
        QVERIFY(uncertain <= 3); // at most the calls in flight when it died
    }
};

QTEST_GUILESS_MAIN(TestRelayQueue)
#include "test_relay_queue.moc"
