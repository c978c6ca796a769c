/*
 * Answers HTTP calls the way the messaging service would and plays its webhook back to a relay. A
 * call enters through handle, which records known paths in uploads or messages, emits called and
 * sends an answer; answerMessage, when set, chooses that answer for messages. playStatuses sends
 * nothing itself: it stores settings that handle reads for later messages, so it must come before
 * them. The timed statuses go through postStatus, which builds and signs a body, and then
 * postWebhook, which sends it and waits.
 */
#include "fake_cloud_api.h"

#include "vocabulary/json_text.h"
#include "webhook.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <chrono>

FakeCloudApi::FakeCloudApi(QObject *parent)
    : QObject(parent),
      server_([this](const HttpRequest &r, const std::shared_ptr<HttpExchange> &e) { handle(r, e); }, this)
{
}

// Port 0 lets the system choose one, so base() gives a usable address after this has succeeded,
// not before.
bool FakeCloudApi::listen(quint16 port)
{
    return server_.listen(QHostAddress::LocalHost, port);
}

QString FakeCloudApi::base() const
{
    return QStringLiteral("http://127.0.0.1:%1/v19.0").arg(server_.port());
}

// Counts refused and unanswered messages too, since handle records a message whatever its answer
// is. A missing id reads as an empty string, so an empty argument counts the messages without one.
int FakeCloudApi::callsFor(const QString &callbackData) const
{
    int n = 0;
    for (const CloudCall &c : messages)
        if (c.json.value(QLatin1String("biz_opaque_callback_data")).toString() == callbackData)
            ++n;
    return n;
}

void FakeCloudApi::handle(const HttpRequest &r, const std::shared_ptr<HttpExchange> &exchange)
{
    CloudCall call{r.path, r.header("authorization"), r.body, {}, {},
                   std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count()};
    if (r.method == "POST" && r.path.endsWith("/media")) {
        // Uploads and messages share one counter: an upload followed by a message gives media.1
        // and wamid.fake.2.
        call.wamid = QStringLiteral("media.%1").arg(nextId_++);
        uploads << call;
        exchange->respondJson(200, orderedJsonText({{QStringLiteral("id"), call.wamid}}).toUtf8());
        emit called();
        return;
    }
    // An unknown path is answered but not recorded, and called is not emitted for it.
    if (r.method != "POST" || !r.path.endsWith("/messages")) {
        exchange->respondJson(404, "{\"error\":{\"code\":100,\"message\":\"unknown path\"}}");
        return;
    }
    // A body that is not a JSON object gives an empty object here; the raw bytes stay in
    // call.body.
    call.json = QJsonDocument::fromJson(r.body).object();
    const CloudAnswer answer = answerMessage ? answerMessage(call) : CloudAnswer{};
    QByteArray body = answer.body;
    if (answer.status == 200 && body.isEmpty()) {
        call.wamid = QStringLiteral("wamid.fake.%1").arg(nextId_++);
        body = "{\"messaging_product\":\"whatsapp\",\"messages\":[{\"id\":\"" + call.wamid.toUtf8() + "\"}]}";
    }
    // Recorded before the answer leaves, so a relay that has its answer is sure to be in the list.
    // answerMessage ran earlier and sees the list without the current call.
    messages << call;
    emit called();
    if (answer.hang)
        return; // the exchange is dropped with the connection
    // Captured by value: a delayed send runs after this function has returned, and the shared
    // pointer keeps the exchange alive until then.
    auto send = [exchange, status = answer.status, body] { exchange->respondJson(status, body); };
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, this, send);
    else
        send();
    // deliveredMs_ is -1 until playStatuses is called, so no statuses are posted by default. Both
    // delays count from here, not from the moment a delayed answer goes out.
    if (answer.status == 200 && deliveredMs_ >= 0) {
        const QString wamid = call.wamid;
        const QString ref = call.json.value(QLatin1String("biz_opaque_callback_data")).toString();
        QTimer::singleShot(deliveredMs_, this, [this, wamid, ref] {
            postStatus(playBase_, playSecret_, wamid, QStringLiteral("delivered"), ref);
        });
        QTimer::singleShot(readMs_, this, [this, wamid, ref] {
            postStatus(playBase_, playSecret_, wamid, QStringLiteral("read"), ref);
        });
    }
}

void FakeCloudApi::playStatuses(const QString &relayBase, const QByteArray &secret, int deliveredMs, int readMs)
{
    playBase_ = relayBase;
    playSecret_ = secret;
    deliveredMs_ = deliveredMs;
    readMs_ = readMs;
}

int FakeCloudApi::postStatus(const QString &relayBase, const QByteArray &secret, const QString &wamid,
                             const QString &status, const QString &callbackData, int errorCode)
{
    QJsonObject entry{{QStringLiteral("id"), wamid},
                      {QStringLiteral("status"), status},
                      {QStringLiteral("timestamp"), QStringLiteral("1765000000")},
                      {QStringLiteral("recipient_id"), QStringLiteral("966500000000")}};
    if (!callbackData.isEmpty())
        entry.insert(QStringLiteral("biz_opaque_callback_data"), callbackData);
    if (errorCode)
        entry.insert(QStringLiteral("errors"),
                     QJsonArray{QJsonObject{{QStringLiteral("code"), errorCode}, {QStringLiteral("title"), QStringLiteral("x")}}});
    const QJsonObject notification{
        {QStringLiteral("object"), QStringLiteral("whatsapp_business_account")},
        {QStringLiteral("entry"),
         QJsonArray{QJsonObject{
             {QStringLiteral("id"), QStringLiteral("1")},
             {QStringLiteral("changes"),
              QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("messages")},
                                     {QStringLiteral("value"),
                                      QJsonObject{{QStringLiteral("messaging_product"), QStringLiteral("whatsapp")},
                                                  {QStringLiteral("statuses"), QJsonArray{entry}}}}}}}}}}};
    // The signature covers exact bytes, so the text is serialised once and the same bytes are
    // signed and sent.
    const QByteArray body = QJsonDocument(notification).toJson(QJsonDocument::Compact);
    return postWebhook(relayBase, body, webhookSignature(secret, body));
}

int FakeCloudApi::postWebhook(const QString &relayBase, const QByteArray &body, const QByteArray &signature)
{
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(relayBase + QStringLiteral("/v1/webhook")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Hub-Signature-256", signature);
    request.setTransferTimeout(10000);
    QNetworkReply *reply = nam.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The nested loop keeps this thread's sockets and timers running while it waits. The transfer
    // timeout also ends in finished, and the missing status attribute then reads as 0.
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}
