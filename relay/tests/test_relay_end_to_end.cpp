// The cashier's real sender, release check and about fetch against the real relay
// program, its own PostgreSQL and the fake Cloud API, all on the loopback
// interface: messages from the outbox sent once and polled to delivered and read,
// the refusals the cashier understands, a repeated POST, the webhook's signature,
// and the account, release and about endpoints.

#include "fake_cloud_api.h"
#include "pg.h"
#include "pg_cluster.h"
#include "relay_process.h"
#include "webhook.h"

#include "about/legal_service.h"
#include "domain/repository.h"
#include "messaging/message_sender.h"
#include "support/app_fixture.h"
#include "support/relay_fixture.h"
#include "update/update_service.h"
#include "vocabulary/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// The upper limit of a single wait. The waits return as soon as their condition holds, so the full
// time is spent only when something fails.
constexpr int kWaitMs = 15000;

// status stays 0 when no HTTP answer came, which matches none of the codes the tests expect.
struct Posted {
    int status = 0;
    QByteArray body;
};

// One request to the relay outside the cashier, waited for.
Posted request(const QByteArray &method, const QString &url, const QByteArray &key, const QByteArray &body = {},
               const QByteArray &device = "device-raw")
{
    // A manager of its own for each request, so no kept-alive connection is carried over from an
    // earlier one.
    QNetworkAccessManager nam;
    QNetworkRequest r{QUrl(url)};
    // Tests for null, not empty: QByteArray() leaves the header out, as the webhook handshake
    // needs, while an empty but non-null key would still be sent.
    if (!key.isNull())
        r.setRawHeader(kAccessKeyHeader, key);
    r.setRawHeader(kDeviceIdHeader, device);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Anything but POST is sent as a GET, and its body is then ignored.
    QNetworkReply *reply = method == "POST" ? nam.post(r, body) : nam.get(r);
    // The wait runs the event loop, so the fake Cloud API in this same process can serve the relay
    // meanwhile. After a timeout the reply is destroyed together with its manager.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, kWaitMs))
        return {};
    Posted p{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return p;
}

// A body that is not a JSON object gives an empty one, so a missing field shows up as a failed
// comparison and not as a crash.
QJsonObject object(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

// A loopback proxy in front of the relay that can lose an answer: the request
// reaches the relay, and the relay's answer is thrown away with the connection.
class LosingProxy : public QObject {
public:
    // Pairs every client connection with its own connection to the relay and copies raw bytes both
    // ways, without parsing HTTP.
    explicit LosingProxy(quint16 upstream) : upstream_(upstream)
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = server_.nextPendingConnection()) {
                // The client socket owns the relay socket, so deleting the client closes both
                // sides.
                auto *relay = new QTcpSocket(client);
                relay->connectToHost(QHostAddress::LocalHost, upstream_);
                // Qt buffers what is written while the relay socket is still connecting, so the
                // first request bytes are not lost.
                connect(client, &QTcpSocket::readyRead, relay, [client, relay] { relay->write(client->readAll()); });
                connect(relay, &QTcpSocket::readyRead, client, [this, client, relay] {
                    const QByteArray answer = relay->readAll();
                    // Bytes arriving here mean the relay has already handled the request. Dropping
                    // them now gives the case under test: the work is done but the sender does not
                    // know it.
                    if (loseAnswers > 0) {
                        --loseAnswers;
                        ++lost;
                        // abort closes at once and discards pending output. It also triggers the
                        // deletion connected below, but deleteLater defers that, so the sockets
                        // outlive this handler.
                        client->abort();
                        return;
                    }
                    client->write(answer);
                });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // How many more answers to drop: it counts down to 0, after which answers pass through, while
    // lost counts up for the test to check.
    int loseAnswers = 0;
    int lost = 0;

private:
    QTcpServer server_;
    quint16 upstream_;
};

} // namespace

// One database server serves the whole class, while startRelay builds a new database, relay, fake
// and cashier for a case and cleanup removes the last three. A message goes from the cashier's
// outbox by flush to the relay, which calls the fake on its own time; a status posted to the
// webhook changes the relay's record, and the next flush brings it to the outbox.
class TestRelayEndToEnd : public QObject {
    Q_OBJECT

    PgCluster pg;
    // Numbers the databases e2e_1, e2e_2 and so on, so counts over whole tables start from zero in
    // each case without any clearing.
    int databases = 0;
    QByteArray database;
    std::unique_ptr<FakeCloudApi> cloud;
    QProcessEnvironment env;
    std::unique_ptr<RelayProcess> relay;
    QString shopId;
    QString key;
    std::unique_ptr<AppFixture> app;
    qint64 customer = 0;

    // A relay on a new database with one shop and its key, the cashier pointed at it.
    void startRelay(int quota = 1000, int rate = 600)
    {
        // The order matters: the environment needs the database and the fake's port, the admin
        // commands need the environment, and the cashier needs the key and the relay's port, known
        // only once it runs.
        database = pg.createDatabase(QStringLiteral("e2e_%1").arg(++databases));
        cloud = std::make_unique<FakeCloudApi>();
        QVERIFY(cloud->listen());
        env = relayEnvironment(database, cloud->base());
        // This admin command is the first relay run on the empty database, before serve has been
        // started on it.
        const AdminResult shop = relayAdmin(env, {QStringLiteral("add-shop"), QStringLiteral("مغسلة الاختبار"),
                                                  QString::number(quota), QString::number(rate)});
        QCOMPARE(shop.exitCode, 0);
        shopId = shop.out;
        const AdminResult issued = relayAdmin(env, {QStringLiteral("issue-key"), shopId});
        QCOMPARE(issued.exitCode, 0);
        key = issued.out;
        QVERIFY(key.startsWith(QLatin1String("lk_")));
        relay = std::make_unique<RelayProcess>(env);
        QVERIFY2(relay->start(), relay->log().constData());
        app = std::make_unique<AppFixture>();
        app->engine().setSetting(SettingKey::relayUrl, relay->baseUrl());
        app->engine().setSetting(SettingKey::relayAccessKey, key);
        ensureDeviceId(app->engine());
        const TimeLimits quick{3000, 4000, 4000};
        app->state.messageSender().setTimeLimits(quick);
        app->state.legalService().setTimeLimits(quick);
        app->state.updateService().setTimeLimits(quick, TimeLimits{3000, 0, 0});
        // The number is given without a country code; the tests expect it at the Cloud API as
        // 966512345678.
        customer = app->addCustomer(QStringLiteral("محمد"), QStringLiteral("512345678"));
    }

    // Starts the sender's flush and waits for its report: messages sent, messages failed, and the
    // error code that stopped it, if there was one.
    FlushReport flush() { return RelayFixture::resultOf(app->state.messageSender().flush()); }

    // Makes an order and scans its token, which queues its ready message. Returns the outbox row's
    // id, not the order's; the order's id goes out through the pointer when one is given.
    qint64 readyOrder(qint64 *orderId = nullptr)
    {
        const qint64 id = app->thobeOrder(customer, 1);
        app->engine().scanOrder(app->scanToken(id));
        if (orderId)
            *orderId = id;
        return app->db().scalar("select id from message_outbox where order_id = ?", {id}).toLongLong();
    }

    QVariantList row(qint64 id)
    {
        // The row must exist, as the result is dereferenced unchecked. error stays a raw value so
        // that a database null equals the QVariant() in the expected lists.
        const Row r = *app->db().first("select status, error, attempts from message_outbox where id = ?", {id});
        return {r.text(u"status"), r.value(u"error"), r.integer(u"attempts")};
    }
    QString serverId(qint64 id)
    {
        // The id the relay gave the message. The relay passes it to the Cloud API as the callback
        // data, so it links an outbox row to callsFor.
        return app->db().scalar("select server_id from message_outbox where id = ?", {id}).toString();
    }

    // The relay's database, read by the test.
    QString relayState(const QString &serverId)
    {
        // Gives the state, with the error after a slash when there is one: "failed/wa_131026", but
        // plain "sent", because joining a null error gives null and coalesce turns that into an
        // empty string. An unknown id gives an empty result.
        PgConnection db(database);
        PgResult r = db.exec("select state || coalesce('/' || error, '') from messages where id = $1", {serverId.toLongLong()});
        return r.rows() ? r.text(0, 0) : QString();
    }

    // Waits for at least n calls. It cannot show that there were no more, so the tests pause and
    // then compare the exact count.
    bool waitForCloudCalls(int n) { return QTest::qWaitFor([&] { return cloud->messages.size() >= n; }, kWaitMs); }

private Q_SLOTS:
    // Runs once before all the tests. If it fails, Qt Test runs none of them and the message
    // carries the server tool's output.
    void initTestCase() { QVERIFY2(pg.start(), qPrintable(pg.error())); }

    void cleanup()
    {
        // The cashier goes first so that nothing still talks to the relay, then the relay, whose
        // destructor kills it, and last the fake it was calling.
        app.reset();
        relay.reset();
        cloud.reset();
    }

    void outboxMessagesGoOutOnceAndTurnDeliveredAndRead()
    {
        startRelay();
        qint64 firstOrder = 0;
        const qint64 first = readyOrder(&firstOrder);
        const qint64 second = readyOrder();
        // This order is not scanned, so the invoice is the one message it queues. With the two
        // ready messages that makes the three that flush reports.
        const qint64 invoiceOrder = app->thobeOrder(customer, 2);
        const QByteArray pdf("%PDF-1.4 the invoice of the test");
        QVERIFY(app->engine().queueInvoiceMessage(invoiceOrder, pdf, "8 ر.س", "-", "8 ر.س"));
        const qint64 invoice = app->db().scalar("select id from message_outbox where template = 'order_invoice'").toLongLong();

        QCOMPARE(flush(), (FlushReport{3, 0, std::nullopt}));
        // A row counts as sent once the relay has accepted it. The relay's own call to the Cloud
        // API may come later, hence the wait that follows.
        for (qint64 id : {first, second, invoice})
            QCOMPARE(row(id), QVariantList({"sent", QVariant(), 1}));
        QVERIFY(waitForCloudCalls(3));
        QCOMPARE(cloud->uploads.size(), 1);
        // Looks for the PDF inside the body, so whatever the upload format puts around the file
        // does not matter.
        QVERIFY(cloud->uploads[0].body.contains(pdf));
        QCOMPARE(cloud->uploads[0].authorization, QByteArray("Bearer test-cloud-token"));

        // Each message once, as a template in Arabic to the customer's number.
        for (qint64 id : {first, second, invoice})
            QCOMPARE(cloud->callsFor(serverId(id)), 1);
        // messages is in order of arrival, so the indexes from here on rely on the relay calling
        // in queue order: 0 and 1 are the ready messages, 2 is the invoice.
        const QJsonObject ready = cloud->messages[0].json;
        QCOMPARE(ready.value("to").toString(), QStringLiteral("966512345678"));
        QCOMPARE(ready.value("type").toString(), QStringLiteral("template"));
        const QJsonObject templ = ready.value("template").toObject();
        QCOMPARE(templ.value("name").toString(), QStringLiteral("order_ready"));
        QCOMPARE(templ.value("language").toObject().value("code").toString(), QStringLiteral("ar"));
        const QJsonArray params = templ.value("components").toArray().at(0).toObject().value("parameters").toArray();
        QCOMPARE(params.size(), 4);
        QCOMPARE(params.at(0).toObject().value("text").toString(), QStringLiteral("محمد"));
        // The customer sees the order number, not the database id, so the expected value is read
        // from the orders table.
        const qint64 orderNo = app->db().scalar("select order_no from orders where id = ?", {firstOrder}).toLongLong();
        QCOMPARE(params.at(3).toObject().value("text").toString(), QString::number(orderNo));
        // The invoice carries the uploaded PDF as its header's document.
        const QJsonObject invoiceCall = cloud->messages[2].json;
        QCOMPARE(invoiceCall.value("template").toObject().value("name").toString(), QStringLiteral("order_invoice"));
        // In the invoice template the first component is the header with the document, while in
        // the ready template it holds the text parameters.
        const QJsonObject header = invoiceCall.value("template").toObject().value("components").toArray().at(0).toObject();
        QCOMPARE(header.value("type").toString(), QStringLiteral("header"));
        const QJsonObject document = header.value("parameters").toArray().at(0).toObject().value("document").toObject();
        // The fake made up this id when it answered the upload, so finding it here shows that the
        // upload came first and that its answer was used.
        QCOMPARE(document.value("id").toString(), cloud->uploads[0].wamid);
        const qint64 invoiceNo = app->db().scalar("select order_no from orders where id = ?", {invoiceOrder}).toLongLong();
        QCOMPARE(document.value("filename").toString(), QStringLiteral("invoice-%1.pdf").arg(invoiceNo));

        // The Cloud API's statuses reach the outbox through the poll.
        QCOMPARE(FakeCloudApi::postStatus(relay->baseUrl(), kTestAppSecret, cloud->messages[0].wamid, "delivered"), 200);
        // The second message gets no status on purpose: it must still read "sent" below, which
        // shows that statuses reach just the message they name.
        QCOMPARE(FakeCloudApi::postStatus(relay->baseUrl(), kTestAppSecret, cloud->messages[2].wamid, "read"), 200);
        // Nothing is queued, yet flush still polls for statuses. Delivered and read count neither
        // as sent nor as failed, so both numbers are 0.
        QCOMPARE(flush(), (FlushReport{0, 0, std::nullopt}));
        QCOMPARE(row(first).at(0).toString(), QStringLiteral("delivered"));
        QCOMPARE(row(second).at(0).toString(), QStringLiteral("sent"));
        QCOMPARE(row(invoice).at(0).toString(), QStringLiteral("read"));
        // This status and the late one after it both arrive before the next flush, so the relay
        // has to settle their order and the cashier sees the outcome.
        QCOMPARE(FakeCloudApi::postStatus(relay->baseUrl(), kTestAppSecret, cloud->messages[0].wamid, "read"), 200);
        // A late "delivered" never takes a message back from read.
        QCOMPARE(FakeCloudApi::postStatus(relay->baseUrl(), kTestAppSecret, cloud->messages[0].wamid, "delivered"), 200);
        flush();
        QCOMPARE(row(first).at(0).toString(), QStringLiteral("read"));
        // Nothing went out twice, and the PDF is gone from the relay once sent.
        QTest::qWait(300);
        // The pause before this gives a duplicate call time to show up.
        QCOMPARE(cloud->messages.size(), 3);
        PgConnection db(database);
        // The relay keeps its message rows but must have cleared the PDF from them.
        QCOMPARE(db.exec("select count(*) from messages where document is not null").integer(0, 0), 0);
        // The log must hold neither the customer's full number nor the access key, although the
        // relay handled both.
        QVERIFY(!relay->log().contains("966512345678"));
        QVERIFY(!relay->log().contains(key.toUtf8()));
    }

    void aRepeatedPostGetsTheFirstAnswerAndSendsNothingAgain()
    {
        startRelay();
        // The same bytes are posted three times, so the client_ref, 77, is the same in each.
        const QByteArray body = messageRequestBody(
            "966512345678", kOrderReadyTemplate, "77",
            R"({"customer_name":"سارة","laundry_name":"مغسلة","location":"","order_no":12})", std::nullopt);
        const Posted once = request("POST", relay->baseUrl() + kMessagesPath, key.toUtf8(), body);
        QCOMPARE(once.status, 200);
        QVERIFY(waitForCloudCalls(1));
        const Posted again = request("POST", relay->baseUrl() + kMessagesPath, key.toUtf8(), body);
        QCOMPARE(again.status, 200);
        // Compared byte for byte, so the repeat must also return the same server id.
        QCOMPARE(again.body, once.body);
        QCOMPARE(readSendReceipt(once.body).status, QStringLiteral("sent"));
        QTest::qWait(1500); // longer than the dispatcher's poll
        QCOMPARE(cloud->callsFor(*readSendReceipt(once.body).serverId), 1);
        QCOMPARE(cloud->messages.size(), 1);
        // Asks the account endpoint for the month's count: the repeated POST must not be charged.
        QCOMPARE(object(request("GET", relay->baseUrl() + kAccountPath, key.toUtf8()).body).value("used").toInt(), 1);
        // The same client_ref from another installation of the shop is another message.
        const Posted other = request("POST", relay->baseUrl() + kMessagesPath, key.toUtf8(), body, "second-pc");
        QCOMPARE(other.status, 200);
        QVERIFY(readSendReceipt(other.body).serverId != readSendReceipt(once.body).serverId);
        QVERIFY(waitForCloudCalls(2));
        // The count belongs to the shop, so the message from the second installation raises it
        // from 1 to 2.
        QCOMPARE(object(request("GET", relay->baseUrl() + kAccountPath, key.toUtf8()).body).value("used").toInt(), 2);
    }

    // The cashier's own retry after a lost answer: its row waits, goes out again
    // with the same client_ref, gets the first answer, and the customer gets one
    // message.
    void aLostAnswerIsRetriedByTheCashierAndSentOnce()
    {
        startRelay();
        // Built after the relay has started, since it needs the relay's port. The next line
        // replaces the direct address that startRelay gave the cashier.
        LosingProxy proxy(quint16(QUrl(relay->baseUrl()).port()));
        app->engine().setSetting(SettingKey::relayUrl, proxy.baseUrl());
        const qint64 id = readyOrder();
        // Two: Qt's network stack sends a POST once more by itself when a kept-alive
        // connection drops before any answer, so the cashier's own retry comes third.
        proxy.loseAnswers = 2;
        QCOMPARE(flush().errorCode, std::optional<QString>("offline"));
        QCOMPARE(proxy.lost, 2);
        // A lost connection is not held against the message: it stays queued, with no error and no
        // attempt counted.
        QCOMPARE(row(id), QVariantList({"queued", QVariant(), 0}));
        QVERIFY(waitForCloudCalls(1)); // the relay had it all along

        // Moves the fixture's clock on by 180000 ms, three minutes, instead of really waiting;
        // before that the row would not be due.
        app->now += 3 * 60000; // the row's wait is over
        QCOMPARE(flush(), (FlushReport{1, 0, std::nullopt}));
        QCOMPARE(row(id), QVariantList({"sent", QVariant(), 1}));
        // The cashier's id equals the one used in the single call to the Cloud API, so the late
        // answer describes the original message and not a new one.
        QCOMPARE(serverId(id), cloud->messages[0].json.value("biz_opaque_callback_data").toString());
        QTest::qWait(1500);
        QCOMPARE(cloud->messages.size(), 1);
        // Three POSTs were answered with 200, two lost and one received, yet the checks below find
        // one stored message and one charged.
        QCOMPARE(relay->log().count("POST /v1/messages 200"), 3);
        PgConnection db(database);
        QCOMPARE(db.exec("select count(*) from messages").integer(0, 0), 1);
        QCOMPARE(db.exec("select used from monthly_usage").integer(0, 0), 1);
    }

    void refusalsTheCashierUnderstands_data()
    {
        QTest::addColumn<int>("quota");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("revoke");
        // How many of the four queued rows go out before the refusal, and so also the index of the
        // refused row. With a rate of 2, rows 0 and 1 are sent, row 2 is refused and row 3 is not
        // tried.
        QTest::addColumn<int>("sentBefore");
        QTest::addColumn<QString>("code");
        QTest::newRow("revoked key") << 100 << 100 << true << 0 << "invalid_key";
        QTest::newRow("over the month's quota") << 1 << 100 << false << 1 << "quota_exceeded";
        QTest::newRow("over the rate") << 100 << 2 << false << 2 << "rate_limited";
    }

    void refusalsTheCashierUnderstands()
    {
        QFETCH(int, quota);
        QFETCH(int, rate);
        QFETCH(bool, revoke);
        QFETCH(int, sentBefore);
        QFETCH(QString, code);
        startRelay(quota, rate);
        // Revoked after the cashier was set up, so it holds a key that was valid when issued.
        if (revoke)
            QCOMPARE(relayAdmin(env, {QStringLiteral("revoke-keys"), shopId}).exitCode, 0);
        QList<qint64> rows;
        // Four rows go past every limit in the table and leave at least one row behind the refused
        // one.
        for (int i = 0; i < 4; ++i)
            rows << readyOrder();
        const FlushReport report = flush();
        QCOMPARE(report.sent, sentBefore);
        QCOMPARE(report.errorCode, std::optional<QString>(code));
        // The refused row keeps its attempts and waits; the rows after it were not tried.
        QCOMPARE(row(rows[sentBefore]), QVariantList({"queued", code, 0}));
        for (int i = sentBefore + 1; i < rows.size(); ++i)
            QCOMPARE(row(rows[i]), QVariantList({"queued", QVariant(), 0}));
        if (code == QLatin1String("quota_exceeded"))
            QCOMPARE(problemText(*report.errorCode), QStringLiteral("استُهلكت حصة الرسائل لهذا الشهر"));
        QVERIFY(sentBefore == 0 || waitForCloudCalls(sentBefore));
        QTest::qWait(300);
        QCOMPARE(cloud->messages.size(), sentBefore);
        // The connection test says the same.
        const ConnectionTest test = RelayFixture::resultOf(app->state.messageSender().testConnection());
        // Reaching the quota or the rate leaves the account valid, so the connection test fails
        // for the revoked key alone.
        QCOMPARE(test.ok, !revoke);
        // The usage text shows that a refused message is not charged: the rate case reads 2 of
        // 100, the quota case 1 of 1.
        if (revoke)
            QCOMPARE(test.text, problemText(code));
        else
            QCOMPARE(test.text, QStringLiteral("الحساب فعّال: استُخدمت %1 من %2 رسالة").arg(sentBefore).arg(quota));
    }

    void aCancelledOrdersMessageIsNeverSent()
    {
        startRelay();
        qint64 order = 0;
        const qint64 cancelled = readyOrder(&order);
        // Cancelled while its message is queued but before the first flush, so the message has not
        // left the cashier yet.
        app->engine().cancelOrder(order);
        // A second, valid message shows that the flush does work and passes over the cancelled
        // one.
        const qint64 other = readyOrder();
        QCOMPARE(flush().sent, 1);
        QVERIFY(waitForCloudCalls(1));
        QTest::qWait(300);
        QCOMPARE(cloud->messages.size(), 1);
        QCOMPARE(cloud->callsFor(serverId(other)), 1);
        // Zero attempts: the cashier failed the row itself without posting it to the relay.
        QCOMPARE(row(cancelled), QVariantList({"failed", "order_cancelled", 0}));
    }

    void theCloudApisRefusalReachesTheOutboxAsFailed()
    {
        startRelay();
        // Stays in force for all message calls until it is cleared below. The code 131026 comes
        // back to the cashier as wa_131026.
        cloud->answerMessage = [](const CloudCall &) {
            return CloudAnswer{400, R"({"error":{"message":"Recipient is not a valid WhatsApp user","code":131026}})"};
        };
        const qint64 id = readyOrder();
        // Still counted as sent, because the relay accepts the message before the Cloud API
        // refuses it. The refusal arrives with a later flush.
        QCOMPARE(flush().sent, 1);
        QVERIFY(waitForCloudCalls(1));
        // The fake records a call before answering it, so the call count alone does not show that
        // the relay has stored the refusal.
        QVERIFY(QTest::qWaitFor([&] { return relayState(serverId(id)) == QLatin1String("failed/wa_131026"); }, kWaitMs));
        // The poll finds the refusal: nothing new is sent and one message turns to failed.
        QCOMPARE(flush(), (FlushReport{0, 1, std::nullopt}));
        QCOMPARE(row(id), QVariantList({"failed", "wa_131026", 1}));
        QTest::qWait(300);
        QCOMPARE(cloud->messages.size(), 1); // a refusal is not retried by the relay

        // The clerk retries it: the same client_ref comes again, and a message
        // that surely failed goes out again, once.
        cloud->answerMessage = {};
        // Puts the one failed row back in the queue and returns how many it moved. The handler was
        // cleared just before, so the fake accepts messages again.
        QCOMPARE(app->state.repo().retryFailedMessages(), 1);
        QCOMPARE(flush().sent, 1);
        QVERIFY(waitForCloudCalls(2));
        // Both calls carry the same server id, so the relay reuses its record for the retry
        // instead of making a second message.
        QCOMPARE(cloud->callsFor(serverId(id)), 2);
        QVERIFY(QTest::qWaitFor([&] { return relayState(serverId(id)) == QLatin1String("sent"); }, kWaitMs));
        // Uses the second call's id, since the refused first call was given none.
        QCOMPARE(FakeCloudApi::postStatus(relay->baseUrl(), kTestAppSecret, cloud->messages[1].wamid, "delivered"), 200);
        flush();
        QCOMPARE(row(id).at(0).toString(), QStringLiteral("delivered"));
        // Unlike a repeated POST, a retry after a failure is charged again, so the count is 2.
        QCOMPARE(object(request("GET", relay->baseUrl() + kAccountPath, key.toUtf8()).body).value("used").toInt(), 2);
    }

    void theWebhookTakesOnlySignedNotifications()
    {
        startRelay();
        const qint64 id = readyOrder();
        flush();
        QVERIFY(waitForCloudCalls(1));
        // The statuses below name the message by its Cloud API id alone, so the relay must have
        // stored that id from the answer first.
        QVERIFY(QTest::qWaitFor([&] { return relayState(serverId(id)) == QLatin1String("sent"); }, kWaitMs));
        const QString wamid = cloud->messages[0].wamid;

        // Forged: signed with another secret, a signature of another body, none at all.
        QCOMPARE(FakeCloudApi::postStatus(relay->baseUrl(), "another-secret", wamid, "read"), 401);
        // Built by hand, because postStatus signs the body it makes and these cases need a body
        // and a signature chosen separately.
        const QJsonObject failed{{"id", wamid}, {"status", "failed"}, {"errors", QJsonArray{QJsonObject{{"code", 131047}}}}};
        const QByteArray body = QJsonDocument(QJsonObject{
            {"entry", QJsonArray{QJsonObject{{"changes", QJsonArray{QJsonObject{
                {"value", QJsonObject{{"statuses", QJsonArray{failed}}}}}}}}}}}).toJson(QJsonDocument::Compact);
        // A well-formed signature made with the right secret, but over a body one space longer:
        // the check must depend on the exact bytes.
        QCOMPARE(FakeCloudApi::postWebhook(relay->baseUrl(), body, webhookSignature(kTestAppSecret, body + " ")), 401);
        QCOMPARE(FakeCloudApi::postWebhook(relay->baseUrl(), body, QByteArray()), 401);
        // None of the three refused posts may have changed the message.
        QCOMPARE(relayState(serverId(id)), QStringLiteral("sent"));
        // Signed with the app secret (the hex in either case): applied.
        QCOMPARE(FakeCloudApi::postWebhook(relay->baseUrl(), body, webhookSignature(kTestAppSecret, body).toUpper().replace("SHA256=", "sha256=")), 200);
        QCOMPARE(relayState(serverId(id)), QStringLiteral("failed/wa_131047"));
        // The failure reported by webhook takes the same way to the outbox as a direct refusal:
        // the next poll counts it as failed.
        QCOMPARE(flush().failed, 1);
        QCOMPARE(row(id).mid(0, 2), QVariantList({"failed", "wa_131047"}));

        // The subscription handshake answers the challenge only with the verify token.
        const QString hub = relay->baseUrl() + "/v1/webhook?hub.mode=subscribe&hub.challenge=4242&hub.verify_token=";
        // The null key leaves the access key header out, so the handshake rests on the verify
        // token alone.
        const Posted good = request("GET", hub + QString::fromUtf8(kTestVerifyToken), QByteArray());
        QCOMPARE(good.status, 200);
        QCOMPARE(good.body, QByteArray("4242"));
        QCOMPARE(request("GET", hub + "wrong", QByteArray()).status, 403);
    }

    void malformedRequestsAreRefusedWithACode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        // A body can break more than one rule, and then the expected code also fixes the order of
        // the checks: the one without client_ref has empty params as well, yet must give
        // bad_request and not bad_params. The short phone has 11 digits where the valid one has
        // 12.
        QTest::newRow("not json") << QByteArray("{to:") << "bad_json";
        QTest::newRow("no client_ref") << QByteArray(R"({"to":"966512345678","template":"order_ready","params":{}})") << "bad_request";
        QTest::newRow("short phone") << QByteArray(R"({"to":"96651234567","template":"order_ready","client_ref":"1","params":{"customer_name":"a","laundry_name":"b","location":"c","order_no":1}})") << "bad_phone";
        QTest::newRow("unknown template") << QByteArray(R"({"to":"966512345678","template":"promo","client_ref":"1","params":{}})") << "unknown_template";
        QTest::newRow("missing param") << QByteArray(R"({"to":"966512345678","template":"order_ready","client_ref":"1","params":{"customer_name":"a"}})") << "bad_params";
        QTest::newRow("invoice without pdf") << QByteArray(R"({"to":"966512345678","template":"order_invoice","client_ref":"1","params":{"customer_name":"a","laundry_name":"b","order_no":1,"total":"1","due":"1","subscription":"-"}})") << "bad_document";
    }

    void malformedRequestsAreRefusedWithACode()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        if (!relay)
            startRelay();
        const Posted p = request("POST", relay->baseUrl() + kMessagesPath, key.toUtf8(), body);
        QCOMPARE(p.status, 400);
        QCOMPARE(object(p.body).value("error").toString(), code);
        PgConnection db(database);
        // A refused request must leave no trace, neither a stored message nor a charge. The sum
        // over no rows is null, which coalesce turns into 0.
        QCOMPARE(db.exec("select count(*) from messages").integer(0, 0), 0);
        QCOMPARE(db.exec("select coalesce(sum(used), 0) from monthly_usage").integer(0, 0), 0);
    }

    void releaseDownloadAndAboutComeFromTheDatabase()
    {
        startRelay();
        // The release tool's outputs, from a stand-in built folder.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("built/lang"));
        // The file is closed when the lambda returns, so its bytes are on disk before the release
        // tool reads them.
        const auto put = [&](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        put("built/lumara-laundry.exe", QByteArray("MZ a stand-in program ") + QByteArray(70000, 'x'));
        put("built/lang/ar.txt", "عربي");
        put("notes.txt", "ملاحظة\n");
        QProcess tool;
        tool.start("python3", {QDir::cleanPath(QStringLiteral(LAUNDRY_FIXTURE_DIR "/../../tools/make_release.py")),
                               dir.filePath("built"), "--version", "1.5.0", "--min-supported", "1.0.0", "--notes-file",
                               dir.filePath("notes.txt"), "--out", dir.filePath("out")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        // The tool puts the version into both file names, so these paths must match the --version
        // given above.
        const QString manifest = dir.filePath("out/release-1.5.0.json");
        const QString zipPath = dir.filePath("out/lumara-laundry-1.5.0-windows.zip");
        QFile zip(zipPath);
        QVERIFY(zip.open(QIODevice::ReadOnly));
        // Kept in memory as the reference for the altered copy, the expected hash and the
        // downloaded bytes.
        const QByteArray archive = zip.readAll();

        // An archive that is not the manifest's is refused and nothing is published.
        QVERIFY(QDir(dir.path()).mkpath("other"));
        // The same file name with one byte added, so the refusal can only come from comparing the
        // contents with the manifest.
        put("other/lumara-laundry-1.5.0-windows.zip", archive + "!");
        QCOMPARE(relayAdmin(env, {"publish-release", manifest, dir.filePath("other/lumara-laundry-1.5.0-windows.zip")}).exitCode, 2);
        // The update check finds no release, which shows that the refused command left nothing
        // half published.
        QVERIFY(!RelayFixture::resultOf(app->state.updateService().fetch()).has_value());
        QCOMPARE(relayAdmin(env, {"publish-release", manifest, zipPath}).exitCode, 0);

        const auto release = RelayFixture::resultOf(app->state.updateService().fetch());
        QVERIFY(release.has_value());
        QCOMPARE(release->latest, QStringLiteral("1.5.0"));
        QCOMPARE(release->minSupported, QStringLiteral("1.0.0"));
        // The notes file ends with a line break, which must not become an empty second entry.
        QCOMPARE(release->notes, QStringList{"ملاحظة"});
        // Hashed again from the archive's bytes, so a wrong value in the manifest cannot agree
        // with itself.
        QCOMPARE(release->sha256(),
                 QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex()));
        const QString target = dir.filePath("downloaded.zip");
        // The size and hash come from the fetched release, as in a real update, and not from the
        // local file.
        auto done = app->state.updateService().download(target, release->sha256(), [](double) {}, release->size());
        QVERIFY(RelayFixture::finish(done));
        // Finishing alone does not prove success, since a cancelled future can finish too.
        QVERIFY(!done.isCanceled());
        QFile got(target);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), archive);

        QFile about(dir.filePath("about.json"));
        QVERIFY(about.open(QIODevice::WriteOnly));
        about.write(R"({"company":"لومارا","email":"help@example.com","hours":7})");
        // Closed before the admin command runs, since that is another process and would not see
        // bytes still in this one's buffer.
        about.close();
        QCOMPARE(relayAdmin(env, {"set-about", about.fileName()}).exitCode, 2); // "hours" is not text
        QVERIFY(about.open(QIODevice::WriteOnly | QIODevice::Truncate));
        about.write(R"({"company":"لومارا","email":"help@example.com"})");
        about.close();
        QCOMPARE(relayAdmin(env, {"set-about", about.fileName()}).exitCode, 0);
        // The value comes back through the cashier's own fetch, so this covers the admin command,
        // the database and the endpoint together.
        const auto fetched = RelayFixture::resultOf(app->state.legalService().fetch());
        QVERIFY(fetched.has_value());
        QCOMPARE(fetched->company, QStringLiteral("لومارا"));
        QCOMPARE(fetched->email, QStringLiteral("help@example.com"));
    }
};

// Runs with an application object that has no GUI, so no display is needed. The moc file is
// included below because the test class is declared in a source file.
QTEST_GUILESS_MAIN(TestRelayEndToEnd)
#include "test_relay_end_to_end.moc"
