/*
 * Turns stored settings into the relay's address and headers, and turns a finished reply into an
 * HTTP status with its body, or no status at all. A caller builds the request with serviceRequest,
 * hands it to a network manager and calls watchTimeLimits at once, so the timers see the reply's
 * signals. A time-out leaves its mark as a property on the reply, which answerStatus reads once
 * the reply has finished. fetchJson runs this whole sequence itself, on a client that ends with
 * the answer.
 */
#include "net/relay.h"

#include "vocabulary/settings.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QTimer>
#include <QUrl>
#include <QUuid>

QString relayUrl(SettingsAccess &settings)
{
    QString base = settings.setting(SettingKey::relayUrl).value_or(QString()).trimmed();
    if (base.isEmpty())
        base = kDefaultRelayUrl;
    // Runs after the default was chosen, so a setting of only "//" ends up empty instead of
    // becoming the default, and isSafeRelayAddress then refuses it.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

static bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isSafeRelayAddress(const QString &base)
{
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

QString relayAccessKey(SettingsAccess &settings)
{
    return settings.setting(SettingKey::relayAccessKey).value_or(QString()).trimmed();
}

QString deviceId(SettingsAccess &settings)
{
    return settings.setting(SettingKey::deviceId).value_or(QString()).trimmed();
}

QString ensureDeviceId(SettingsAccess &settings)
{
    QString id = deviceId(settings);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        settings.setSetting(SettingKey::deviceId, id);
    }
    return id;
}

// Present even when empty: Qt leaves out a header whose value is null.
static QByteArray headerValue(const QString &text)
{
    return text.isEmpty() ? QByteArray("") : text.toUtf8();
}

HeaderList appInfoHeaders(SettingsAccess &settings)
{
    return {
        {kAppVersionHeader, headerValue(settings.setting(SettingKey::appVersion).value_or(QString()))},
        // The service serves Windows releases; development builds on other
        // systems present themselves the same way.
        {kAppPlatformHeader, QByteArrayLiteral("windows")},
        {kTaxReadyHeader, settings.taxInvoicing() ? QByteArrayLiteral("1") : QByteArrayLiteral("0")},
    };
}

HeaderList relayHeaders(SettingsAccess &settings)
{
    // deviceId only reads, so the device header goes out empty until ensureDeviceId has stored an
    // identifier.
    HeaderList headers = {
        {kAccessKeyHeader, headerValue(relayAccessKey(settings))},
        {kDeviceIdHeader, headerValue(deviceId(settings))},
    };
    headers << appInfoHeaders(settings);
    return headers;
}

QNetworkRequest serviceRequest(const QUrl &url, const HeaderList &headers)
{
    QNetworkRequest request(url);
    // A redirect therefore arrives as an ordinary 3xx status, which fetchJson reports as no
    // document.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return request;
}

void watchTimeLimits(QNetworkReply *reply, const TimeLimits &limits)
{
    // One timer per phase, owned by the reply so they end with it.
    auto arm = [reply](int ms) -> QTimer * {
        if (ms <= 0)
            return nullptr;
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setInterval(ms);
        QObject::connect(timer, &QTimer::timeout, reply, [reply] {
            // Must be set before abort(), which emits finished before it returns, so handlers
            // already read the answer during that call.
            reply->setProperty("laundryTimedOut", true);
            reply->abort();
        });
        return timer;
    };
    QTimer *open = arm(limits.open);
    QTimer *connect = arm(limits.connect);
    QTimer *response = arm(limits.response);
    if (open)
        open->start();
    // A reused connection never emits this signal, so only the open limit covers such a request.
    // With connect 10000 and open 15000, a socket that starts connecting after 8 seconds is cut
    // off at 15, not 18.
    if (connect)
        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, connect, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [open, connect, response] {
        if (open)
            open->stop();
        if (connect)
            connect->stop();
        if (response)
            response->start();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [open, connect, response] {
        for (QTimer *t : {open, connect, response})
            if (t)
                t->stop();
    });
}

std::optional<int> answerStatus(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    // Connection and proxy errors, and a broken protocol, mean the answer never
    // (fully) came; the other errors stand for HTTP statuses the server did send
    // (400, for one, arrives as ProtocolInvalidOperationError).
    const bool broken = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
                        || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status alone proves nothing: if the connection drops after the headers, the attribute may
    // hold 200 while the error is RemoteHostClosedError, and the answer still counts as absent. A
    // 404 gives ContentNotFoundError, outside the broken range, so 404 is returned.
    if (broken || reply->property("laundryTimedOut").toBool() || !status.isValid())
        return std::nullopt;
    return status.toInt();
}

HttpAnswer readAnswer(QNetworkReply *reply)
{
    HttpAnswer answer;
    answer.status = answerStatus(reply);
    if (answer.status)
        answer.body = reply->readAll();
    return answer;
}

QFuture<std::optional<FetchedJson>> fetchJson(QObject *context, const QUrl &url, const HeaderList &headers,
                                              const TimeLimits &limits)
{
    // Shared because QPromise cannot be copied and must outlive this function. If context is
    // destroyed first, the client and handler go with it, and dropping the unfinished promise
    // cancels the future.
    auto promise = std::make_shared<QPromise<std::optional<FetchedJson>>>();
    promise->start();
    auto *nam = new QNetworkAccessManager(context);
    QNetworkReply *reply = nam->get(serviceRequest(url, headers));
    watchTimeLimits(reply, limits);
    QObject::connect(reply, &QNetworkReply::finished, nam, [nam, reply, promise] {
        nam->deleteLater(); // takes the reply with it and closes the connection
        const HttpAnswer answer = readAnswer(reply);
        std::optional<FetchedJson> fetched;
        if (answer.status == 200)
            if (auto object = jsonObject(answer.body))
                fetched = FetchedJson{*object, answer.body};
        // Added even when empty, so a finished future holds a result to read.
        promise->addResult(fetched);
        promise->finish();
    });
    return promise->future();
}
