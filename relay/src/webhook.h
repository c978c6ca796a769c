#pragma once
// The Cloud API's webhook: its signature (HMAC-SHA256 of the body with the app
// secret, "sha256=" + hex in X-Hub-Signature-256), the subscription handshake,
// and the message statuses it carries.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Whether `signatureHeader` is the body's signature, compared in constant time.
bool validWebhookSignature(const QByteArray &appSecret, const QByteArray &body, const QByteArray &signatureHeader);
// "sha256=" + lower-case hex of the body's HMAC (what the Cloud API sends).
QByteArray webhookSignature(const QByteArray &appSecret, const QByteArray &body);
// Constant-time comparison of two secrets (length aside).
bool sameSecret(const QByteArray &a, const QByteArray &b);

struct WebhookStatus {
    QString wamid;        // the Cloud API's message id
    QString status;       // "sent", "delivered", "read" or "failed"
    QString error;        // for "failed": "wa_" + the Cloud API's error code, else empty
    QString callbackData; // biz_opaque_callback_data: our message id
    bool operator==(const WebhookStatus &) const = default;
};
// The statuses of a notification (entry[].changes[].value.statuses[]), only those
// with an id and one of the four states; nothing when the body is not a JSON object.
std::optional<QList<WebhookStatus>> readWebhookStatuses(const QByteArray &body);
