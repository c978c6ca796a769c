// What the relay reads from outside, without a database: HTTP requests (in
// pieces, pipelined, malformed), the status query, the webhook's notifications
// and signature, the Cloud API's answers, and the template message it writes.

#include "cloud_api.h"
#include "config.h"
#include "http.h"
#include "webhook.h"

#include "protocol/relay_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// Feeds literal bytes and JSON to the relay's parsing and formatting functions and compares what
// they return, with no socket and no relay process. Where a slot has a twin ending in _data, Qt
// Test runs it once per row of that twin, and QFETCH takes the columns by name, so names and types
// must agree on both sides. Each slot builds its own input and the class has no fields; the
// configuration test alone changes state outside itself, the process environment. The metatype
// declared here lets the result kind be a column type in the Cloud API table.
Q_DECLARE_METATYPE(CloudResult::Kind)

class TestRelayReaders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An error of 0 means a complete request is expected. Any other number is the HTTP status the
    // reader must report, and the columns after it are then mere fillers, because httpRequests
    // compares them only when a request came out.
    void httpRequests_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("get with a query") << QByteArray("GET /v1/status?ids=1,2 HTTP/1.1\r\nHost: x\r\n\r\n") << 0
                                          << QByteArray("/v1/status") << QByteArray("ids=1,2") << QByteArray() << true;
        QTest::newRow("post with a body") << QByteArray("POST /v1/messages HTTP/1.1\r\nContent-Length: 5\r\nX-Relay-Key: k\r\n\r\nhello")
                                          << 0 << QByteArray("/v1/messages") << QByteArray() << QByteArray("hello") << true;
        QTest::newRow("close asked") << QByteArray("GET /about HTTP/1.1\r\nConnection: close\r\n\r\n") << 0 << QByteArray("/about")
                                     << QByteArray() << QByteArray() << false;
        QTest::newRow("http/1.0 closes") << QByteArray("GET /about HTTP/1.0\r\n\r\n") << 0 << QByteArray("/about") << QByteArray()
                                         << QByteArray() << false;
        // The CRLF pairs at the end give a reader that looks only for CRLF CRLF an end of head to
        // find. Without them it could keep waiting with error 0, and the row would not test the
        // refusal of bare line feeds.
        QTest::newRow("bare line feeds") << QByteArray("GET /about HTTP/1.1\nHost: x\n\n\r\n\r\n") << 400 << QByteArray()
                                         << QByteArray() << QByteArray() << false;
        QTest::newRow("no path") << QByteArray("GET about HTTP/1.1\r\n\r\n") << 400 << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::newRow("other protocol") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505 << QByteArray() << QByteArray() << QByteArray() << false;
        // General number parsers accept a leading plus, so the digits have to be checked as such.
        QTest::newRow("signed length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\nhello") << 400 << QByteArray()
                                       << QByteArray() << QByteArray() << false;
        // The two lengths disagree about where the body ends: with 5, the "!" would become the
        // start of the next request.
        QTest::newRow("two lengths") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!") << 400
                                     << QByteArray() << QByteArray() << QByteArray() << false;
        // Refused rather than skipped over: if the header were ignored, the chunk lines would be
        // taken for the next request on the connection.
        QTest::newRow("chunked") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n") << 501
                                 << QByteArray() << QByteArray() << QByteArray() << false;
        // No body byte follows, so the refusal has to come from the declared length alone, before
        // anything is buffered.
        QTest::newRow("body too long") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n") << 413 << QByteArray()
                                       << QByteArray() << QByteArray() << false;
        QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << 400 << QByteArray() << QByteArray()
                                       << QByteArray() << false;
        QTest::newRow("control in a value") << QByteArray("GET / HTTP/1.1\r\nA: b\x01\r\n\r\n") << 400 << QByteArray() << QByteArray()
                                            << QByteArray() << false;
        // The head never ends here. The limit must therefore act on an incomplete head, not only
        // once the blank line is found.
        QTest::newRow("head too long") << QByteArray("GET / HTTP/1.1\r\nA: ") + QByteArray(20000, 'a') << 431 << QByteArray()
                                       << QByteArray() << QByteArray() << false;
    }

    void httpRequests()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, error);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepAlive);
        // Whole, and one byte at a time: the outcome is the same.
        for (int piece : {int(input.size()), 1}) {
            // A fresh reader for each pass, so that neither bytes nor an error carry over from the
            // other one.
            HttpRequestReader reader;
            std::optional<HttpRequest> request;
            // Stops at the first request or error. "GET /about HTTP/1.0" with its two line ends is
            // 23 bytes: one feed in the first pass, 23 in the second, where next() must give
            // nothing until the last byte is in.
            for (qsizetype at = 0; at < input.size() && !request && !reader.error(); at += piece) {
                reader.feed(input.mid(at, piece));
                request = reader.next();
            }
            QCOMPARE(reader.error(), error);
            // Input that ends with neither a request nor an error fails here, since error 0
            // demands a request.
            QCOMPARE(request.has_value(), error == 0);
            if (request) {
                QCOMPARE(request->path, path);
                QCOMPARE(request->query, query);
                QCOMPARE(request->body, body);
                QCOMPARE(request->keepAlive, keepAlive);
            }
        }
    }

    void pipelinedRequestsComeInOrder()
    {
        HttpRequestReader reader;
        // One feed holds two whole requests and the start of a third. Content-Length 3 ends the
        // first body after "abc", so "GET /b" begins the second request.
        reader.feed("POST /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /b HTTP/1.1\r\nX-Relay-Key:  k1 \r\n\r\nGET /c");
        const auto a = reader.next();
        const auto b = reader.next();
        QVERIFY(a && b);
        QCOMPARE(a->body, QByteArray("abc"));
        QCOMPARE(b->path, QByteArray("/b"));
        // The name is found whatever its case, and the spaces around the value are gone.
        QCOMPARE(b->header("x-relay-key"), QByteArray("k1"));
        QVERIFY(!reader.next()); // /c is not complete yet
        // The earlier "GET /c" must have survived the call that gave nothing; only together with
        // it do these bytes make a request.
        reader.feed(" HTTP/1.1\r\n\r\n");
        QCOMPARE(reader.next()->path, QByteArray("/c"));
    }

    void statusIds_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("ok");
        QTest::newRow("three") << QByteArray("ids=1,22,333") << QStringList{"1", "22", "333"} << true;
        // The split on commas comes before percent-decoding: "a%2Cb,c" gives "a,b" and "c".
        // Decoding first would give three ids.
        QTest::newRow("encoded") << QByteArray("ids=a%2Cb,c") << QStringList{"a,b", "c"} << true;
        // A present but empty list is a valid question about no messages, unlike the missing
        // parameter in the next row.
        QTest::newRow("empty list") << QByteArray("ids=") << QStringList{} << true;
        QTest::newRow("missing") << QByteArray("x=1") << QStringList{} << false;
        QTest::newRow("twice") << QByteArray("ids=1&ids=2") << QStringList{} << false;
        QTest::newRow("empty id") << QByteArray("ids=1,,2") << QStringList{} << false;
        // The byte FF never occurs in valid UTF-8, so the id cannot be turned into text.
        QTest::newRow("not utf-8") << QByteArray("ids=%FF") << QStringList{} << false;
        QByteArrayList parts;
        // Ids 1 to 101, one more than the hundred allowed; the whole query is refused, not cut
        // short.
        for (int i = 0; i < 101; ++i)
            parts << QByteArray::number(i + 1);
        QTest::newRow("over a hundred") << "ids=" + parts.join(',') << QStringList{} << false;
    }

    void statusIds()
    {
        QFETCH(QByteArray, query);
        QFETCH(QStringList, ids);
        QFETCH(bool, ok);
        const auto read = readStatusIds(query);
        QCOMPARE(read.has_value(), ok);
        if (ok)
            QCOMPARE(*read, ids);
    }

    void webhookStatuses()
    {
        // Five statuses go in and three come out: "deleted" and the entry without an id are
        // dropped without spoiling their neighbours, and the incoming message is ignored.
        const QByteArray body = R"({"object":"whatsapp_business_account","entry":[{"changes":[{"value":{"statuses":[
            {"id":"w1","status":"delivered","biz_opaque_callback_data":"15"},
            {"id":"w2","status":"failed","errors":[{"code":131026,"title":"undeliverable"}]},
            {"id":"w3","status":"deleted"},
            {"status":"read"},
            {"id":"w4","status":"failed","errors":[]}
          ],"messages":[{"id":"incoming"}]}}]}]})";
        const auto statuses = readWebhookStatuses(body);
        QVERIFY(statuses.has_value());
        // A failure takes its error from the code, 131026 becoming "wa_131026"; with an empty
        // errors array it is still kept, as "wa_failed".
        QCOMPARE(*statuses, (QList<WebhookStatus>{{"w1", "delivered", "", "15"}, {"w2", "failed", "wa_131026", ""},
                                                  {"w4", "failed", "wa_failed", ""}}));
        // A body that is not an object gives no value at all, while an object whose entry has the
        // wrong type gives an empty list. Callers can tell the two apart.
        QVERIFY(!readWebhookStatuses("[1]").has_value());
        QCOMPARE(readWebhookStatuses(R"({"entry":"x"})")->size(), 0);
    }

    void webhookSignatures()
    {
        const QByteArray body = "{\"entry\":[]}";
        // HMAC-SHA256 of the body with the key "secret", worked out apart (openssl dgst -hmac).
        const QByteArray good = "sha256=97f0eaf4fb539301c758929abea22432a8fed44f5ce20d65c6af41ff15dfb115";
        QCOMPARE(webhookSignature("secret", body), good);
        QVERIFY(validWebhookSignature("secret", body, good));
        // Hex digits may be in either case. toUpper also changes the prefix, so it is put back,
        // and only the digits differ from the good signature.
        QVERIFY(validWebhookSignature("secret", body, good.toUpper().replace("SHA256=", "sha256=")));
        QVERIFY(!validWebhookSignature("secret", body + " ", good));
        QVERIFY(!validWebhookSignature("other", body, good));
        // Keeps the prefix and 33 of the 64 hex digits: a matching beginning is not enough.
        QVERIFY(!validWebhookSignature("secret", body, good.left(40)));
        QVERIFY(!validWebhookSignature("", body, webhookSignature("", body)));
        QVERIFY(!validWebhookSignature("secret", body, QByteArray()));
    }

    // The kind decides whether a message may be sent again. Retry is for cases where another
    // attempt is acceptable, Uncertain for those where the message may already have gone out.
    void cloudAnswers_data()
    {
        QTest::addColumn<int>("status"); // -1: no answer
        QTest::addColumn<bool>("wentOut");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<CloudResult::Kind>("kind");
        QTest::addColumn<QString>("text"); // the id, or the error
        QTest::newRow("accepted") << 200 << true << QByteArray(R"({"messages":[{"id":"wamid.X"}]})") << CloudResult::Accepted << "wamid.X";
        // Success without an id is not counted as accepted, nor retried, since the message may
        // have been sent.
        QTest::newRow("accepted without an id") << 200 << true << QByteArray("{}") << CloudResult::Uncertain << "no_id";
        QTest::newRow("refused") << 400 << true << QByteArray(R"({"error":{"code":131026}})") << CloudResult::Refused << "wa_131026";
        QTest::newRow("refused, no code") << 404 << true << QByteArray("nope") << CloudResult::Refused << "http_404";
        // The body has the same shape as in the refused row; the HTTP status makes this one a
        // retry, and the code only supplies the error text.
        QTest::newRow("throttled") << 429 << true << QByteArray(R"({"error":{"code":130429}})") << CloudResult::Retry << "wa_130429";
        QTest::newRow("server error") << 503 << true << QByteArray() << CloudResult::Retry << "http_503";
        // This row and the next differ only in wentOut. Nothing left the relay here, so a repeat
        // cannot duplicate a message; once the request went out, it could.
        QTest::newRow("no connection") << -1 << false << QByteArray() << CloudResult::Retry << "offline";
        QTest::newRow("no answer after sending") << -1 << true << QByteArray() << CloudResult::Uncertain << "offline";
    }

    void cloudAnswers()
    {
        QFETCH(int, status);
        QFETCH(bool, wentOut);
        QFETCH(QByteArray, body);
        QFETCH(CloudResult::Kind, kind);
        QFETCH(QString, text);
        // A status of -1 becomes an empty optional; the explicit optional gives both branches one
        // common type.
        const CloudResult r = cloudResult(status < 0 ? std::nullopt : std::optional<int>(status), body, wentOut, "messages");
        QCOMPARE(r.kind, kind);
        QCOMPARE(kind == CloudResult::Accepted ? r.id : r.error, text);
    }

    void templateMessages()
    {
        // The body is parsed again instead of compared as text, so the order of JSON keys does not
        // matter.
        const QJsonObject ready = QJsonDocument::fromJson(templateMessageBody(
            "966512345678", "order_ready", {"محمد", "مغسلة النور", "", "15"}, "ar", std::nullopt, "7")).object();
        QCOMPARE(ready.value("to").toString(), QStringLiteral("966512345678"));
        QCOMPARE(ready.value("biz_opaque_callback_data").toString(), QStringLiteral("7"));
        const QJsonArray components = ready.value("template").toObject().value("components").toArray();
        // Without a document there is no header component, only the one with the texts.
        QCOMPARE(components.size(), 1);
        QStringList texts;
        for (const QJsonValue &p : components.at(0).toObject().value("parameters").toArray())
            texts << p.toObject().value("text").toString();
        QCOMPARE(texts, (QStringList{"محمد", "مغسلة النور", "-", "15"})); // an empty value goes out as "-"

        const QJsonObject invoice = QJsonDocument::fromJson(templateMessageBody(
            "966512345678", "order_invoice", {"a", "b", "1", "2", "3", "-"}, "ar", QPair<QString, QString>("m1", "invoice-1.pdf"), "8")).object();
        // With a document the header comes first, and it refers to the file by media id and file
        // name rather than carrying its bytes.
        const QJsonObject header = invoice.value("template").toObject().value("components").toArray().at(0).toObject();
        QCOMPARE(header.value("type").toString(), QStringLiteral("header"));
        QCOMPARE(header.value("parameters").toArray().at(0).toObject().value("document").toObject(),
                 (QJsonObject{{"id", "m1"}, {"filename", "invoice-1.pdf"}}));
    }

    void configurationFromAFileAndTheEnvironment()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("relay.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first setting has spaces around its equals sign and more equals signs in its value,
        // so a line must be split at the first one only.
        file.write("# the relay\nRELAY_DATABASE = host=db1 dbname=relay\nRELAY_LISTEN=10.0.0.5:9000\n"
                   "WA_TOKEN=from-file\nRELAY_SENDERS=8\n");
        file.close();
        // Only what this test sets comes from the environment.
        for (const QString &name : QProcessEnvironment::systemEnvironment().keys())
            if (name.startsWith("RELAY_") || name.startsWith("WA_"))
                qunsetenv(name.toLocal8Bit().constData());
        // Set after the loop above, which would otherwise remove it. The file sets the same name,
        // so the value read back shows which source wins.
        qputenv("WA_TOKEN", "from-environment");
        QStringList problems;
        const auto config = RelayConfig::load(file.fileName(), &problems);
        // Removed before the checks, because a failing check leaves the function at once and the
        // variable would stay set.
        qunsetenv("WA_TOKEN");
        QVERIFY2(config.has_value(), qPrintable(problems.join("; ")));
        QCOMPARE(config->database, QByteArray("host=db1 dbname=relay"));
        QCOMPARE(config->listenHost, QHostAddress("10.0.0.5"));
        QCOMPARE(config->listenPort, 9000);
        QCOMPARE(config->cloudToken, QStringLiteral("from-environment"));
        QCOMPARE(config->senders, 8);
        // Loading succeeds without these three; they are reported separately, as needed only for
        // serving.
        QCOMPARE(config->missingForServing(), (QStringList{"WA_PHONE_NUMBER_ID", "WA_APP_SECRET", "WA_VERIFY_TOKEN"}));

        // The earlier contents must be gone: a leftover RELAY_DATABASE line would take away one of
        // the four problems counted below.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("RELAY_LISTEN=nowhere\nRELAY_SENDERS=0\nnot a setting\n");
        file.close();
        problems.clear();
        QVERIFY(!RelayConfig::load(file.fileName(), &problems).has_value());
        QCOMPARE(problems.size(), 4); // the line, the address, the number, no database
    }

    void messageRequestsRoundTrip()
    {
        // What the cashier writes, the relay reads back exactly.
        static const char bytes[] = "%PDF-1.4\n\x00\xff binary";
        // The length is given because the data has a zero byte after its first 9 bytes, where a
        // constructor looking for a terminator would stop. The minus one drops the literal's own
        // terminator.
        const QByteArray pdf(bytes, sizeof bytes - 1);
        const QByteArray body = messageRequestBody(
            "966512345678", kOrderInvoiceTemplate, "42",
            R"({"customer_name":"سارة","laundry_name":"مغسلة","order_no":9,"total":"8 ر.س","due":"0 ر.س","subscription":"-"})",
            MessageDocument{"invoice-9.pdf", pdf});
        const auto read = readMessageRequest(body);
        QVERIFY(std::holds_alternative<MessageRequest>(read));
        // The named parameters come back as a plain list in the template's order, and the number 9
        // as the text "9".
        QCOMPARE(std::get<MessageRequest>(read),
                 (MessageRequest{"966512345678", "order_invoice", "42", {"سارة", "مغسلة", "9", "8 ر.س", "0 ر.س", "-"},
                                 MessageDocument{"invoice-9.pdf", pdf}}));
        // Without its closing byte the JSON is incomplete, and the variant then holds an error
        // code instead of a request.
        QCOMPARE(std::get<QString>(readMessageRequest(body.left(body.size() - 1))), QStringLiteral("bad_json"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestRelayReaders)
#include "test_relay_readers.moc"
