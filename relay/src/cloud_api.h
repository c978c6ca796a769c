#pragma once
// The WhatsApp Cloud API as the relay uses it: template messages (with the
// invoice's PDF uploaded as media first and sent as the header's document) and
// the reading of its answers into what the dispatcher must do next.

#include "config.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

struct CloudResult {
    enum Kind {
        Accepted,  // the Cloud API took it: `id` is its id (wamid, or the media id)
        Refused,   // an answer that will not change on retry (4xx): `error`
        Retry,     // nothing was sent (no connection) or the Cloud API asked for later (429, 5xx)
        Uncertain, // the request went out and no answer came: it may have been sent
    };
    Kind kind = Retry;
    QString id;
    QString error; // "wa_" + the Cloud API's error code, or "http_" + status
};

// The template message's JSON. Empty values go out as "-", which the Cloud API
// takes where it refuses an empty parameter.
QByteArray templateMessageBody(const QString &to, const QString &templateName, const QStringList &params,
                               const QString &language, const std::optional<QPair<QString, QString>> &document,
                               const QString &callbackData);

// The outcome of one finished Cloud API request. `status` is absent when no HTTP
// answer came; `requestWentOut` tells whether the request had been sent then.
CloudResult cloudResult(std::optional<int> status, const QByteArray &body, bool requestWentOut, const char *idPath);

class CloudApi : public QObject {
    Q_OBJECT

public:
    CloudApi(const RelayConfig &config, QObject *parent = nullptr);

    using Done = std::function<void(const CloudResult &)>;
    void sendTemplate(const QByteArray &body, const Done &done);
    void uploadMedia(const QByteArray &data, const QString &fileName, const Done &done);

private:
    void watch(QNetworkReply *reply, const char *idPath, const Done &done);

    const RelayConfig &config_;
    QNetworkAccessManager *nam_;
};
