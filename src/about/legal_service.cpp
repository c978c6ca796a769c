#include "about/legal_service.h"

#include "domain/engine.h"
#include "domain/settings.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QUrl>

#include <memory>

static std::optional<About> parseAbout(const QByteArray &utf8)
{
    const auto text = strictUtf8(utf8);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return About::fromJson(doc.object());
}

LegalService::LegalService(Engine &engine, QObject *parent) : QObject(parent), engine_(engine) {}

About LegalService::load()
{
    const QString stored = engine_.setting(SettingKey::aboutJson).value_or(QString());
    if (stored.isEmpty())
        return About::builtIn();
    return parseAbout(stored.toUtf8()).value_or(About::builtIn());
}

QFuture<std::optional<About>> LegalService::fetch()
{
    const QString base = relayUrl(engine_);
    const QUrl url(base + QStringLiteral("/about"), QUrl::StrictMode);
    if (!isSafeRelayAddress(base) || !url.isValid())
        return QtFuture::makeReadyFuture(std::optional<About>());

    auto promise = std::make_shared<QPromise<std::optional<About>>>();
    promise->start();
    // One client per fetch; deleting it closes the connection.
    auto *nam = new QNetworkAccessManager(this);
    QNetworkReply *reply = nam->get(serviceRequest(url));
    watchTimeLimits(reply, limits_);
    connect(reply, &QNetworkReply::finished, this, [this, nam, reply, promise] {
        nam->deleteLater();
        const HttpAnswer answer = readAnswer(reply);
        std::optional<About> about;
        try {
            if (answer.status == 200) {
                // Only a usable document replaces the stored copy, so the cache always
                // holds the last good body.
                about = parseAbout(answer.body);
                if (about)
                    engine_.setSetting(SettingKey::aboutJson, QString::fromUtf8(answer.body));
            }
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        promise->addResult(about);
        promise->finish();
    });
    return promise->future();
}
