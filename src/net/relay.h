#pragma once
// What every request to the relay service shares: the base address, the rule
// that decides whether it may be used, the installation's identity headers, the
// time limits of one request, and the reading of its answer. The message sender,
// the release check and the about content all go through here.

#include "protocol/relay_protocol.h"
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
