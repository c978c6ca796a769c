#pragma once
// A stand-in for the WhatsApp Cloud API on 127.0.0.1: it takes template messages
// (POST /v19.0/<phone id>/messages) and media uploads (/media), records each with
// its body, answers with ids of its own, and can refuse, answer late or never.
// It also plays the Cloud API's webhook: signed status notifications posted to a
// relay.

#include "http_server.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>

struct CloudCall {
    QByteArray path;
    QByteArray authorization;
    QByteArray body;
    QJsonObject json; // the message's body (empty for a media upload)
    QString wamid;    // the id answered, when one was
    qint64 atNs = 0;  // when it came, on the steady clock
};

struct CloudAnswer {
    int status = 200;
    QByteArray body;  // empty: the usual answer with a new id
    bool hang = false; // never answer
    int delayMs = 0;
};

class FakeCloudApi : public QObject {
    Q_OBJECT

public:
    explicit FakeCloudApi(QObject *parent = nullptr);
    bool listen(quint16 port = 0);
    // What the relay takes as WA_API_BASE.
    QString base() const;

    QList<CloudCall> messages;
    QList<CloudCall> uploads;

    // Decides the answer to each message call (default: accepted at once).
    std::function<CloudAnswer(const CloudCall &)> answerMessage;

    // The messages' "to" values, and how often each callback id came.
    int callsFor(const QString &callbackData) const;

    // Posts one signed status notification to `relayBase`'s webhook, signed with
    // `secret`; gives the HTTP status (0 without an answer).
    static int postStatus(const QString &relayBase, const QByteArray &secret, const QString &wamid,
                          const QString &status, const QString &callbackData = {}, int errorCode = 0);
    // Posts a raw body with the given signature header.
    static int postWebhook(const QString &relayBase, const QByteArray &body, const QByteArray &signature);

    // After each accepted message, post "delivered" and then "read" to the relay
    // (the development run's behaviour).
    void playStatuses(const QString &relayBase, const QByteArray &secret, int deliveredMs, int readMs);

Q_SIGNALS:
    void called();

private:
    void handle(const HttpRequest &request, const std::shared_ptr<HttpExchange> &exchange);

    HttpServer server_;
    int nextId_ = 1;
    QString playBase_;
    QByteArray playSecret_;
    int deliveredMs_ = -1;
    int readMs_ = -1;
};
