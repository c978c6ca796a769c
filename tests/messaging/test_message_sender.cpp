// The outbox sender against a real HTTP server on the loopback interface: what
// goes over the wire, how each relay answer changes the rows, the status poll,
// how the flush ends when the relay is missing, refusing or silent, and how rows
// wait between attempts on the hand-moved clock.
#include "vocabulary/settings.h"
#include "messaging/message_sender.h"
#include "net/relay.h"
#include "support/relay_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

// The optional code is a column type in eachAnswerUpdatesTheRow_data, and QTest stores columns by
// metatype. The macro specialises a Qt template, so it has to stay outside the anonymous
// namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The code comes first here although it is the last member of FlushReport, because most
// expectations differ only in it: report() is a flush that did nothing, report(std::nullopt, 2) is
// two sent without a problem.
FlushReport report(std::optional<QString> code = std::nullopt, int sent = 0, int failed = 0)
{
    return FlushReport{sent, failed, std::move(code)};
}

// The fixture's clock counts milliseconds, so every wait below is a multiple of this.
constexpr qint64 kMinute = 60000;
constexpr qint64 kTick = 30000; // the application's background flush interval

// The outbox row ids the POSTs carried, in the order they came.
QList<qint64> postedRows(const QList<RecordedRequest> &posts)
{
    QList<qint64> ids;
    // client_ref travels as a JSON string, so it is read as text before it becomes a number. A
    // body without it would give 0 and show up as a mismatch in the comparison of the lists.
    for (const RecordedRequest &r : posts)
        ids << QJsonDocument::fromJson(r.body).object().value(QStringLiteral("client_ref")).toString().toLongLong();
    return ids;
}

} // namespace

// Each test scripts the relay's answers, queues rows through the engine or writes them directly,
// runs a flush and then compares three things: the report, the outbox rows and the requests the
// relay recorded. Time moves only when a test changes fx->app.now, so waits of hours run at once,
// while the relay's delays and the sender's limits use real milliseconds.
class TestMessageSender : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayFixture> fx;
    // Set by init() from the new fixture; the orders of all tests belong to this customer, so the
    // expected message bodies carry his name and phone.
    qint64 customer = 0;

    // Looked up through the fixture on each call, since init() replaces the fixture and a kept
    // reference would outlive its sender.
    MessageSender &sender() { return fx->app.state.messageSender(); }

    // The flush's report once it ends (a flush still running after the wait fails the test).
    FlushReport flushNow() { return RelayFixture::resultOf(sender().flush()); }

    // A ready order of the customer, which queues its "ready" message.
    qint64 readyOrder()
    {
        // The order is created and then scanned once; the scan is what makes it ready and queues
        // the message.
        const qint64 id = fx->app.thobeOrder(customer, 1);
        fx->app.engine().scanOrder(fx->app.scanToken(id));
        // The outbox row's id is returned, not the order's. A test that needs the order has to
        // read order_id back, as aCancelledOrdersRowIsNeverSent does.
        return fx->app.db().scalar("select id from message_outbox where order_id = ?", {id}).toLongLong();
    }

    // The row must exist, as the result is dereferenced without a check.
    Row outboxRow(qint64 id) { return *fx->app.db().first("select * from message_outbox where id = ?", {id}); }

    // The values come in the order of the select, so an expected list always reads status, error,
    // attempts, for example {"queued", "http_500", 1}.
    QVariantList rowState(qint64 id)
    {
        return fx->app.db().first("select status, error, attempts from message_outbox where id = ?", {id})->values();
    }

    // An address on this machine where nothing listens.
    QString closedAddress()
    {
        // Port 0 lets the system choose a free port. Closing the listener again leaves a number
        // that was just free, so a connection to it is refused quickly instead of running into a
        // time limit.
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost, 0))
            return QString();
        const quint16 port = closed.serverPort();
        closed.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    // One flush per background tick from the fixture's clock until `end`.
    void tickUntil(qint64 end)
    {
        // Both ends are included: an hour makes 121 flushes, and the clock stops one tick past the
        // end. A following call therefore starts at a new tick and does not repeat the last one.
        for (; fx->app.now <= end; fx->app.now += kTick)
            flushNow();
    }

    // A row written directly, as an earlier flush would have left it.
    qint64 addRow(const QString &status, const QVariant &serverId, qint64 createdAt)
    {
        // No order_id, error or attempts is given, so the row belongs to no order and the other
        // columns keep their defaults. The phone and the empty params are only filler, because the
        // tests use these rows for the status poll and not for sending.
        fx->app.db().run("insert into message_outbox (template, to_phone, params, status, server_id, created_at) "
                         "values ('order_ready', '966500000001', '{}', ?, ?, ?)",
                         {status, serverId, createdAt});
        return fx->app.db().lastInsertId();
    }

private Q_SLOTS:
    void init()
    {
        // QTest calls init() before every test function and again before every data row, so rows,
        // settings, scripted answers and the clock never carry over from one case to the next.
        fx = std::make_unique<RelayFixture>();
        // When this fails, QTest skips the test function, so no case runs against a server that is
        // not there.
        QVERIFY(fx->listening);
        // The laundry and customer names are not ASCII on purpose:
        // sendsQueuedRowsWithTheirHeadersAndBody compares the posted bytes and so checks their
        // UTF-8 form too.
        fx->app.engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة النور"));
        customer = fx->app.addCustomer(QStringLiteral("محمد"), QStringLiteral("501234567"));
    }

    void cleanup() { fx.reset(); }

    void relayUrlFromTheSetting_data()
    {
        QTest::addColumn<QVariant>("stored"); // null: no row
        QTest::addColumn<QString>("base");
        QTest::newRow("no row") << QVariant() << kDefaultRelayUrl;
        // In Qt 6 a QVariant that holds a null QString is not null itself, so this case does store
        // an empty value and differs from the case without a row.
        QTest::newRow("empty") << QVariant(QString()) << kDefaultRelayUrl;
        QTest::newRow("spaces") << QVariant(QStringLiteral("   ")) << kDefaultRelayUrl;
        // The spaces have to go before the slashes, which are at the end only once the text is
        // trimmed. The path /api stays; just the slashes after it are dropped.
        QTest::newRow("trailing slashes and spaces")
            << QVariant(QStringLiteral("  https://relay.example.sa/api///  ")) << QStringLiteral("https://relay.example.sa/api");
    }

    void relayUrlFromTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, base);
        // The row is removed first, so that the null case really tests a missing setting and not
        // an address stored earlier.
        fx->app.db().run("delete from settings where key = 'relay_url'");
        if (!stored.isNull())
            fx->app.engine().setSetting(SettingKey::relayUrl, stored.toString());
        QCOMPARE(sender().relayUrl(), base);
    }

    // Two conditions must hold together: a key that is not blank, and an address that is https or
    // else plain http to this machine. An empty address stands for the default one, so there the
    // key alone decides.
    void configuredNeedsASafeAddressAndAKey_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("configured");
        QTest::newRow("default address, no key") << "" << "" << false;
        QTest::newRow("default address, blank key") << "" << "   " << false;
        QTest::newRow("default address with key") << "" << "k1" << true;
        QTest::newRow("https") << "https://relay.example.sa" << "k1" << true;
        QTest::newRow("plain http to another host") << "http://relay.example.sa" << "k1" << false;
        QTest::newRow("plain http to 127.0.0.1") << "http://127.0.0.1:8080" << "k1" << true;
        QTest::newRow("plain http to localhost") << "http://localhost:8080" << "k1" << true;
        // The host of an IPv6 address stands in brackets in a URL, so the loopback check has to
        // recognise ::1 without being confused by its colons.
        QTest::newRow("plain http to ::1") << "http://[::1]:8080" << "k1" << true;
        // The name merely begins with 127.0.0.1. A check by prefix would accept it and let the
        // access key leave the machine unencrypted; the whole host has to match.
        QTest::newRow("loopback look-alike host") << "http://127.0.0.1.example.sa" << "k1" << false;
        QTest::newRow("other scheme") << "ftp://relay.example.sa" << "k1" << false;
        QTest::newRow("no scheme") << "relay.example.sa" << "k1" << false;
    }

    void configuredNeedsASafeAddressAndAKey()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QFETCH(bool, configured);
        fx->app.engine().setSetting(SettingKey::relayUrl, url);
        fx->app.engine().setSetting(SettingKey::relayAccessKey, key);
        QCOMPARE(sender().configured(), configured);
    }

    void notConfiguredSendsNothing_data()
    {
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QString>("scheme");
        // The value "http" is not compared anywhere; it just leaves the fixture's own loopback
        // address in place, so the missing key is the single reason for the refusal.
        QTest::newRow("no access key") << false << "http";
        // The fake server speaks plain http on a name that is not loopback-only.
        QTest::newRow("plain http elsewhere") << true << "http-elsewhere";
    }

    void notConfiguredSendsNothing()
    {
        QFETCH(bool, withKey);
        QFETCH(QString, scheme);
        // A row must be waiting, or a count of zero requests would prove nothing.
        const qint64 row = readyOrder();
        if (!withKey)
            fx->app.engine().setSetting(SettingKey::relayAccessKey, QString());
        if (scheme == QLatin1String("http-elsewhere"))
            fx->app.engine().setSetting(SettingKey::relayUrl,
                                        QStringLiteral("http://relay.example.sa:%1").arg(fx->relay.port()));
        // The future is kept instead of calling flushNow(), which would wait and hide whether the
        // flush had ended at once.
        QFuture<FlushReport> f = sender().flush();
        QVERIFY(f.isFinished()); // at once, no network
        QCOMPARE(f.result(), report(QStringLiteral("not_configured")));
        // The event loop runs for a moment, so a request started by mistake would have time to
        // reach the server before the count.
        QTest::qWait(50);
        QCOMPARE(fx->requestCount(), 0);
        QCOMPARE(outboxRow(row).text(u"status"), QStringLiteral("queued"));
    }

    void sendsQueuedRowsWithTheirHeadersAndBody()
    {
        fx->app.engine().setSetting(SettingKey::appVersion, QStringLiteral("1.4.2"));
        // The device id is settled before the flush, so the header can be compared with a known
        // value.
        const QString device = ensureDeviceId(fx->app.engine());
        const qint64 ready = readyOrder();
        // This order is not scanned, so it has no "ready" message; its one row is the invoice
        // queued next. That gives one message of each kind, in a known order.
        const qint64 order = fx->app.thobeOrder(customer, 2);
        QVERIFY(fx->app.engine().queueInvoiceMessage(order, QByteArray("%PDF-1.4 test"), "8 ر.س", "-", "8 ر.س"));
        const qint64 invoice =
            fx->app.db().scalar("select id from message_outbox where template = 'order_invoice'").toLongLong();

        // Answers on a route are used in the order they were added, so the ready message gets m-1
        // and the invoice m/2. The slash in the second id is there to test the encoding in the
        // poll's address.
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"m-1","status":"sent"})");
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"m/2","status":"delivered"})");
        fx->relay.enqueue("/v1/status", 200, R"({"list":[]})");
        QCOMPARE(flushNow(), report(std::nullopt, 2));

        const auto posts = fx->relay.requestsTo("/v1/messages");
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[0].method, QByteArray("POST"));
        QCOMPARE(posts[0].target, QByteArray("/v1/messages"));
        // The bytes are compared, not the parsed JSON, so the order of the keys counts as well. A
        // new or moved field in the sender needs a change here.
        QCOMPARE(posts[0].body,
                 QStringLiteral(R"({"to":"966501234567","template":"order_ready","client_ref":"%1","params":)"
                                R"({"customer_name":"محمد","laundry_name":"مغسلة النور","location":"","order_no":1}})")
                     .arg(ready)
                     .toUtf8());
        // The document's base64 text is the 13 bytes "%PDF-1.4 test" that were queued above, and
        // the file name takes its 2 from the order number.
        QCOMPARE(posts[1].body,
                 QStringLiteral(R"({"to":"966501234567","template":"order_invoice","client_ref":"%1","params":)"
                                R"({"customer_name":"محمد","laundry_name":"مغسلة النور","order_no":2,"total":"8 ر.س",)"
                                R"("due":"8 ر.س","subscription":"-"},"document":{"filename":"invoice-2.pdf",)"
                                R"("base64":"JVBERi0xLjQgdGVzdA=="}})")
                     .arg(invoice)
                     .toUtf8());
        for (const RecordedRequest &r : posts) {
            QCOMPARE(r.header("content-type"), QByteArray("application/json; charset=utf-8"));
            QCOMPARE(r.header(kAccessKeyHeader), QByteArray("shop-key-1"));
            QCOMPARE(r.header(kDeviceIdHeader), device.toUtf8());
            QCOMPARE(r.header("x-app-version"), QByteArray("1.4.2"));
            QCOMPARE(r.header("x-app-platform"), QByteArray("windows"));
            QCOMPARE(r.header("x-tax-ready"), QByteArray("0"));
        }

        // The values follow the columns string below: status, server_id, error, attempts, sent_at,
        // attachment. An accepted message counts as one attempt and gets the flush's time.
        const QVariantList expectReady = {"sent", "m-1", QVariant(), 1, fx->app.now, QVariant()};
        // The relay's own word "delivered" is kept rather than turned into "sent". The attachment
        // is null although a PDF was posted: the file is dropped from the row once the relay has
        // taken it.
        const QVariantList expectInvoice = {"delivered", "m/2", QVariant(), 1, fx->app.now, QVariant()};
        const QString columns = "select status, server_id, error, attempts, sent_at, attachment from message_outbox where id = ?";
        QCOMPARE(fx->app.db().first(columns, {ready})->values(), expectReady);
        QCOMPARE(fx->app.db().first(columns, {invoice})->values(), expectInvoice);

        // Both were polled at once, ids encoded; a later flush sends no row again.
        QCOMPARE(fx->requestCount("/v1/status"), 1);
        QCOMPARE(fx->relay.requestsTo("/v1/status")[0].target, QByteArray("/v1/status?ids=m-1,m%2F2"));
        // The second flush has nothing to send, but neither row is "read" yet, so both are asked
        // about again. That is why two polls are counted below while the POSTs stay at two.
        QCOMPARE(flushNow(), report());
        QCOMPARE(fx->requestCount("/v1/messages"), 2);
        const auto polls = fx->relay.requestsTo("/v1/status");
        QCOMPARE(polls.size(), 2);
        QCOMPARE(polls[1].method, QByteArray("GET"));
        QVERIFY(polls[1].body.isEmpty());
        QCOMPARE(polls[1].header(kAccessKeyHeader), QByteArray("shop-key-1"));
    }

    void taxReadyHeaderFollowsTheTaxConfiguration()
    {
        readyOrder();
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"a"})");
        flushNow();
        // The POST comes before the status poll within a flush, so the first recorded request is
        // the message.
        QCOMPARE(fx->relay.requests.constFirst().header("x-tax-ready"), QByteArray("0"));
        fx->app.engine().setSetting("tax_plan", "vat");
        fx->app.engine().setSetting("tax_vat_number", "310122393500003");
        fx->app.engine().setSetting("tax_legal_name", QStringLiteral("مؤسسة لومارا"));
        for (const auto &[part, value] : QList<QPair<QString, QString>>{
                 {"building", "1234"}, {"street", "x"}, {"district", "y"}, {"city", "z"}, {"postal", "12345"}})
            fx->app.engine().setSetting("tax_addr_" + part, value);
        // Makes sure the settings above are enough to switch tax on; otherwise a wrong header
        // below could come from an incomplete setup.
        QVERIFY(fx->app.engine().tax().active());
        // A sent row is not posted again, so a second order is needed to see the header after the
        // change. The one scripted answer on the route serves this POST too.
        readyOrder();
        flushNow();
        QCOMPARE(fx->relay.requestsTo("/v1/messages").constLast().header("x-tax-ready"), QByteArray("1"));
    }

    // The cases fall into four groups: a 200 settles the row, 403 and 429 leave it queued at no
    // cost, 400 fails it at once, and 500, 502 and 302 keep it queued with one attempt spent. The
    // row's error holds the relay's own code if it gave one, while the report may hold a broader
    // one.
    void eachAnswerUpdatesTheRow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("rowStatus");
        QTest::addColumn<QVariant>("error");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QVariant>("serverId");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("failed");
        QTest::addColumn<std::optional<QString>>("code");
        const QVariant null;
        const std::optional<QString> none;
        QTest::newRow("200 sent") << 200 << QByteArray(R"({"id":"a1","status":"sent"})") << "sent" << null << 1
                                  << QVariant("a1") << 1 << 0 << none;
        QTest::newRow("200 read") << 200 << QByteArray(R"({"id":"a1","status":"read"})") << "read" << null << 1
                                  << QVariant("a1") << 1 << 0 << none;
        // A numeric id is stored as text, "77", as the poll later joins ids into an address.
        QTest::newRow("200 without status, numeric id") << 200 << QByteArray(R"({"id":77})") << "sent" << null << 1
                                                        << QVariant("77") << 1 << 0 << none;
        // A 200 means the relay took the message, even if its body cannot be read. Queuing the row
        // again would risk sending the customer the same message twice.
        QTest::newRow("200 not json") << 200 << QByteArray("OK") << "sent" << null << 1 << null << 1 << 0 << none;
        QTest::newRow("200 unknown status") << 200 << QByteArray(R"({"id":"a1","status":"queued"})") << "sent" << null
                                            << 1 << QVariant("a1") << 1 << 0 << none;
        // The relay worked and only this message failed, so failed is 1 but the report carries no
        // code.
        QTest::newRow("200 failed") << 200 << QByteArray(R"({"status":"failed","error":"not_on_whatsapp"})") << "failed"
                                    << QVariant("not_on_whatsapp") << 1 << null << 0 << 1 << none;
        QTest::newRow("200 failed, no code") << 200 << QByteArray(R"({"status":"failed"})") << "failed"
                                             << QVariant("failed") << 1 << null << 0 << 1 << none;
        // The refusal concerns the shop's access and not this message, so attempts stays 0.
        // Otherwise a used-up quota would slowly push waiting rows towards their final failure.
        QTest::newRow("403 with code") << 403 << QByteArray(R"({"error":"quota_exceeded"})") << "queued"
                                       << QVariant("quota_exceeded") << 0 << null << 0 << 0
                                       << std::optional<QString>("quota_exceeded");
        QTest::newRow("403 without code") << 403 << QByteArray() << "queued" << QVariant("access_refused") << 0 << null
                                          << 0 << 0 << std::optional<QString>("access_refused");
        QTest::newRow("429") << 429 << QByteArray(R"({"error":"rate_limited"})") << "queued" << QVariant("rate_limited")
                             << 0 << null << 0 << 0 << std::optional<QString>("rate_limited");
        // The same request would be refused again, so the row fails after one attempt without
        // waiting for eight. The row keeps bad_phone, the report says server_error.
        QTest::newRow("400 fails at once") << 400 << QByteArray(R"({"error":"bad_phone"})") << "failed"
                                           << QVariant("bad_phone") << 1 << null << 0 << 1
                                           << std::optional<QString>("server_error");
        QTest::newRow("400 without code") << 400 << QByteArray("nope") << "failed" << QVariant("http_400") << 1 << null
                                          << 0 << 1 << std::optional<QString>("server_error");
        QTest::newRow("500 retries") << 500 << QByteArray() << "queued" << QVariant("http_500") << 1 << null << 0 << 0
                                     << std::optional<QString>("server_error");
        QTest::newRow("502 with code") << 502 << QByteArray(R"({"error":"upstream_down"})") << "queued"
                                       << QVariant("upstream_down") << 1 << null << 0 << 0
                                       << std::optional<QString>("server_error");
        // A 302 is treated like a server error: the row waits for another attempt with http_302 as
        // its error.
        QTest::newRow("redirect is not followed") << 302 << QByteArray() << "queued" << QVariant("http_302") << 1 << null
                                                  << 0 << 0 << std::optional<QString>("server_error");
    }

    void eachAnswerUpdatesTheRow()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, rowStatus);
        QFETCH(QVariant, error);
        QFETCH(int, attempts);
        QFETCH(QVariant, serverId);
        QFETCH(int, sent);
        QFETCH(int, failed);
        QFETCH(std::optional<QString>, code);
        const qint64 row = readyOrder();
        fx->relay.enqueue("/v1/messages", status, body);
        // A row accepted by this flush is polled within the same flush, so the status route needs
        // an answer too. The empty list leaves the row as the POST set it.
        fx->relay.enqueue("/v1/status", 200, R"({"list":[]})");
        QCOMPARE(flushNow(), report(code, sent, failed));
        const Row r = outboxRow(row);
        QCOMPARE(r.text(u"status"), rowStatus);
        QCOMPARE(r.value(u"error"), error);
        QCOMPARE(r.integer(u"attempts"), attempts);
        QCOMPARE(r.value(u"server_id"), serverId);
        // Just an accepted message gets a time; rows that failed or stay queued keep null.
        QCOMPARE(r.value(u"sent_at"), sent ? QVariant(fx->app.now) : QVariant());
        // Only a sent or delivered row with a server id is asked about (a 200
        // without JSON leaves none, so that row is never polled).
        const bool polled = (rowStatus == "sent" || rowStatus == "delivered") && !serverId.isNull();
        // A "read" row is not asked about although it has an id, since nothing further can be
        // learned about it.
        QCOMPARE(fx->requestCount("/v1/status"), polled ? 1 : 0);
    }

    void theEighthFailedAttemptFailsTheRow()
    {
        // The eight attempts are spread over 2 + 4 + 8 + 16 + 32 + 64 + 128 = 254 minutes, the
        // first of them at minute 0.
        const qint64 row = readyOrder();
        fx->relay.enqueue("/v1/messages", 500, QByteArray());
        QCOMPARE(flushNow(), report(QStringLiteral("server_error")));
        // The wait after each refused attempt doubles from two minutes.
        const qint64 waits[] = {2, 4, 8, 16, 32, 64, 128};
        // At the top of each round the row has had exactly `attempt` tries, and the round ends
        // with the next one. So round 7 makes the eighth POST.
        for (int attempt = 1; attempt <= 7; ++attempt) {
            QCOMPARE(rowState(row), QVariantList({"queued", "http_500", attempt}));
            // Stops one millisecond before the row is due; after the third attempt, for example,
            // that is 8 * 60000 - 1 = 479999 ms. The single step further down then shows that the
            // row goes out at the exact end of its wait.
            fx->app.now += waits[attempt - 1] * kMinute - 1;
            QCOMPARE(flushNow(), report()); // still waiting: left alone
            QCOMPARE(fx->requestCount("/v1/messages"), attempt);
            fx->app.now += 1;
            // Just the last round reports a failure. The seven refusals before it leave the row
            // queued and are reported by the code alone.
            QCOMPARE(flushNow(), report(QStringLiteral("server_error"), 0, attempt == 7 ? 1 : 0));
        }
        QCOMPARE(rowState(row), QVariantList({"failed", "http_500", 8}));
        // A full day is longer than any wait in the table, so a row that was still queued would
        // certainly be sent here.
        fx->app.now += AppFixture::kDay;
        QCOMPARE(flushNow(), report()); // nothing left to send
        QCOMPARE(fx->requestCount("/v1/messages"), 8);
    }

    void anHourOfRelayOutageFailsNoMessage()
    {
        // Three rows show that each one keeps its own wait and that a 503 for one does not hold up
        // the others.
        const QList<qint64> rows = {readyOrder(), readyOrder(), readyOrder()};
        fx->relay.enqueue("/v1/messages", 503, QByteArray()); // repeats until replaced
        const qint64 start = fx->app.now;
        tickUntil(start + 60 * kMinute);
        // Each row was tried at 0, 2, 6, 14 and 30 minutes, not on every tick.
        for (qint64 row : rows)
            QCOMPARE(rowState(row), QVariantList({"queued", "http_503", 5}));
        QCOMPARE(fx->requestCount("/v1/messages"), 3 * 5);

        // The relay is back: every row goes out, and only once.
        const qsizetype before = fx->requestCount("/v1/messages");
        // The repeating 503 has to be removed before the good answer is added, or the relay would
        // not be back.
        fx->relay.clearRoutes();
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"back"})");
        // The fifth attempt at minute 30 set a wait of 32 minutes, so the rows are next due at
        // minute 62, well within this second hour.
        tickUntil(start + 120 * kMinute);
        const QList<qint64> posted = postedRows(fx->relay.requestsTo("/v1/messages").mid(before));
        QCOMPARE(posted.size(), rows.size());
        for (qint64 row : rows) {
            QCOMPARE(posted.count(row), 1);
            QCOMPARE(outboxRow(row).text(u"status"), QStringLiteral("sent"));
        }
    }

    void anUnansweredRowStepsAside_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("held"); // the row reached the relay, so it waits
        QTest::newRow("no answer") << "hang" << true;
        QTest::newRow("nothing listening") << "refused" << false;
    }

    void anUnansweredRowStepsAside()
    {
        QFETCH(QString, how);
        QFETCH(bool, held);
        const qint64 first = readyOrder();
        const qint64 second = readyOrder();
        const qint64 third = readyOrder();
        // The limits are cut short so that a relay that never answers ends the flush in a fraction
        // of a second of real time.
        sender().setTimeLimits(TimeLimits{2000, 3000, 300});
        // Both kinds end the flush as "offline", but they differ in what the relay may have: a
        // refused connection carried no message, while a hanging POST may have been taken.
        if (how == QLatin1String("refused"))
            fx->app.engine().setSetting(SettingKey::relayUrl, closedAddress());
        else
            fx->relay.enqueue("/v1/messages", ScriptedResponse{200, R"({"id":"never"})", 0, true});
        // Serves the POSTs after the silent one, or all of them when the first flush reached
        // nothing.
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"ok"})");

        QCOMPARE(flushNow(), report(QStringLiteral("offline")));
        // No attempt is spent: the message may have gone out.
        QCOMPARE(rowState(first), QVariantList({"queued", QVariant(), 0}));

        // Matters for the closed address; after a hanging answer the setting is the same as
        // before.
        fx->app.engine().setSetting(SettingKey::relayUrl, fx->relay.baseUrl());
        // One tick is 30 seconds, less than the two minutes a held row waits, so the held row must
        // be passed over here while the other two go out.
        fx->app.now += kTick;
        QCOMPARE(flushNow(), report(std::nullopt, held ? 2 : 3));
        // A held row was posted once, in the first flush; otherwise nothing reached the relay then.
        QCOMPARE(postedRows(fx->relay.requestsTo("/v1/messages")), QList<qint64>({first, second, third}));
        QCOMPARE(outboxRow(first).text(u"status"), held ? QStringLiteral("queued") : QStringLiteral("sent"));
        QCOMPARE(outboxRow(third).text(u"status"), QStringLiteral("sent"));

        // Its wait over, the held row goes out too.
        fx->app.now += 2 * kMinute;
        flushNow();
        QCOMPARE(outboxRow(first).text(u"status"), QStringLiteral("sent"));
        // The held row is posted twice under the same client_ref, as it is still the same row. The
        // other was already sent in the second flush.
        QCOMPARE(postedRows(fx->relay.requestsTo("/v1/messages")).count(first), held ? 2 : 1);
    }

    void anAnswerAfterTheOrderWasCancelledKeepsItFailed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariant>("serverId"); // a relay that took the message still names it
        QTest::newRow("500") << 500 << QByteArray() << QVariant();
        QTest::newRow("403") << 403 << QByteArray(R"({"error":"quota_exceeded"})") << QVariant();
        QTest::newRow("200 sent") << 200 << QByteArray(R"({"id":"m-9","status":"sent"})") << QVariant("m-9");
        QTest::newRow("200 failed") << 200 << QByteArray(R"({"status":"failed","error":"blocked"})") << QVariant();
    }

    void anAnswerAfterTheOrderWasCancelledKeepsItFailed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QVariant, serverId);
        const qint64 order = fx->app.thobeOrder(customer, 1);
        fx->app.engine().scanOrder(fx->app.scanToken(order));
        const qint64 row =
            fx->app.db().scalar("select id from message_outbox where order_id = ?", {order}).toLongLong();
        // The clerk cancels the order while the relay holds the POST.
        fx->relay.enqueue("/v1/messages", ScriptedResponse{status, body, 200});
        // The cancellation runs when the request arrives, before its answer leaves. The connection
        // fires once, so later requests do not cancel the order again.
        connect(
            &fx->relay, &FakeRelay::requestReceived, this, [&] { fx->app.engine().cancelOrder(order); },
            Qt::SingleShotConnection);
        // The row failed because of the cancellation, so the flush does not count it as a failure
        // of its own, not even when the relay answers "failed".
        QCOMPARE(flushNow().failed, 0);
        // The late answer may add the server id, but status, error and attempts stay as the
        // cancellation left them.
        QCOMPARE(fx->app.db()
                     .first("select status, error, attempts, server_id from message_outbox where id = ?", {row})
                     ->values(),
                 QVariantList({"failed", "order_cancelled", 0, serverId}));

        // A working relay and a clock moved on by a day remove every other reason not to send, so
        // the single POST shows that the failed state itself keeps the row back.
        fx->relay.clearRoutes();
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"again"})");
        fx->app.now += AppFixture::kDay;
        flushNow();
        QCOMPARE(fx->requestCount("/v1/messages"), 1);
    }

    // An invoice whose row went out to the relay is not queued again under a new
    // reference: not while the relay holds the POST, nor after it never answered;
    // once the relay answered without taking it, or before any send, it is replaced.
    void anInvoiceWithTheRelayIsNotQueuedAgain_data()
    {
        QTest::addColumn<QString>("how");      // what the relay does with the first POST
        QTest::addColumn<bool>("replaceable"); // a second send during or after it replaces the row
        QTest::newRow("answer held") << "held" << false;
        QTest::newRow("never answered") << "hang" << false;
        QTest::newRow("refused with 500") << "500" << true;
    }

    void anInvoiceWithTheRelayIsNotQueuedAgain()
    {
        QFETCH(QString, how);
        QFETCH(bool, replaceable);
        const qint64 order = fx->app.thobeOrder(customer, 1);
        Engine &engine = fx->app.engine();
        QVERIFY(engine.queueInvoiceMessage(order, "%PDF-1", "4 ر.س", "-", "4 ر.س"));
        const qint64 first = fx->app.db().scalar("select id from message_outbox where order_id = ?", {order}).toLongLong();
        // Before any send the row is simply replaced.
        QVERIFY(engine.queueInvoiceMessage(order, "%PDF-1", "4 ر.س", "-", "4 ر.س"));
        const qint64 row = fx->app.db().scalar("select id from message_outbox where order_id = ?", {order}).toLongLong();
        // A different id means that the row was replaced and not updated. As client_ref is the
        // row's id, the replacement goes out under a new reference, which is harmless only while
        // the relay has not seen the old one.
        QVERIFY(row != first);

        // The limit of 600 ms leaves room for the "held" answer, which comes after 300 ms, and
        // still ends the "hang" case soon.
        sender().setTimeLimits(TimeLimits{2000, 3000, 600});
        if (how == QLatin1String("held"))
            fx->relay.enqueue("/v1/messages", ScriptedResponse{200, R"({"id":"m-1","status":"sent"})", 300});
        else if (how == QLatin1String("hang"))
            fx->relay.enqueue("/v1/messages", ScriptedResponse{200, R"({"id":"never"})", 0, true});
        else
            fx->relay.enqueue("/v1/messages", 500, QByteArray());
        // Waits behind the first answer for the one case that posts again, the row that was never
        // answered.
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"m-2","status":"sent"})");

        // The clerk taps "send" again while the relay holds the first POST.
        std::optional<QString> whileSending;
        connect(
            &fx->relay, &FakeRelay::requestReceived, this,
            [&] {
                // The handler runs inside Qt's event processing, and an exception must not travel
                // through that. It is caught here and checked after the flush.
                try {
                    engine.queueInvoiceMessage(order, "%PDF-2", "4 ر.س", "-", "4 ر.س");
                    whileSending = QString();
                } catch (const DomainError &e) {
                    whileSending = e.code();
                }
            },
            Qt::SingleShotConnection);
        flushNow();
        QCOMPARE(whileSending, std::optional<QString>(QStringLiteral("already_sending")));
        // The refused second tap left no extra row, so the invoice still has one reference.
        QCOMPARE(fx->app.db().scalar("select count(*) from message_outbox where order_id = ?", {order}).toLongLong(), 1);

        // After the flush: refused while the relay may hold it, replaced once it said no.
        const auto again = [&]() -> QString {
            try {
                return engine.queueInvoiceMessage(order, "%PDF-3", "4 ر.س", "-", "4 ر.س") ? QStringLiteral("queued")
                                                                                          : QStringLiteral("none");
            } catch (const DomainError &e) {
                return e.code();
            }
        };
        if (how == QLatin1String("held")) {
            // The delayed answer came within the limit and the row is "sent", so the refusal now
            // says already_sent instead of already_sending.
            QCOMPARE(again(), QStringLiteral("already_sent"));
        } else if (!replaceable) {
            QCOMPARE(again(), QStringLiteral("already_sending"));
            // Its wait over, the same row (the same reference) goes out again.
            fx->app.now += 2 * kMinute;
            flushNow();
            // The same id twice shows that the repeat used the old reference and not a new one.
            QCOMPARE(postedRows(fx->relay.requestsTo("/v1/messages")), QList<qint64>({row, row}));
            QCOMPARE(outboxRow(row).text(u"status"), QStringLiteral("sent"));
        } else {
            QCOMPARE(again(), QStringLiteral("queued"));
            // A 500 is a clear no: the relay answered without taking the message, so a new row
            // under a new reference cannot make a duplicate.
            QVERIFY(fx->app.db().scalar("select id from message_outbox where order_id = ?", {order}).toLongLong() != row);
        }
        if (how != QLatin1String("hang"))
            QCOMPARE(postedRows(fx->relay.requestsTo("/v1/messages")), QList<qint64>({row}));
    }

    // A queued row of a cancelled order (retried by hand before the fix, or left by
    // an older version) never reaches the relay: it fails as cancelling fails it.
    void aCancelledOrdersRowIsNeverSent()
    {
        const qint64 cancelledRow = readyOrder();
        const qint64 order = fx->app.db().scalar("select order_id from message_outbox where id = ?", {cancelledRow}).toLongLong();
        fx->app.engine().cancelOrder(order);
        // Written straight to the table, because cancelling has already failed the row and the
        // test needs it queued again with its order still cancelled.
        fx->app.db().run("update message_outbox set status = 'queued', error = null where id = ?", {cancelledRow});
        // A second, valid row shows that the flush skips the cancelled one and goes on, rather
        // than stopping there.
        const qint64 other = readyOrder();
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"ok"})");
        flushNow();
        QCOMPARE(postedRows(fx->relay.requestsTo("/v1/messages")), QList<qint64>({other}));
        // The row is failed without a request, so no attempt is counted.
        QCOMPARE(rowState(cancelledRow), QVariantList({"failed", "order_cancelled", 0}));
    }

    void aRefusalStopsSendingButStillPolls_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("403") << 403 << "quota_exceeded";
        QTest::newRow("429") << 429 << "rate_limited";
    }

    void aRefusalStopsSendingButStillPolls()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        const qint64 first = readyOrder();
        const qint64 second = readyOrder();
        // Without this earlier row there would be nothing to ask about, as neither queued message
        // gets a server id in this flush.
        addRow("sent", "earlier-1", fx->app.now);
        fx->relay.enqueue("/v1/messages", status, QStringLiteral(R"({"error":"%1"})").arg(code).toUtf8());
        fx->relay.enqueue("/v1/status", 200, R"({"list":[]})");
        QCOMPARE(flushNow(), report(code));
        QCOMPARE(fx->requestCount("/v1/messages"), 1);
        QCOMPARE(fx->requestCount("/v1/status"), 1);
        // Just the row that met the refusal carries its code. The second was never posted, since
        // the same refusal would have met it, and so its error stays null.
        QCOMPARE(
            fx->app.db().first("select status, error, attempts from message_outbox where id = ?", {first})->values(),
            QVariantList({"queued", code, 0}));
        QCOMPARE(
            fx->app.db().first("select status, error, attempts from message_outbox where id = ?", {second})->values(),
            QVariantList({"queued", QVariant(), 0}));
    }

    void otherRefusalsGoOnWithTheNextRow()
    {
        const qint64 first = readyOrder();
        const qint64 second = readyOrder();
        fx->relay.enqueue("/v1/messages", 503, QByteArray());
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"ok-2"})");
        // A report can hold both a problem and successes: the code stems from the first row, the 1
        // from the second.
        QCOMPARE(flushNow(), report(QStringLiteral("server_error"), 1, 0));
        QCOMPARE(outboxRow(first).text(u"status"), QStringLiteral("queued"));
        QCOMPARE(outboxRow(second).text(u"status"), QStringLiteral("sent"));
    }

    void statusPollUpdatesRecentRows()
    {
        const qint64 now = fx->app.now, day = AppFixture::kDay;
        // The rows are one, two and four days old; the first two are asked about and the last is
        // not, so the age limit lies between two and four days.
        const qint64 recent = addRow("sent", "s-1", now - day);
        const qint64 delivered = addRow("delivered", "s/2", now - 2 * day);
        const qint64 tooOld = addRow("sent", "s-3", now - 4 * day);
        const qint64 noServerId = addRow("sent", QVariant(), now);
        const qint64 alreadyRead = addRow("read", "s-5", now);
        // Two rows share one server id. It is asked for once, and the answer goes to the later row
        // alone.
        const qint64 dupEarlier = addRow("sent", "dup", now);
        const qint64 dupLater = addRow("sent", "dup", now);
        const qint64 unchanged = addRow("delivered", "s-8", now);
        // The answer also names ids that were not asked for (s-3, s-5, other), a status that is
        // not known and an entry that is no object. None of these may change a row or stop the
        // rest of the list from being read.
        fx->relay.enqueue("/v1/status", 200,
                          R"({"list":[{"id":"s-1","status":"read"},{"id":"s/2","status":"failed","error":"blocked"},)"
                          R"({"id":"s-3","status":"read"},{"id":"s-5","status":"failed"},{"id":"dup","status":"read"},)"
                          R"({"id":"s-8","status":"delivered"},{"id":"other","status":"read"},)"
                          R"({"id":"s-8","status":"nonsense"},"junk"]})");
        // A failure learned from the poll counts in the report like one from sending; here it is
        // the row with s/2.
        QCOMPARE(flushNow(), report(std::nullopt, 0, 1));

        const auto polls = fx->relay.requestsTo("/v1/status");
        QCOMPARE(polls.size(), 1);
        // The ids are sorted by their raw text and encoded afterwards: "-" sorts before "/", so
        // s/2 comes last. Sorted after encoding, s%2F2 would stand before s-1.
        QCOMPARE(polls[0].target, QByteArray("/v1/status?ids=dup,s-1,s-8,s%2F2"));
        auto state = [&](qint64 id) {
            return fx->app.db().first("select status, error from message_outbox where id = ?", {id})->values();
        };
        QCOMPARE(state(recent), QVariantList({"read", QVariant()}));
        QCOMPARE(state(delivered), QVariantList({"failed", "blocked"}));
        QCOMPARE(state(tooOld), QVariantList({"sent", QVariant()}));
        QCOMPARE(state(noServerId), QVariantList({"sent", QVariant()}));
        // The relay's list says "failed" for this id, but a read row is not polled and cannot fall
        // back to an earlier or worse state.
        QCOMPARE(state(alreadyRead), QVariantList({"read", QVariant()}));
        QCOMPARE(state(dupEarlier), QVariantList({"sent", QVariant()}));
        QCOMPARE(state(dupLater), QVariantList({"read", QVariant()}));
        QCOMPARE(state(unchanged), QVariantList({"delivered", QVariant()}));
    }

    void aFailedPollAnswerIsIgnored()
    {
        const qint64 row = addRow("sent", "s-1", fx->app.now);
        // The body would be a valid list that marks the row as read, so the row staying "sent"
        // shows that the 500 alone is enough to discard it. The report has no code either, as a
        // refused poll is not a sending problem.
        fx->relay.enqueue("/v1/status", 500, R"({"list":[{"id":"s-1","status":"read"}]})");
        QCOMPARE(flushNow(), report());
        QCOMPARE(outboxRow(row).text(u"status"), QStringLiteral("sent"));
    }

    void manyServerIdsArePolledInBatches()
    {
        for (int i = 0; i < 150; ++i)
            addRow("sent", QStringLiteral("id-%1").arg(i, 3, 10, QLatin1Char('0')), fx->app.now);
        fx->relay.enqueue("/v1/status", 200, R"({"list":[]})");
        QCOMPARE(flushNow(), report());
        const auto polls = fx->relay.requestsTo("/v1/status");
        QCOMPARE(polls.size(), 2);
        // The first piece still includes the path and "ids=", but the number of pieces is the
        // number of ids: 100 and then the remaining 50.
        QCOMPARE(polls[0].target.split(',').size(), 100);
        QCOMPARE(polls[1].target.split(',').size(), 50);
        QVERIFY(polls[1].target.endsWith("id-149"));
    }

    void anUnreachableOrSilentRelayEndsOffline_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("no answer to the message") << "silent send";
        QTest::newRow("answer after the limit") << "late send";
        QTest::newRow("no answer to the poll") << "silent poll";
    }

    void anUnreachableOrSilentRelayEndsOffline()
    {
        QFETCH(QString, where);
        const qint64 accepted = readyOrder();
        const qint64 inFlight = readyOrder();
        // The first message is accepted in every case that reaches the relay, which shows that
        // work done before the silence is kept and reported.
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"first"})");
        if (where == QLatin1String("refused")) {
            fx->app.engine().setSetting(SettingKey::relayUrl, closedAddress());
        } else if (where == QLatin1String("silent send")) {
            fx->relay.enqueue("/v1/messages", ScriptedResponse{200, R"({"id":"never"})", 0, true});
        } else if (where == QLatin1String("late send")) {
            // 5000 ms is beyond all the limits set below, so this answer arrives too late to
            // count.
            fx->relay.enqueue("/v1/messages", ScriptedResponse{200, R"({"id":"late"})", 5000});
        } else {
            // Both messages must succeed here for the flush to come as far as the poll, which then
            // never gets its answer.
            fx->relay.enqueue("/v1/messages", 200, R"({"id":"second"})");
            fx->relay.enqueue("/v1/status", ScriptedResponse{200, R"({"list":[]})", 0, true});
        }
        sender().setTimeLimits(TimeLimits{2000, 3000, 300});

        // The event loop keeps running while the flush waits.
        bool loopRan = false;
        // 50 ms is well under the 300 ms limit, so the timer fires during the wait if the flush
        // does not block the thread.
        QTimer::singleShot(50, this, [&] { loopRan = true; });
        QFuture<FlushReport> f = sender().flush();
        QVERIFY(!f.isFinished());
        QVERIFY(fx->finish(f));
        // A refused connection may end before the timer; a silent relay never does.
        if (where != QLatin1String("refused"))
            QVERIFY(loopRan);

        const bool reached = where != QLatin1String("refused");
        const bool secondSent = where == QLatin1String("silent poll");
        // Sent is 0 for the refused connection, 1 when the second message is left without an
        // answer in time, and 2 when only the poll is silent.
        QCOMPARE(f.result(), report(QStringLiteral("offline"), int(reached) + int(secondSent)));
        QCOMPARE(outboxRow(accepted).text(u"status"), reached ? QStringLiteral("sent") : QStringLiteral("queued"));
        // The row in flight is left exactly as it was.
        const QVariantList untouched = {"queued", QVariant(), 0, QVariant()};
        const QVariantList after =
            fx->app.db()
                .first("select status, error, attempts, server_id from message_outbox where id = ?", {inFlight})
                ->values();
        if (secondSent)
            QCOMPARE(after.constFirst(), QVariant("sent"));
        else
            QCOMPARE(after, untouched);
    }

    void aFailingDatabaseFailsTheFlush()
    {
        readyOrder();
        // The row cannot be marked as going out, so it is not sent at all.
        fx->app.db().exec("create trigger refuse before update on message_outbox begin "
                          "select raise(abort, 'outbox is read-only'); end");
        fx->relay.enqueue("/v1/messages", 200, R"({"id":"x"})");
        QFuture<FlushReport> f = sender().flush();
        QVERIFY(fx->finish(f));
        // The error raised inside the flush is stored in the future and thrown again by result().
        // It is neither swallowed nor turned into a report code.
        QVERIFY_THROWS_EXCEPTION(DbError, f.result());
        QCOMPARE(fx->requestCount("/v1/messages"), 0);
    }

    void problemTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("offline") << "offline" << QStringLiteral("تعذّر الاتصال بسيرفر الرسائل (تحقق من الإنترنت والعنوان)");
        QTest::newRow("quota") << "quota_exceeded" << QStringLiteral("استُهلكت حصة الرسائل لهذا الشهر");
        QTest::newRow("not configured") << "not_configured" << QStringLiteral("سيرفر الرسائل غير مضبوط (الإعدادات ← الرسائل)");
        // A code without a wording of its own gets a general sentence with the code in brackets,
        // so that it can still be told apart from others.
        QTest::newRow("other") << "server_error" << QStringLiteral("مشكلة في سيرفر الرسائل (server_error)");
    }

    void problemTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(problemText(code), text);
    }
};

// A core application is enough, as the sockets, timers and queued calls need an event loop but no
// display. The class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestMessageSender)
#include "test_message_sender.moc"
