#pragma once
// The relay's endpoints over PostgreSQL: what shops call (messages, status,
// account, release, about) and what the Cloud API calls (the webhook). Each
// request is answered from the database at once; sending happens in the
// dispatcher, from the queue.

#include "config.h"
#include "http.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

class PgConnection;

struct ApiResponse {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 shopId = 0; // for the request's log line; 0 when no shop was known
};

// The SHA-256 kept for an access key.
QByteArray accessKeyHash(const QString &key);

class RelayApi {
public:
    // `queued` is called after a message was stored, to wake this process's dispatcher.
    RelayApi(PgConnection &db, const RelayConfig &config, std::function<void()> queued);

    ApiResponse handle(const HttpRequest &request);

    static inline const QByteArray kWebhookPath = QByteArrayLiteral("/v1/webhook");

private:
    struct Shop {
        qint64 id = 0;
        qint64 quota = 0;
        int ratePerMinute = 0;
    };
    // The shop of the request's key (recording its device), or the refusal.
    std::optional<Shop> authenticate(const HttpRequest &request, ApiResponse *refusal);

    ApiResponse postMessage(const HttpRequest &request);
    ApiResponse status(const HttpRequest &request);
    ApiResponse account(const HttpRequest &request);
    ApiResponse release(const HttpRequest &request);
    ApiResponse download(const HttpRequest &request, const QByteArray &platform);
    ApiResponse about();
    ApiResponse webhookHandshake(const HttpRequest &request);
    ApiResponse webhook(const HttpRequest &request);

    PgConnection &db_;
    const RelayConfig &config_;
    std::function<void()> queued_;
};

// Applies Cloud API statuses to the messages (shared with the tests' checks):
// a state only moves forward (sent, delivered, failed, read), and a message whose
// send was uncertain is found by the id it carried.
void applyWebhookStatuses(PgConnection &db, const QByteArray &body);
