/*
 * Builds WhatsApp template messages, posts them and media files over HTTP, and reduces each
 * finished request to a CloudResult. sendTemplate and uploadMedia both hand their reply to watch,
 * which notes on the reply whether any of the request left and, at the end, passes status and body
 * to cloudResult. That function holds the decision that matters to the caller: whether repeating
 * the request could send something twice. Calls return at once and the result comes later through
 * the Done callback, so the event loop must be running.
 */
#include "cloud_api.h"

#include "protocol/json_reading.h"
#include "vocabulary/json_text.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

// Produces the body for sendTemplate. The header component appears only with a document, whose
// pair is the media id from an earlier uploadMedia and the file name to show. A parameter of
// blanks only becomes "-", while others go out untrimmed.
QByteArray templateMessageBody(const QString &to, const QString &templateName, const QStringList &params,
                               const QString &language, const std::optional<QPair<QString, QString>> &document,
                               const QString &callbackData)
{
    QJsonArray bodyParams;
    for (const QString &p : params)
        bodyParams.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                      {QStringLiteral("text"), p.trimmed().isEmpty() ? QStringLiteral("-") : p}});
    QJsonArray components;
    if (document)
        components.append(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("header")},
            {QStringLiteral("parameters"),
             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("document")},
                                    {QStringLiteral("document"),
                                     QJsonObject{{QStringLiteral("id"), document->first},
                                                 {QStringLiteral("filename"), document->second}}}}}}});
    components.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("body")},
                                  {QStringLiteral("parameters"), bodyParams}});
    const QJsonObject templ{{QStringLiteral("name"), templateName},
                            {QStringLiteral("language"), QJsonObject{{QStringLiteral("code"), language}}},
                            {QStringLiteral("components"), components}};
    return orderedJsonText({{QStringLiteral("messaging_product"), QStringLiteral("whatsapp")},
                            {QStringLiteral("recipient_type"), QStringLiteral("individual")},
                            {QStringLiteral("to"), to},
                            {QStringLiteral("type"), QStringLiteral("template")},
                            {QStringLiteral("template"), templ},
                            {QStringLiteral("biz_opaque_callback_data"), callbackData}})
        .toUtf8();
}

// Without a status, everything hangs on requestWentOut: false gives Retry, since nothing can have
// arrived, and true gives Uncertain. Both carry the error "offline".
CloudResult cloudResult(std::optional<int> status, const QByteArray &body, bool requestWentOut, const char *idPath)
{
    if (!status)
        return CloudResult{requestWentOut ? CloudResult::Uncertain : CloudResult::Retry, {}, QStringLiteral("offline")};
    // A body that is not a JSON object is read as an empty one, so the lookups below find nothing
    // instead of failing.
    const QJsonObject answer = jsonObject(body).value_or(QJsonObject());
    if (*status >= 200 && *status < 300) {
        // Messages answer {"messages": [{"id": ...}]}, media {"id": ...}.
        const QString id = QByteArray(idPath) == "messages"
                               ? answer.value(QLatin1String("messages")).toArray().at(0).toObject().value(QLatin1String("id")).toString()
                               : answer.value(QLatin1String("id")).toString();
        // A success status without an id may still mean that the message was taken, so it must not
        // count as Retry.
        if (id.isEmpty())
            return CloudResult{CloudResult::Uncertain, {}, QStringLiteral("no_id")};
        return CloudResult{CloudResult::Accepted, id, {}};
    }
    const QJsonValue code = answer.value(QLatin1String("error")).toObject().value(QLatin1String("code"));
    // The API's own numeric code is preferred. A 400 whose body has none, such as a plain HTML
    // page, becomes "http_400".
    const QString error = code.isDouble() ? QStringLiteral("wa_") + jsonNumberText(code.toDouble())
                                          : QStringLiteral("http_") + QString::number(*status);
    // The status alone decides here, not the error code: 429 and 503 are worth another try, while
    // 400, 404 or an unfollowed 302 end as Refused.
    if (*status == 429 || *status >= 500)
        return CloudResult{CloudResult::Retry, {}, error};
    return CloudResult{CloudResult::Refused, {}, error};
}

CloudApi::CloudApi(const RelayConfig &config, QObject *parent)
    : QObject(parent), config_(config), nam_(new QNetworkAccessManager(this))
{
}

namespace {
constexpr char kWentOut[] = "relayWentOut";
}

// Must be called right after the post, before control returns to the event loop, so that no signal
// is missed. The flag is kept as a property on the reply, which gives each request its own and
// lets it go with the reply.
void CloudApi::watch(QNetworkReply *reply, const char *idPath, const Done &done)
{
    connect(reply, &QNetworkReply::requestSent, reply, [reply] { reply->setProperty(kWentOut, true); });
    // Upload progress counts too: once some bytes of the body have left, the request can no longer
    // be called unsent.
    connect(reply, &QNetworkReply::uploadProgress, reply, [reply](qint64 sent, qint64) {
        if (sent > 0)
            reply->setProperty(kWentOut, true);
    });
    connect(reply, &QNetworkReply::finished, this, [reply, idPath, done] {
        // The reply is still emitting its signal here, so it is deleted later from the event loop;
        // it stays valid for the reads below.
        reply->deleteLater();
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply->error();
        // Connection-level errors mean no whole answer came; the others carry a status.
        const bool broken = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
                            || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
        std::optional<int> status;
        if (!broken && code.isValid())
            status = code.toInt();
        done(cloudResult(status, status ? reply->readAll() : QByteArray(), reply->property(kWentOut).toBool(), idPath));
    });
}

void CloudApi::sendTemplate(const QByteArray &body, const Done &done)
{
    QNetworkRequest request(QUrl(config_.cloudApiBase + QLatin1Char('/') + config_.phoneNumberId + QStringLiteral("/messages")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + config_.cloudToken.toUtf8());
    request.setTransferTimeout(config_.cloudTimeoutMs);
    // Redirects are not followed, so the post and its bearer token go to the configured address
    // only; a 3xx comes back as a status.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    watch(nam_->post(request, body), "messages", done);
}

void CloudApi::uploadMedia(const QByteArray &data, const QString &fileName, const Done &done)
{
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart product;
    product.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"messaging_product\""));
    product.setBody("whatsapp");
    QHttpPart type;
    type.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"type\""));
    type.setBody("application/pdf");
    QHttpPart file;
    QString safeName = fileName;
    // A quote would end the quoted file name early and a line break would end the header line, so
    // they are removed: a"b.pdf is sent as ab.pdf.
    safeName.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(safeName));
    file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/pdf"));
    file.setBody(data);
    multi->append(product);
    multi->append(type);
    multi->append(file);
    QNetworkRequest request(QUrl(config_.cloudApiBase + QLatin1Char('/') + config_.phoneNumberId + QStringLiteral("/media")));
    request.setRawHeader("Authorization", "Bearer " + config_.cloudToken.toUtf8());
    request.setTransferTimeout(config_.cloudTimeoutMs);
    QNetworkReply *reply = nam_->post(request, multi);
    // The request reads from the multipart object while it is running, so that object must live as
    // long as the reply; as its child it is deleted together with it.
    multi->setParent(reply);
    watch(reply, "media", done);
}
