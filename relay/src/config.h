#pragma once
// The relay's configuration: environment variables, or a file of NAME=value lines
// (--config FILE) that the environment overrides. Secrets (the Cloud API token,
// the app secret, the webhook's verify token) come only from here and are never
// logged.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

struct RelayConfig {
    QByteArray database;                  // RELAY_DATABASE: libpq connection string or URI
    QHostAddress listenHost = QHostAddress::LocalHost; // RELAY_LISTEN host:port (behind the TLS proxy)
    quint16 listenPort = 8080;
    QString cloudApiBase = QStringLiteral("https://graph.facebook.com/v19.0"); // WA_API_BASE
    QString cloudToken;                   // WA_TOKEN
    QString phoneNumberId;                // WA_PHONE_NUMBER_ID
    QString appSecret;                    // WA_APP_SECRET: webhook signatures
    QString verifyToken;                  // WA_VERIFY_TOKEN: webhook subscription handshake
    QString templateLanguage = QStringLiteral("ar"); // WA_TEMPLATE_LANGUAGE
    int senders = 16;                     // RELAY_SENDERS: Cloud API calls in flight per process
    int leaseSeconds = 120;               // RELAY_LEASE_SECONDS: a claimed message left longer is swept
    int cloudTimeoutMs = 30000;           // RELAY_CLOUD_TIMEOUT_MS
    int maxAttempts = 5;                  // RELAY_MAX_ATTEMPTS: Cloud API errors worth retrying
    int retryBaseSeconds = 30;            // RELAY_RETRY_SECONDS: first wait, doubling

    // Reads the file (when given) and then the environment. Gives the problems
    // found instead when a value is malformed.
    static std::optional<RelayConfig> load(const QString &file, QStringList *problems);
    // What `serve` needs beyond the database.
    QStringList missingForServing() const;
};
