/*
 * Serves the about record from memory: it is read from the settings cache on first use and
 * replaced when a fetch brings a usable document. The cache keeps the raw body, so stored and
 * fetched text pass the same field checks in About::fromJson. A fetch whose address is refused
 * gives a future that has already finished with nothing.
 */
#include "about/legal_service.h"

#include "domain/engine.h"
#include "vocabulary/settings.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QUrl>

#include <memory>

static std::optional<About> parseAbout(const QByteArray &utf8)
{
    const auto object = jsonObject(utf8);
    return object ? About::fromJson(*object) : std::nullopt;
}

LegalService::LegalService(Engine &engine, QObject *parent) : QObject(parent), engine_(engine) {}

About LegalService::load()
{
    const QString stored = engine_.setting(SettingKey::aboutJson).value_or(QString());
    if (stored.isEmpty())
        return About::builtIn();
    return parseAbout(stored.toUtf8()).value_or(About::builtIn());
}

const About &LegalService::about()
{
    if (!about_)
        about_ = load();
    return *about_;
}

QFuture<std::optional<About>> LegalService::fetch()
{
    const QString base = relayUrl(engine_);
    // Strict mode leaves a malformed address invalid instead of repairing it, so the check below
    // can refuse it.
    const QUrl url(base + kAboutPath, QUrl::StrictMode);
    if (!isSafeRelayAddress(base) || !url.isValid())
        return QtFuture::makeReadyFuture(std::optional<About>());

    return fetchJson(this, url, {}, limits_).then(this, [this](const std::optional<FetchedJson> &fetched) {
        std::optional<About> about;
        if (fetched)
            about = About::fromJson(fetched->object);
        // Only a usable document replaces the stored copy, so the cache always holds
        // the last good body. A database failure here fails the future.
        if (about) {
            // Stored first: if this throws, about_ keeps the record it had.
            engine_.setSetting(SettingKey::aboutJson, QString::fromUtf8(fetched->body));
            about_ = about;
        }
        return about;
    });
}
