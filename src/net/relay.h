#pragma once
// What every request to the relay service shares: the base address, the rule
// that decides whether it may be used, the installation's identity headers, the
// time limits of one request, and the reading of its answer. The message sender,
// the release check and the about content all go through here.

#include "vocabulary/settings.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>

#include <optional>

class QNetworkReply;
class QObject;

// Header names, defined once for every request to the service.
inline const QByteArray kAccessKeyHeader = QByteArrayLiteral("x-relay-key");
inline const QByteArray kDeviceIdHeader = QByteArrayLiteral("x-device-id");

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// The setting relay_url trimmed, or the default address when it is empty, with
// every trailing "/" removed.
QString relayUrl(SettingsAccess &settings);

// Only https, or http to this machine (for local testing), may carry customer
// data and the access key; any other address counts as not configured.
bool isSafeRelayAddress(const QString &base);

// The stored access key, trimmed ("" when none).
QString relayAccessKey(SettingsAccess &settings);

// The stored device identifier, or "" when none was made yet.
QString deviceId(SettingsAccess &settings);
// Makes and stores the device identifier once; later calls return the stored one.
QString ensureDeviceId(SettingsAccess &settings);

// "x-app-version", "x-app-platform" and "x-tax-ready", in that order.
HeaderList appInfoHeaders(SettingsAccess &settings);
// The access-key and device headers followed by appInfoHeaders.
HeaderList relayHeaders(SettingsAccess &settings);

// Limits of one request in milliseconds; 0 means no limit. `connect` runs from
// the start of the socket connection, `open` from the start of the request, both
// until the request is sent; `response` from then until the answer is complete.
struct TimeLimits {
    int connect = 0;
    int open = 0;
    int response = 0;
};

// A GET or POST request that never follows redirects (so headers and bodies never
// reach another host) and carries `headers`.
QNetworkRequest serviceRequest(const QUrl &url, const HeaderList &headers = {});

// Aborts `reply` when one of its phases outlasts its limit.
void watchTimeLimits(QNetworkReply *reply, const TimeLimits &limits);

// The answer of one finished request. `status` is absent when the server was not
// reached, did not answer in time or the connection broke: the "offline" case.
struct HttpAnswer {
    std::optional<int> status;
    QByteArray body;
};
HttpAnswer readAnswer(QNetworkReply *reply);
// Only the status part of readAnswer, for callers that stream the body themselves.
std::optional<int> answerStatus(QNetworkReply *reply);

// The body as text when it is valid UTF-8, else nothing.
std::optional<QString> strictUtf8(const QByteArray &body);

// The body as a JSON object: an object stays as it is, anything else (an array,
// a scalar, or a body that does not parse) is wrapped as {"list": value}, with
// null for a body that does not parse.
QJsonObject answerObject(const QByteArray &body);

// A JSON number as text: a whole number within the 64-bit range as plain digits,
// any other (a fraction, 1e300) in its shortest exact form.
QString jsonNumberText(double value);

// A text value of an answer, or nothing when the key is missing or not text.
std::optional<QString> answerText(const QJsonObject &answer, const QString &key);

// The body as a JSON object when it is valid UTF-8 and parses as one.
std::optional<QJsonObject> jsonObject(const QByteArray &body);

// A JSON document fetched from the service: the object and the body as received.
struct FetchedJson {
    QJsonObject object;
    QByteArray body;
};
// A GET on a client of its own (closed with the answer). Gives the document on
// HTTP 200 with a body that jsonObject accepts, and nothing on any other outcome:
// another status, an unusable body, a connection failure or a time-out.
QFuture<std::optional<FetchedJson>> fetchJson(QObject *context, const QUrl &url, const HeaderList &headers,
                                              const TimeLimits &limits);
