#include "messaging/message_sender.h"

#include "domain/engine.h"
#include "vocabulary/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <memory>

QString problemText(const QString &code)
{
    if (code == QLatin1String("offline"))
        return QStringLiteral("تعذّر الاتصال بسيرفر الرسائل (تحقق من الإنترنت والعنوان)");
    if (code == QLatin1String("quota_exceeded"))
        return QStringLiteral("استُهلكت حصة الرسائل لهذا الشهر");
    if (code == QLatin1String("not_configured"))
        return QStringLiteral("سيرفر الرسائل غير مضبوط (الإعدادات ← الرسائل)");
    return QStringLiteral("مشكلة في سيرفر الرسائل (") + code + QStringLiteral(")");
}

QString relayMissingText()
{
    return QStringLiteral("أدخل عنوان السيرفر ومفتاح الوصول أولاً");
}

QString badAddressText()
{
    return QStringLiteral("عنوان السيرفر غير صحيح");
}

QString accountText(const QJsonObject &answer)
{
    const auto count = [&](const char *key) {
        return QString::number(answer.value(QLatin1String(key)).toInteger());
    };
    return QStringLiteral("الحساب فعّال: استُخدمت ") + count("used") + QStringLiteral(" من ") + count("quota")
           + QStringLiteral(" رسالة");
}

ConnectionTest connectionResult(const HttpAnswer &answer)
{
    if (!answer.status)
        return {false, problemText(QStringLiteral("offline"))};
    const QJsonObject body = answerObject(answer.body);
    if (*answer.status == 200)
        return {true, accountText(body)};
    return {false, problemText(answerText(body, QStringLiteral("error"))
                                   .value_or(QStringLiteral("http_") + QString::number(*answer.status)))};
}

namespace {

// The POST body of one row, keys in the relay's documented order. The params are
// sent as stored when they are a JSON object, keeping their key order.
QByteArray messageBody(const Row &row)
{
    std::optional<MessageDocument> document;
    if (!row.isNull(u"attachment"))
        document = MessageDocument{row.optText(u"attachment_name").value_or(QStringLiteral("invoice.pdf")),
                                   row.value(u"attachment").toByteArray()};
    return messageRequestBody(row.text(u"to_phone"), row.text(u"template"), QString::number(row.integer(u"id")),
                              row.text(u"params"), document);
}

// Set on a reply once any of its request went out on a connection: from then on
// the relay may hold the message, whatever becomes of the answer.
constexpr char kReachedProperty[] = "laundryReached";

using Backoffs = QHash<qint64, MessageSender::Backoff>;

// One flush: its own network client, the rows in id order, then the status poll.
// Lives until it reports, then deletes itself (and the client with it). The
// back-offs belong to the sender, which outlives every run it parents.
class FlushRun : public QObject {
public:
    FlushRun(Engine &engine, const QString &base, const TimeLimits &limits, Backoffs &backoff, QObject *parent)
        : QObject(parent), engine_(engine), nam_(new QNetworkAccessManager(this)), base_(base), limits_(limits),
          headers_(relayHeaders(engine)), backoff_(backoff)
    {
        promise_.start();
    }

    QFuture<FlushReport> future() { return promise_.future(); }

    void start()
    {
        guarded([this] {
            // A queued row of a cancelled order (retried by hand, say) is failed as
            // cancelling fails it, never sent; cancelling during the flush fails
            // its rows itself.
            static const QString cancelled = QStringLiteral("update message_outbox set status = 'failed', "
                                                            "error = 'order_cancelled', sent_at = null "
                                                            "where status = 'queued' and ")
                                             + kOutboxOfCancelledOrder;
            engine_.db().run(cancelled);
            sendNext();
        });
    }

private:
    using Answer = std::function<void(const HttpAnswer &)>;
    using Unanswered = std::function<void()>;

    // Any failure other than the network's ends the flush and reaches the caller.
    void guarded(const std::function<void()> &step)
    {
        try {
            step();
        } catch (...) {
            promise_.setException(std::current_exception());
            promise_.finish();
            deleteLater();
        }
    }

    void finish()
    {
        promise_.addResult(report_);
        promise_.finish();
        deleteLater();
    }

    void offline()
    {
        report_.errorCode = QStringLiteral("offline");
        finish();
    }

    // `onUnanswered` runs before the flush ends offline when the request reached the
    // server but no answer came (time-out or broken connection); not when the
    // server could not be reached at all.
    void request(const QByteArray &method, const QString &path, const QByteArray &body, const Answer &onAnswer,
                 const Unanswered &onUnanswered = {})
    {
        const QUrl url(base_ + path, QUrl::StrictMode);
        if (!url.isValid()) {
            offline();
            return;
        }
        QNetworkRequest req = serviceRequest(url, headers_);
        if (!body.isNull())
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
        QNetworkReply *reply = method == "POST" ? nam_->post(req, body) : nam_->get(req);
        watchTimeLimits(reply, limits_);
        connect(reply, &QNetworkReply::uploadProgress, reply, [reply](qint64 bytesSent, qint64) {
            if (bytesSent > 0)
                reply->setProperty(kReachedProperty, true);
        });
        connect(reply, &QNetworkReply::requestSent, reply, [reply] { reply->setProperty(kReachedProperty, true); });
        connect(reply, &QNetworkReply::finished, this, [this, reply, onAnswer, onUnanswered] {
            reply->deleteLater();
            const HttpAnswer answer = readAnswer(reply);
            const bool reached = reply->property(kReachedProperty).toBool();
            guarded([&] {
                if (!answer.status) {
                    if (reached && onUnanswered)
                        onUnanswered();
                    offline();
                } else {
                    onAnswer(answer);
                }
            });
        });
    }

    void sendNext()
    {
        // The next queued row after the last one handled: rows the engine changed
        // or removed meanwhile are skipped, rows queued meanwhile go out too. Rows
        // waiting out a back-off stay queued for a later flush.
        const qint64 now = engine_.clock();
        Db &db = engine_.db();
        std::optional<Row> row;
        do {
            row = engine_.db().first(
                QStringLiteral("select * from message_outbox where status = 'queued' and id > ? order by id limit 1"),
                {lastId_});
            if (!row) {
                pollNext();
                return;
            }
            lastId_ = row->integer(u"id");
        } while (waiting(lastId_, row->integer(u"attempts"), now));
        const qint64 id = lastId_;
        const qint64 attempts = row->integer(u"attempts");
        // From here until an answer comes the relay may hold the message: the row is
        // marked as gone out (sent_at on a queued row), so the invoice is not queued
        // again under a new reference meanwhile, nor after a POST left unanswered.
        db.run(QStringLiteral("update message_outbox set sent_at = ? where id = ?"), {now, id});
        request(
            QByteArrayLiteral("POST"), kMessagesPath, messageBody(*row),
            [this, id, attempts](const HttpAnswer &answer) { recordSend(id, attempts, answer); },
            [this, id, attempts] { holdUnanswered(id, attempts); });
    }

    bool waiting(qint64 id, qint64 attempts, qint64 now) const
    {
        const auto it = backoff_.constFind(id);
        return it != backoff_.cend() && it->attempts == attempts && now < it->until;
    }

    // The relay took the row but never answered: the message may have gone out, so
    // no attempt is spent, but the row steps aside so the rows behind it go out.
    void holdUnanswered(qint64 id, qint64 attempts)
    {
        const auto it = backoff_.constFind(id);
        const int silent = (it != backoff_.cend() && it->attempts == attempts ? it->silent : 0) + 1;
        backoff_.insert(id, MessageSender::Backoff{engine_.clock() + MessageSender::backoffMs(silent), attempts, silent});
    }

    // An answer changes the row only while it is still the row that was sent
    // (queued, same attempts): the engine may have failed it meanwhile, as when
    // its order is cancelled, and that must stand.
    void recordSend(qint64 id, qint64 attempts, const HttpAnswer &answer)
    {
        Db &db = engine_.db();
        const int status = *answer.status;
        if (status == 200) {
            const SendReceipt receipt = readSendReceipt(answer.body);
            const QString &state = receipt.status;
            const auto &serverId = receipt.serverId;
            if (state == QLatin1String("failed")) {
                db.run(QStringLiteral("update message_outbox set status = 'failed', error = ?, attempts = attempts + 1, "
                                      "attachment = null, sent_at = null where id = ? and status = 'queued' and attempts = ?"),
                       {receipt.error.value_or(QStringLiteral("failed")), id, attempts});
                if (db.changes() > 0)
                    ++report_.failed;
            } else {
                db.run(QStringLiteral("update message_outbox set status = ?, server_id = ?, error = null, sent_at = ?, "
                                      "attempts = attempts + 1, attachment = null where id = ? and status = 'queued' "
                                      "and attempts = ?"),
                       {state, serverId ? QVariant(*serverId) : QVariant(), engine_.clock(), id, attempts});
                // The relay has the message even when the row was failed meanwhile:
                // its id is kept, its status and error are not touched.
                if (db.changes() == 0 && serverId)
                    db.run(QStringLiteral("update message_outbox set server_id = ? where id = ?"), {*serverId, id});
                ++report_.sent;
            }
            backoff_.remove(id);
            sendNext();
            return;
        }
        const auto error = answerText(answerObject(answer.body), QStringLiteral("error"));
        if (status == 403 || status == 429) {
            // Access or rate refused: the row keeps its attempts and waits for a later flush.
            const QString code = error.value_or(MessageSender::kRefusedCode);
            db.run(QStringLiteral("update message_outbox set error = ?, sent_at = null where id = ? and status = 'queued' "
                                  "and attempts = ?"),
                   {code, id, attempts});
            report_.errorCode = code;
            pollNext();
            return;
        }
        const qint64 n = attempts + 1;
        const bool failed = status == 400 || n >= MessageSender::kMaxAttempts;
        db.run(QStringLiteral("update message_outbox set status = ?, error = ?, attempts = ?, sent_at = null where id = ? "
                              "and status = 'queued' and attempts = ?"),
               {failed ? QStringLiteral("failed") : QStringLiteral("queued"),
                error.value_or(QStringLiteral("http_") + QString::number(status)), n, id, attempts});
        const bool changed = db.changes() > 0;
        if (changed && !failed)
            backoff_.insert(id, MessageSender::Backoff{engine_.clock() + MessageSender::backoffMs(n), n, 0});
        else
            backoff_.remove(id);
        if (changed && failed)
            ++report_.failed;
        if (!report_.errorCode)
            report_.errorCode = QStringLiteral("server_error");
        sendNext();
    }

    struct Polled {
        qint64 rowId;
        QString status;
    };

    void pollNext()
    {
        if (!pollLoaded_) {
            pollLoaded_ = true;
            const auto rows = engine_.db().query(
                QStringLiteral("select id, server_id, status from message_outbox where status in ('sent', 'delivered') "
                               "and server_id is not null and created_at > ? order by id"),
                {engine_.clock() - MessageSender::kPollWindowMs});
            for (const Row &r : rows)
                polled_.insert(r.text(u"server_id"), Polled{r.integer(u"id"), r.text(u"status")}); // last row wins
            pending_ = polled_.keys();
        }
        if (pending_.isEmpty()) {
            finish();
            return;
        }
        const QStringList batch = pending_.mid(0, MessageSender::kPollBatch);
        pending_.remove(0, batch.size());
        QStringList encoded;
        for (const QString &serverId : batch)
            encoded << QString::fromLatin1(QUrl::toPercentEncoding(serverId));
        request(QByteArrayLiteral("GET"), kStatusPath + QStringLiteral("?ids=") + encoded.join(QLatin1Char(',')),
                QByteArray(), [this](const HttpAnswer &answer) { recordPoll(answer); });
    }

    void recordPoll(const HttpAnswer &answer)
    {
        if (*answer.status == 200) {
            for (const RelayStatus &entry : readStatusList(answer.body)) {
                auto it = polled_.find(entry.serverId);
                if (it == polled_.end() || it->status == entry.status)
                    continue;
                engine_.db().run(QStringLiteral("update message_outbox set status = ?, error = ? where id = ?"),
                                 {entry.status, entry.error ? QVariant(*entry.error) : QVariant(), it->rowId});
                it->status = entry.status;
                if (entry.status == QLatin1String("failed"))
                    ++report_.failed;
            }
        }
        pollNext();
    }

    Engine &engine_;
    QNetworkAccessManager *nam_;
    QString base_;
    TimeLimits limits_;
    HeaderList headers_;
    Backoffs &backoff_;
    QPromise<FlushReport> promise_;
    FlushReport report_;
    qint64 lastId_ = 0;
    bool pollLoaded_ = false;
    QMap<QString, Polled> polled_;
    QStringList pending_;
};

} // namespace

MessageSender::MessageSender(Engine &engine, QObject *parent) : QObject(parent), engine_(engine) {}

QString MessageSender::relayUrl()
{
    return ::relayUrl(engine_);
}

bool MessageSender::configured()
{
    return isSafeRelayAddress(relayUrl()) && !relayAccessKey(engine_).isEmpty();
}

HeaderList MessageSender::appInfoHeaders()
{
    return ::appInfoHeaders(engine_);
}

QFuture<FlushReport> MessageSender::flush()
{
    if (!configured())
        return QtFuture::makeReadyFuture(FlushReport{0, 0, QStringLiteral("not_configured")});
    // Waits long over belong to rows sent, failed or cancelled since.
    const qint64 now = engine_.clock();
    for (auto it = backoff_.begin(); it != backoff_.end();)
        it = it->until + kLongestBackoffMs < now ? backoff_.erase(it) : std::next(it);
    auto *run = new FlushRun(engine_, relayUrl(), limits_, backoff_, this);
    QFuture<FlushReport> future = run->future();
    run->start();
    return future;
}

QFuture<ConnectionTest> MessageSender::testConnection()
{
    const QString base = relayUrl();
    if (base.isEmpty() || relayAccessKey(engine_).isEmpty())
        return QtFuture::makeReadyFuture(ConnectionTest{false, relayMissingText()});
    const QUrl url(base + kAccountPath, QUrl::StrictMode);
    if (!isSafeRelayAddress(base) || !url.isValid())
        return QtFuture::makeReadyFuture(ConnectionTest{false, badAddressText()});
    auto promise = std::make_shared<QPromise<ConnectionTest>>();
    promise->start();
    auto *nam = new QNetworkAccessManager(this);
    QNetworkReply *reply = nam->get(serviceRequest(url, relayHeaders(engine_)));
    const int connectMs = limits_.connect > 0 ? std::min(limits_.connect, kTestConnectMs) : kTestConnectMs;
    watchTimeLimits(reply, TimeLimits{connectMs, limits_.open, limits_.response});
    connect(reply, &QNetworkReply::finished, nam, [nam, reply, promise] {
        nam->deleteLater(); // takes the reply with it and closes the connection
        promise->addResult(connectionResult(readAnswer(reply)));
        promise->finish();
    });
    return promise->future();
}
