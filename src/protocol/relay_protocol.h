#pragma once
// The relay service's protocol, written once for both of its sides: the cashier
// writes the requests and reads the answers, the relay reads the requests and
// writes the answers. Header names, paths, the message body, the send receipt,
// the status list and the error answers live here and nowhere else.

#include "protocol/json_reading.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// ---- headers every request to the service carries
inline const QByteArray kAccessKeyHeader = QByteArrayLiteral("x-relay-key");
inline const QByteArray kDeviceIdHeader = QByteArrayLiteral("x-device-id");
inline const QByteArray kAppVersionHeader = QByteArrayLiteral("x-app-version");
inline const QByteArray kAppPlatformHeader = QByteArrayLiteral("x-app-platform");
inline const QByteArray kTaxReadyHeader = QByteArrayLiteral("x-tax-ready");

// ---- paths
inline const QString kMessagesPath = QStringLiteral("/v1/messages");
inline const QString kStatusPath = QStringLiteral("/v1/status"); // ?ids=a,b,c
// The account's usage: GET, answering {"used": n, "quota": m}.
inline const QString kAccountPath = QStringLiteral("/v1/account");
inline const QString kAppPath = QStringLiteral("/v1/app");
inline const QString kAppDownloadPath = QStringLiteral("/v1/app/download/"); // + platform
inline const QString kAboutPath = QStringLiteral("/about");

// Server ids per status request, so the address stays short enough for any server.
constexpr int kStatusIdsPerRequest = 100;

// ---- error codes of refusals ({"error": code})
namespace relayerror {
inline const QString invalidKey = QStringLiteral("invalid_key");       // 403: no such key, or revoked
inline const QString quotaExceeded = QStringLiteral("quota_exceeded"); // 403: the month's messages are used up
inline const QString shopSuspended = QStringLiteral("shop_suspended"); // 403
inline const QString rateLimited = QStringLiteral("rate_limited");     // 429
inline const QString badJson = QStringLiteral("bad_json");             // 400: not a UTF-8 JSON object
inline const QString badRequest = QStringLiteral("bad_request");       // 400: a field missing or of the wrong kind
inline const QString badPhone = QStringLiteral("bad_phone");           // 400: "to" is not 966 and nine digits
inline const QString unknownTemplate = QStringLiteral("unknown_template");
inline const QString badParams = QStringLiteral("bad_params");
inline const QString badDocument = QStringLiteral("bad_document");
inline const QString badIds = QStringLiteral("bad_ids");
} // namespace relayerror

// {"error": code}
QByteArray errorBody(const QString &code);

// ---- templates
inline const QString kOrderReadyTemplate = QStringLiteral("order_ready");
inline const QString kOrderInvoiceTemplate = QStringLiteral("order_invoice");
// The template's parameter keys in the order of its text (the WhatsApp template's
// {{1}}, {{2}}, ...); empty for a template the service does not know.
QStringList templateParamKeys(const QString &templateName);
// Whether the template carries the invoice as a document.
bool templateTakesDocument(const QString &templateName);

// International Saudi mobile number as the outbox stores it: "966" and nine digits.
bool validRecipient(const QString &to);

// ---- POST /v1/messages
struct MessageDocument {
    QString filename;
    QByteArray data;
    bool operator==(const MessageDocument &) const = default;
};

// The body, keys in this order: "to", "template", "client_ref", "params" (the
// stored text when it is a JSON object, else {}), and "document" with "filename"
// and "base64" only when there is one.
QByteArray messageRequestBody(const QString &to, const QString &templateName, const QString &clientRef,
                              const QString &paramsText, const std::optional<MessageDocument> &document);

// A message as the relay reads it.
struct MessageRequest {
    QString to;
    QString templateName;
    QString clientRef;
    // The template's values in its parameter order, each as text (a number in
    // its exact JSON form).
    QStringList params;
    std::optional<MessageDocument> document;
    bool operator==(const MessageRequest &) const = default;
};
// Longest client_ref and document the relay takes.
constexpr int kMaxClientRefLength = 64;
constexpr qsizetype kMaxDocumentBytes = 8 * 1024 * 1024;
constexpr int kMaxParamLength = 1024;
// The message, or the error code of a 400 answer.
std::variant<MessageRequest, QString> readMessageRequest(const QByteArray &body);

// ---- the send receipt (200 answer of a POST)
// The message's state ("sent", "delivered", "read" or "failed"; an unknown or
// missing one counts as "sent", since the relay has the message), its id at the
// relay and the relay's error text.
struct SendReceipt {
    QString status;
    std::optional<QString> serverId;
    std::optional<QString> error;
    bool operator==(const SendReceipt &) const = default;
};
SendReceipt readSendReceipt(const QByteArray &body);
// {"id": id, "status": status} with "error" when given.
QByteArray sendReceiptBody(const SendReceipt &receipt);

// The states the relay reports, on sending and on polling.
bool isRelayStatus(const QString &status);

// ---- GET /v1/status?ids=
// One entry of a status answer: a message id with a known state. Entries without
// an id or with an unknown state are left out.
struct RelayStatus {
    QString serverId;
    QString status;
    std::optional<QString> error;
    bool operator==(const RelayStatus &) const = default;
};
QList<RelayStatus> readStatusList(const QByteArray &body);
// {"list": [{"id", "status", "error" when there is one}, ...]}
QByteArray statusListBody(const QList<RelayStatus> &list);
// The ids of a status request's query (the value of "ids", percent-encoded and
// joined with ","), or nothing when the query is malformed or asks for more than
// kStatusIdsPerRequest ids.
std::optional<QStringList> readStatusIds(const QByteArray &query);

// ---- GET /v1/account
QByteArray accountBody(qint64 used, qint64 quota);
