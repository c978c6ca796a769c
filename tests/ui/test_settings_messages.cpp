// The messages settings tab: the outbox rows' labels and texts, the button
// counts, the retry of every failed message, the connection test against the
// fake relay (usage, refusals, a closed port, a bad address), what a test does to
// the queued messages, and the access key, which never shows in a log or a field.
// Then the real window through the tab.

#include "domain/engine.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "messaging/message_sender.h"
#include "settings/outbox_list.h"
#include "shell/startup_controller.h"
#include "support/log_watch.h"
#include "support/window_fixture.h"
#include "support/relay_fixture.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Runs each behaviour test on a database and fake relay of its own, so no rows, keys or scripted
// answers pass from one test to the next. A typical test writes outbox rows straight into the
// table, scripts the relay's answers, attaches an OutboxList to the app state and calls it. It
// then compares what the list reports with the stored rows, the settings and the requests the
// relay recorded. Answers must be scripted before the call that uses them, and signal spies must
// exist before the action they watch. The last test repeats the main path through taps and typing
// in a real window.
Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

// Distinctive on purpose: the log check searches whole lines for this text, so it must not be
// something that could turn up there by chance.
const QString kKey = QStringLiteral("sekret-KEY-9431");
// The two numbers must agree with the text below: 37 used out of 500 has to come back as "37 من
// 500".
const QByteArray kUsage = FakeRelay::accountBody(37, 500);
const QString kUsageText = QStringLiteral("الحساب فعّال: استُخدمت 37 من 500 رسالة");
const QByteArray kSentAnswer = R"({"id": "m-1", "status": "sent"})";

// An outbox row as the engine would leave it; `orderId` 0 for none.
qint64 addMessage(Db &db, const QString &status, qint64 createdAt, qint64 orderId = 0,
                  const QString &error = QString(), const QString &templateName = QStringLiteral("order_ready"))
{
    // The phone is stored without a plus sign, while the row texts expect one in front. An absent
    // order or error is stored as null, not as 0 or an empty string. Failed rows start with 8
    // attempts, so that a retry's reset to 0 can be seen; other rows start at 0.
    db.run(QStringLiteral("insert into message_outbox (order_id, template, to_phone, status, error, attempts, created_at) "
                          "values (?, ?, '966501234567', ?, ?, ?, ?)"),
           {orderId > 0 ? QVariant(orderId) : QVariant(), templateName, status,
            error.isEmpty() ? QVariant() : QVariant(error), status == QLatin1String("failed") ? 8 : 0, createdAt});
    // Read straight after the insert, before another insert on this connection can change it.
    return db.lastInsertId();
}

QString statusOf(Db &db, qint64 id)
{
    // The result is dereferenced unchecked, so the id must belong to an existing row.
    return db.first(QStringLiteral("select status from message_outbox where id = ?"), {id})->text(u"status");
}

// A loopback port nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    // With no port given, the system picks a free one.
    server.listen(QHostAddress::LocalHost);
    // Has to be read before close(), since a server that is not listening reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

// Qt Test calls the private slots in the order they are declared and feeds each test the rows of
// its `_data` twin. initTestCase() is the exception: it runs before all the tests although it is
// declared near the end. The class has no fields, so tests share nothing through it.
class TestSettingsMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusLooks_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("tone");
        QTest::newRow("queued") << "queued" << "بانتظار الإرسال" << "chat_bubble_outline" << "plain";
        QTest::newRow("sent") << "sent" << "أُرسلت" << "chat_bubble_outline" << "plain";
        QTest::newRow("delivered") << "delivered" << "سُلّمت" << "done_all" << "plain";
        QTest::newRow("read") << "read" << "قُرئت" << "done_all" << "blue";
        QTest::newRow("failed") << "failed" << "فشلت" << "error_outline" << "red";
        // A status outside the known set is shown as it is, with the plain icon and tone, so the
        // label expected here equals the status.
        QTest::newRow("unknown") << "bounced" << "bounced" << "chat_bubble_outline" << "plain";
    }
    void statusLooks()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        QFETCH(QString, tone);
        // Label, icon and tone are compared as one value. The parentheses around the braces are
        // needed, because the macro would otherwise take the commas inside them for argument
        // separators.
        QCOMPARE(statusLook(status), (StatusLook{label, icon, tone}));
    }

    // Titles with an order keep a %1, because the order number is known only after the test has
    // created the order.
    void rowTexts_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<bool>("withOrder");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // 2025-12-06 08:46:40 in Riyadh.
        const QString phone = QStringLiteral("+966501234567 • 2025-12-06 08:46");
        QTest::newRow("ready with its order") << "order_ready" << true << "" << "ملابسك جاهزة - طلب #%1" << phone;
        QTest::newRow("invoice, failed") << "order_invoice" << true << "http_500" << "الفاتورة PDF - طلب #%1"
                                         << phone + QStringLiteral(" • http_500");
        // Without an order the title is the template's text alone, with no dangling "طلب #".
        QTest::newRow("order gone") << "order_ready" << false << "" << "ملابسك جاهزة" << phone;
        // An unknown template shows its raw name, as an unknown status does.
        QTest::newRow("unknown template") << "promo" << false << "" << "promo" << phone;
    }
    void rowTexts()
    {
        QFETCH(QString, templateName);
        QFETCH(bool, withOrder);
        QFETCH(QString, error);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        RelayFixture f(RelayFixture::Relay::notPointed);
        const qint64 order = withOrder ? f.app.thobeOrder(std::nullopt, 1) : 0;
        // The status follows from the error column: a row with an error is stored as failed, one
        // without as queued. So "http_500" gives a failed row whose subtitle ends in " •
        // http_500".
        addMessage(f.app.db(), error.isEmpty() ? QStringLiteral("queued") : QStringLiteral("failed"), f.app.now, order,
                   error, templateName);
        OutboxList board;
        board.setState(&f.app.state);
        QCOMPARE(board.rows()->count(), 1);
        const RecordListModel::Row row = board.rows()->rows().constFirst();
        // Fills the %1 with the number read back from the order, so the test does not depend on
        // how orders are numbered.
        if (withOrder)
            title = title.arg(f.app.db().first(QStringLiteral("select order_no from orders where id = ?"), {order})->integer(u"order_no"));
        // Column 1 holds the title and column 2 the subtitle.
        QCOMPARE(plain(row.at(1).toString()), title);
        QCOMPARE(plain(row.at(2).toString()), subtitle);
    }

    // The buttons count the newest 200 rows only; the retry resets every failed
    // row of the table and starts a flush.
    void countsAndRetry()
    {
        RelayFixture f(RelayFixture::Relay::notPointed);
        Db &db = f.app.db();
        QList<qint64> failed;
        for (int i = 0; i < 3; ++i) // the oldest, beyond the list
            failed << addMessage(db, QStringLiteral("failed"), f.app.now + i, 0, QStringLiteral("http_400"));
        // The table ends up with 204 rows: 3 failed, these 197 sent, then one failed, two queued
        // and one read. The newest 200 leave out the three oldest failed rows and the first sent
        // one.
        for (int i = 0; i < 197; ++i)
            addMessage(db, QStringLiteral("sent"), f.app.now + 10 + i);
        failed << addMessage(db, QStringLiteral("failed"), f.app.now + 300, 0, QStringLiteral("http_500"));
        addMessage(db, QStringLiteral("queued"), f.app.now + 301);
        // Still queued after three failed tries: its count and last error are its own.
        const qint64 waiting = addMessage(db, QStringLiteral("queued"), f.app.now + 302, 0, QStringLiteral("http_503"));
        // addMessage() gives a queued row 0 attempts, so the three tries are written by hand.
        db.run(QStringLiteral("update message_outbox set attempts = 3 where id = ?"), {waiting});
        addMessage(db, QStringLiteral("read"), f.app.now + 303);

        OutboxList board;
        board.setState(&f.app.state);
        QCOMPARE(board.rows()->count(), 200);
        // Of the 200 rows listed, the two queued and the one failed at +300 are counted. The three
        // older failed rows lie outside the list and do not show in the label, though the retry
        // resets them too.
        QCOMPARE(board.queuedCount(), 2);
        QCOMPARE(board.failedCount(), 1);
        QCOMPARE(board.sendLabel(), QStringLiteral("إرسال الآن (2)"));
        QCOMPARE(board.retryLabel(), QStringLiteral("إعادة محاولة الفاشلة (1)"));

        // Created before the retry, because the flush it starts may already finish inside the
        // call.
        QSignalSpy flushed(&f.app.state, &AppState::flushFinished);
        board.retryFailed();
        for (const qint64 id : failed) {
            // The rows are checked before the flush is awaited, so this is the state the retry
            // itself left.
            const Row row = *db.first(QStringLiteral("select * from message_outbox where id = ?"), {id});
            QCOMPARE(row.text(u"status"), QStringLiteral("queued"));
            QCOMPARE(row.integer(u"attempts"), 0);
            // The error must be null again, as in a row that never failed, not an empty string.
            QVERIFY(row.isNull(u"error"));
        }
        // A retry that reset every row, and not just the failed ones, would wipe this count and
        // error.
        const Row kept = *db.first(QStringLiteral("select * from message_outbox where id = ?"), {waiting});
        QCOMPARE(kept.integer(u"attempts"), 3);
        QCOMPARE(kept.text(u"error"), QStringLiteral("http_503"));
        // Covers both cases: the flush ended during the retry, or it is still to come.
        QVERIFY(flushed.count() == 1 || flushed.wait(RelayFixture::kWaitMs));
        // The two rows that were waiting plus the one listed failure make 3. No relay is set, so
        // the flush sends nothing and they stay queued. The other three reset rows are still too
        // old for the list.
        QCOMPARE(board.queuedCount(), 3);
        QCOMPARE(board.failedCount(), 0);
    }

    // Messages of a cancelled order stay failed: the retry leaves them, the button
    // does not count them, and the home page's alert neither.
    void retryLeavesCancelledOrders()
    {
        RelayFixture f(RelayFixture::Relay::notPointed);
        Db &db = f.app.db();
        const qint64 customer = f.app.addCustomer(QStringLiteral("محمد"), QStringLiteral("501234567"));
        const qint64 kept = f.app.thobeOrder(customer, 1);
        const qint64 cancelled = f.app.thobeOrder(customer, 1);
        // The only failed message whose order still stands, and so the only one the retry may
        // touch.
        const qint64 retried = addMessage(db, QStringLiteral("failed"), f.app.now, kept, QStringLiteral("http_400"));
        const qint64 ready = addMessage(db, QStringLiteral("queued"), f.app.now, cancelled);
        const qint64 invoice = addMessage(db, QStringLiteral("failed"), f.app.now, cancelled, QStringLiteral("http_400"),
                                          QStringLiteral("order_invoice"));
        f.app.engine().cancelOrder(cancelled); // fails its queued "ready" message
        QCOMPARE(statusOf(db, ready), QStringLiteral("failed"));

        OutboxList board;
        board.setState(&f.app.state);
        // The table now holds three failed rows, two of them for the cancelled order, so the count
        // is 1.
        QCOMPARE(board.failedCount(), 1);
        QCOMPARE(f.app.state.repo().alertCounts(f.app.now).failed, 1);
        board.retryFailed();
        // With no relay set, the flush started by the retry cannot send this row, so it reads
        // queued whether or not that flush has ended.
        QCOMPARE(statusOf(db, retried), QStringLiteral("queued"));
        QCOMPARE(statusOf(db, ready), QStringLiteral("failed"));
        QCOMPARE(statusOf(db, invoice), QStringLiteral("failed"));
        // Zero although two failed rows remain: the button counts what a retry would take, not
        // every failure.
        QCOMPARE(board.failedCount(), 0);
    }

    // A live tab shows each flush's own problem as it ends, and none after a good
    // one, with no other write in between.
    void flushErrorFollowsEachFlush()
    {
        RelayFixture f;
        // The answers are used in this order, so the first flush is refused and the second
        // accepted.
        f.relay.enqueue("/v1/messages", 403, R"({"error": "bad_key"})");
        f.relay.enqueue("/v1/messages", 200, kSentAnswer);
        const qint64 id = addMessage(f.app.db(), QStringLiteral("queued"), f.app.now);
        OutboxList board;
        // Attached before either flush and never again, so the texts below can only change by the
        // list following the state.
        board.setState(&f.app.state);
        QCOMPARE(board.flushErrorText(), QString());
        QVERIFY(f.waitFor(&AppState::flushFinished, [&] { f.app.state.flushMessages(); }));
        QCOMPARE(board.flushErrorText(), problemText(QStringLiteral("bad_key")));
        // The refusal must have left the message queued, or this second flush would have nothing
        // to send and the row could not become sent.
        QVERIFY(f.waitFor(&AppState::flushFinished, [&] { f.app.state.flushMessages(); }));
        QCOMPARE(statusOf(f.app.db(), id), QStringLiteral("sent"));
        QCOMPARE(board.flushErrorText(), QString());
    }

    void connectionTest_data()
    {
        QTest::addColumn<QString>("address"); // "relay" for the fake relay, "closed" for a port nobody listens on
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("requests");
        const QString missing = QStringLiteral("أدخل عنوان السيرفر ومفتاح الوصول أولاً");
        // A missing key is caught before anything is sent: the relay has a good answer ready, yet
        // no request may reach it.
        QTest::newRow("no key") << "relay" << "" << 200 << kUsage << false << missing << 0;
        QTest::newRow("usage") << "relay" << kKey << 200 << kUsage << true << kUsageText << 1;
        QTest::newRow("refused with a code") << "relay" << kKey << 403 << QByteArray(R"({"error": "bad_key"})") << false
                                             << "مشكلة في سيرفر الرسائل (bad_key)" << 1;
        // This code has a text of its own; other codes, such as bad_key, are put in brackets after
        // the general text.
        QTest::newRow("quota") << "relay" << kKey << 403 << QByteArray(R"({"error": "quota_exceeded"})") << false
                               << "استُهلكت حصة الرسائل لهذا الشهر" << 1;
        // An empty body gives no code, so one is built from the status: 401 becomes http_401.
        QTest::newRow("401 without a code") << "relay" << kKey << 401 << QByteArray() << false
                                            << "مشكلة في سيرفر الرسائل (http_401)" << 1;
        // The good answer waits on the fake relay, but the address leads elsewhere, so 0 requests
        // are expected there.
        QTest::newRow("closed port") << "closed" << kKey << 200 << kUsage << false
                                     << "تعذّر الاتصال بسيرفر الرسائل (تحقق من الإنترنت والعنوان)" << 0;
        // The space in the host makes the address invalid, which is reported as a bad address and
        // not as a failed connection.
        QTest::newRow("malformed address") << "http://exa mple.test" << kKey << 200 << kUsage << false
                                           << "عنوان السيرفر غير صحيح" << 0;
        // A well-formed address is still refused for its scheme. Plain http to the loopback must
        // keep working, as the closed port row relies on it.
        QTest::newRow("not https") << "ftp://127.0.0.1" << kKey << 200 << kUsage << false
                                   << "عنوان السيرفر غير صحيح" << 0;
    }
    void connectionTest()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        QFETCH(int, requests);
        RelayFixture f(RelayFixture::Relay::notPointed);
        // Stops here if the fake relay has no port, since the later failures would be misleading.
        QVERIFY(f.listening);
        f.app.state.messageSender().setTimeLimits({3000, 4000, 1500});
        f.relay.enqueue("/v1/account", status, body);
        // Both ports exist only at run time, so the data rows carry these words in place of an
        // address. Anything else is used as written.
        if (address == QLatin1String("relay"))
            address = f.relay.baseUrl();
        else if (address == QLatin1String("closed"))
            address = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        OutboxList board;
        board.setState(&f.app.state);

        // The spaces around the address must be gone from what is stored, which the check of the
        // relayUrl setting shows.
        const ConnectionTest result = RelayFixture::resultOf(board.saveAndTestConnection(QStringLiteral("  ") + address + QStringLiteral(" "), key));
        QCOMPARE(result, (ConnectionTest{ok, text}));
        QCOMPARE(board.resultText(), text);
        QCOMPARE(board.resultOk(), ok);
        QVERIFY(!board.testing());
        // Holds for every data row: the address is saved even when it is malformed or the test
        // fails.
        QCOMPARE(f.app.engine().setting(SettingKey::relayUrl), std::optional(address));
        // An unset key and an empty one both count as no key here.
        QCOMPARE(f.app.engine().setting(SettingKey::relayAccessKey).value_or(QString()), key.trimmed());
        QCOMPARE(f.requestCount(), requests);
        // Guards constFirst(), which must not be called on an empty list.
        if (requests > 0) {
            const RecordedRequest request = f.relay.requests.constFirst();
            QCOMPARE(request.method, QByteArray("GET"));
            QCOMPARE(request.path(), QByteArray("/v1/account"));
            QCOMPARE(request.header(kAccessKeyHeader), key.toUtf8());
        }
    }

    // An empty key field keeps the stored key; a typed one replaces it; clearing
    // leaves none, and the tab then only knows that none is stored.
    void keyFieldRules()
    {
        RelayFixture f;
        // This one answer serves both of the connection tests below.
        f.relay.enqueue("/v1/account", 200, kUsage);
        OutboxList board;
        board.setState(&f.app.state);
        // The fixture starts with a stored key, the "shop-key-1" expected below.
        QVERIFY(board.keyStored());

        // A lone space counts as an empty field, so the stored key is the one sent.
        QVERIFY(RelayFixture::resultOf(board.saveAndTestConnection(f.relay.baseUrl(), QStringLiteral(" "))).ok);
        QCOMPARE(f.relay.requests.constLast().header(kAccessKeyHeader), QByteArray("shop-key-1"));
        // The typed key loses its surrounding spaces before it is stored and sent.
        QVERIFY(RelayFixture::resultOf(board.saveAndTestConnection(f.relay.baseUrl(), QStringLiteral(" new-key "))).ok);
        QCOMPARE(f.relay.requests.constLast().header(kAccessKeyHeader), QByteArray("new-key"));
        QVERIFY(board.keyStored());

        board.clearKey();
        QVERIFY(!board.keyStored());
        QCOMPARE(relayAccessKey(f.app.engine()), QString());
    }

    // A failed test leaves the queued messages where they are; a successful one
    // also sends them.
    void testThenFlush_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("rowStatus");
        QTest::newRow("success") << 200 << "sent";
        QTest::newRow("refusal") << 403 << "queued";
        QTest::newRow("server error") << 500 << "queued";
    }
    void testThenFlush()
    {
        QFETCH(int, status);
        QFETCH(QString, rowStatus);
        RelayFixture f;
        f.relay.enqueue("/v1/account", status, status == 200 ? kUsage : QByteArray(R"({"error": "x"})"));
        // Scripted for the refusals as well: a flush started by mistake would then succeed, and
        // the row would turn to sent and give it away.
        f.relay.enqueue("/v1/messages", 200, kSentAnswer);
        const qint64 id = addMessage(f.app.db(), QStringLiteral("queued"), f.app.now);
        OutboxList board;
        board.setState(&f.app.state);

        // Has to exist before the test starts, because the flush after a success may end before
        // the result is looked at.
        QSignalSpy flushed(&f.app.state, &AppState::flushFinished);
        // The empty key keeps the fixture's stored one, so the request really goes out.
        const ConnectionTest result = RelayFixture::resultOf(board.saveAndTestConnection(f.relay.baseUrl(), QString()));
        QCOMPARE(result.ok, status == 200);
        // Nothing here calls a flush, so after a success it must come from the connection test
        // itself. After a refusal none may be running or finished by the time the result is in.
        if (result.ok)
            QVERIFY(flushed.count() == 1 || flushed.wait(RelayFixture::kWaitMs));
        else
            QVERIFY(!f.app.state.flushing() && flushed.isEmpty());
        QCOMPARE(statusOf(f.app.db(), id), rowStatus);
        QCOMPARE(f.requestCount("/v1/messages"), result.ok ? 1 : 0);
        // The list's count follows the row without being attached again: 0 once it is sent, 1
        // while it waits.
        QCOMPARE(board.queuedCount(), result.ok ? 0 : 1);
    }

    // The last flush's problem shows until a test result takes its place.
    void flushErrorGivesWayToResult()
    {
        RelayFixture f(RelayFixture::Relay::notPointed);
        f.app.state.flushMessages();
        // The flush ends before the list exists, so the list must take the problem from the state
        // and cannot rely on hearing the signal.
        QTRY_VERIFY(f.app.state.lastFlushError().has_value());
        OutboxList board;
        board.setState(&f.app.state);
        QCOMPARE(board.flushErrorText(), QStringLiteral("سيرفر الرسائل غير مضبوط (الإعدادات ← الرسائل)"));
        QVERIFY(!board.hasResult());
        // Nothing is filled in, so no connection is made, but the refusal still counts as a result
        // and takes the place of the flush's problem.
        RelayFixture::resultOf(board.saveAndTestConnection(QString(), QString()));
        QVERIFY(board.hasResult());
        QCOMPARE(board.flushErrorText(), QString());
    }

    // Saving, testing (accepted and refused) and the flush after it write no line
    // holding the key, whatever the logging rules let through.
    void keyNeverLogged()
    {
        RelayFixture f(RelayFixture::Relay::notPointed);
        f.relay.enqueue("/v1/account", ScriptedResponse{200, kUsage});
        // Same key, now refused, so the error path is watched as well as the good one.
        f.relay.enqueue("/v1/account", ScriptedResponse{401, R"({"error": "bad_key"})"});
        f.relay.enqueue("/v1/messages", 403, R"({"error": "bad_key"})");
        addMessage(f.app.db(), QStringLiteral("queued"), f.app.now);
        OutboxList board;
        board.setState(&f.app.state);
        {
            // Watches until the end of this block, which covers both tests and the flush between
            // them.
            LogWatch log(LogWatch::Everything);
            qDebug("capture works"); // the watch sees debug lines: a check that could not fail otherwise
            QVERIFY(RelayFixture::resultOf(board.saveAndTestConnection(f.relay.baseUrl(), kKey)).ok);
            // The flush was already started by the successful test, so the action passed is empty.
            // If it ended before the wait began, the wait fails and the second condition accepts
            // that it is over.
            QVERIFY(f.waitFor(&AppState::flushFinished, [] {}) || !f.app.state.flushing());
            QVERIFY(!RelayFixture::resultOf(board.saveAndTestConnection(f.relay.baseUrl(), kKey)).ok);
            QVERIFY(log.text().contains(QStringLiteral("capture works")));
            // Checked line by line so that a failure names the line.
            for (const QString &line : log.lines())
                QVERIFY2(!line.contains(kKey), qPrintable(line));
        }
        // Shows that the key really was sent; otherwise its absence from the log would prove
        // nothing.
        QCOMPARE(f.relay.requests.constFirst().header(kAccessKeyHeader), kKey.toUtf8());
        QVERIFY(!board.storedAddress().contains(kKey));
    }

    // ---- the real window

    void initTestCase() { configureApplication(); }

    void tabInTheWindow()
    {
        RelayFixture f(RelayFixture::Relay::notPointed);
        QVERIFY(f.listening);
        f.app.state.messageSender().setTimeLimits({3000, 4000, 1500});
        f.relay.enqueue("/v1/account", 200, kUsage);
        f.relay.enqueue("/v1/messages", 200, kSentAnswer);
        const qint64 queued = addMessage(f.app.db(), QStringLiteral("queued"), f.app.now);
        // One second newer than the queued row and without an order, so both buttons start with a
        // count of 1.
        const qint64 failed = addMessage(f.app.db(), QStringLiteral("failed"), f.app.now + 1, 0, QStringLiteral("http_400"));

        // Done before the window opens, which is then expected to arrive at the shell.
        f.app.markSetUp();
        WindowFixture w;
        QVERIFY(w.open(f.app.state));
        QTRY_VERIFY(w.find(QStringLiteral("shell")));
        // Picks the page by its position, so this number must change if the pages are reordered.
        w.navigation()->setProperty("currentIndex", 8);

        QQuickItem *root = w.window->contentItem();
        // False both for an item that does not exist and for one that is hidden, so the negated
        // checks below accept either.
        auto shown = [&](const QString &name) {
            QQuickItem *item = findItem(root, name);
            return item && item->isVisible();
        };
        w.tap(QStringLiteral("tabMessages"));
        QTRY_VERIFY(shown(QStringLiteral("settingsTabMessages")));
        // Taps land where the tab stands once the swipe has come to rest.
        QTRY_COMPARE(findItem(root, QStringLiteral("settingsTabMessages"))->mapToScene({0, 0}).x(),
                     findItem(root, QStringLiteral("settingsSwipe"))->mapToScene({0, 0}).x());
        QTRY_COMPARE(w.textOf(root, QStringLiteral("sendNow")), QStringLiteral("إرسال الآن (1)"));
        QCOMPARE(w.textOf(root, QStringLiteral("retryFailed")), QStringLiteral("إعادة محاولة الفاشلة (1)"));
        QTRY_COMPARE(findItem(root, QStringLiteral("outboxList"))->property("count").toInt(), 2);

        // The address and the key, typed into the folded section.
        w.tap(QStringLiteral("advancedToggle"));
        // The key field can be typed into only once the section has unfolded.
        QTRY_VERIFY(shown(QStringLiteral("accessKey")));
        auto input = [&](const QString &field) { return WindowFixture::input(findItem(root, field)); };
        // Lets the unfolded section be laid out and drawn before the fields are used.
        QVERIFY(waitForFrame(w.window));
        w.type(input(QStringLiteral("relayAddress")), f.relay.baseUrl());
        w.type(input(QStringLiteral("accessKey")), kKey);
        QCOMPARE(input(QStringLiteral("accessKey"))->property("echoMode").toInt(), 2); // TextInput.Password
        // Made before the tap, as the flush may be over by the time the result text appears.
        QSignalSpy flushed(&f.app.state, &AppState::flushFinished);
        w.tap(QStringLiteral("saveAndTest"));

        QTRY_COMPARE_WITH_TIMEOUT(w.textOf(root, QStringLiteral("testResult")), kUsageText, RelayFixture::kWaitMs);
        QVERIFY(shown(QStringLiteral("testResult")));
        QCOMPARE(relayAccessKey(f.app.engine()), kKey);
        // Once saved, the key is cleared from the field, and the "key stored" label then takes the
        // field's place.
        QCOMPARE(input(QStringLiteral("accessKey"))->property("text").toString(), QString());
        QTRY_VERIFY(shown(QStringLiteral("keyStoredLabel")));
        QVERIFY(!shown(QStringLiteral("accessKey")));
        // The queued message went out after the test.
        QVERIFY(flushed.count() > 0 || flushed.wait(RelayFixture::kWaitMs));
        // The signal and the row are awaited separately, so the check does not depend on which
        // comes first.
        QTRY_COMPARE(statusOf(f.app.db(), queued), QStringLiteral("sent"));
        // With nothing queued the button goes away instead of showing a zero.
        QTRY_VERIFY(!shown(QStringLiteral("sendNow")));

        // A refusal, in red.
        f.relay.clearRoutes();
        f.relay.enqueue("/v1/account", 403, R"({"error": "bad_key"})");
        // Scripted again after clearRoutes(). The refused test sends no messages; this answer is
        // for the retry further down.
        f.relay.enqueue("/v1/messages", 200, kSentAnswer);
        w.tap(QStringLiteral("saveAndTest"));
        QTRY_COMPARE_WITH_TIMEOUT(w.textOf(root, QStringLiteral("testResult")), QStringLiteral("مشكلة في سيرفر الرسائل (bad_key)"),
                                  RelayFixture::kWaitMs);
        QCOMPARE(findItem(root, QStringLiteral("testResult"))->property("color").value<QColor>(), QColor("#DC2626"));
        QCOMPARE(relayAccessKey(f.app.engine()), kKey); // the empty field kept it

        // The failed message retried and sent.
        flushed.clear();
        // The spy was emptied just before, because the signal of the first flush would otherwise
        // satisfy the wait below at once.
        w.tap(QStringLiteral("retryFailed"));
        QVERIFY(flushed.count() > 0 || flushed.wait(RelayFixture::kWaitMs));
        QTRY_COMPARE(statusOf(f.app.db(), failed), QStringLiteral("sent"));
        QTRY_VERIFY(!shown(QStringLiteral("retryFailed")));
        // Still 2: sent messages stay in the list, and only the buttons disappear.
        QTRY_COMPARE(findItem(root, QStringLiteral("outboxList"))->property("count").toInt(), 2);
    }
};

// Supplies main() with the application object the tests need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSettingsMessages)
#include "test_settings_messages.moc"
