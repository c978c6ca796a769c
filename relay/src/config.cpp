/*
 * Gathers settings by name into one table, first from the optional file and then from the
 * environment, and turns them into a RelayConfig. Later entries replace earlier ones, which is how
 * the environment wins. Malformed values are collected as problems so that one run can report
 * several, and any problem means that no configuration is returned. missingForServing is a second,
 * separate check, so commands that need only the database can run without the WhatsApp settings.
 */
#include "config.h"

#include <QFile>
#include <QHash>
#include <QProcessEnvironment>

namespace {

// Writes to out only on success, so a refused value leaves the default in place.
bool readInt(const QString &text, int min, int max, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

} // namespace

// The problems list must be empty on entry, since any entry in it at the end makes the result
// nullopt.
std::optional<RelayConfig> RelayConfig::load(const QString &file, QStringList *problems)
{
    QHash<QString, QString> values;
    if (!file.isEmpty()) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            *problems << QStringLiteral("cannot read the configuration file %1").arg(file);
            return std::nullopt;
        }
        int lineNo = 0;
        for (const QByteArray &raw : f.readAll().split('\n')) {
            ++lineNo;
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // The line is split at its first equals sign, so the value may contain more:
            // RELAY_DATABASE=host=db dbname=relay gives the value "host=db dbname=relay". A line
            // starting with the sign has no name and is a problem.
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                *problems << QStringLiteral("%1:%2: not NAME=value").arg(file).arg(lineNo);
                continue;
            }
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        }
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only these two prefixes are taken over, which keeps unrelated environment variables out of
    // the table.
    for (const QString &key : env.keys())
        if (key.startsWith(QLatin1String("RELAY_")) || key.startsWith(QLatin1String("WA_")))
            values.insert(key, env.value(key));

    RelayConfig c;
    c.database = values.value(QStringLiteral("RELAY_DATABASE")).toUtf8();
    if (values.contains(QStringLiteral("RELAY_LISTEN"))) {
        const QString listen = values.value(QStringLiteral("RELAY_LISTEN"));
        // The last colon separates the port, so an IPv6 address keeps its own: "::1:8080" gives
        // ::1 and 8080. QHostAddress parses addresses and does not resolve names, so a host name
        // is refused.
        const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
        int port = 0;
        const QHostAddress host(colon > 0 ? listen.left(colon) : QString());
        if (colon <= 0 || host.isNull() || !readInt(listen.mid(colon + 1), 0, 65535, &port))
            *problems << QStringLiteral("RELAY_LISTEN is not address:port (such as 127.0.0.1:8080)");
        else {
            c.listenHost = host;
            c.listenPort = quint16(port);
        }
    }
    // A name that is present but empty still replaces the default; only an absent one leaves it.
    auto text = [&](const char *name, QString *out) {
        if (values.contains(QLatin1String(name)))
            *out = values.value(QLatin1String(name));
    };
    text("WA_API_BASE", &c.cloudApiBase);
    // Request addresses are built as base, slash, path, so a trailing slash here would be doubled.
    while (c.cloudApiBase.endsWith(QLatin1Char('/')))
        c.cloudApiBase.chop(1);
    text("WA_TOKEN", &c.cloudToken);
    text("WA_PHONE_NUMBER_ID", &c.phoneNumberId);
    text("WA_APP_SECRET", &c.appSecret);
    text("WA_VERIFY_TOKEN", &c.verifyToken);
    text("WA_TEMPLATE_LANGUAGE", &c.templateLanguage);
    auto number = [&](const char *name, int min, int max, int *out) {
        if (values.contains(QLatin1String(name)) && !readInt(values.value(QLatin1String(name)), min, max, out))
            *problems << QStringLiteral("%1 must be a whole number from %2 to %3").arg(QLatin1String(name)).arg(min).arg(max);
    };
    number("RELAY_SENDERS", 1, 1000, &c.senders);
    number("RELAY_LEASE_SECONDS", 1, 86400, &c.leaseSeconds);
    number("RELAY_CLOUD_TIMEOUT_MS", 100, 600000, &c.cloudTimeoutMs);
    number("RELAY_MAX_ATTEMPTS", 1, 100, &c.maxAttempts);
    number("RELAY_RETRY_SECONDS", 0, 86400, &c.retryBaseSeconds);
    if (c.database.isEmpty())
        *problems << QStringLiteral("RELAY_DATABASE is not set");
    if (!problems->isEmpty())
        return std::nullopt;
    return c;
}

// Entries are setting names, except the last, which is a condition. With the defaults, 120000 ms
// is above 2 * 30000; a lease of 60 seconds would be exactly twice the limit and is listed.
QStringList RelayConfig::missingForServing() const
{
    QStringList missing;
    if (cloudToken.isEmpty())
        missing << QStringLiteral("WA_TOKEN");
    if (phoneNumberId.isEmpty())
        missing << QStringLiteral("WA_PHONE_NUMBER_ID");
    if (appSecret.isEmpty())
        missing << QStringLiteral("WA_APP_SECRET");
    if (verifyToken.isEmpty())
        missing << QStringLiteral("WA_VERIFY_TOKEN");
    // The lease must outlast a Cloud API call, or a live call would be swept.
    if (leaseSeconds * 1000 <= 2 * cloudTimeoutMs)
        missing << QStringLiteral("RELAY_LEASE_SECONDS above twice RELAY_CLOUD_TIMEOUT_MS");
    return missing;
}
