/*
 * Checks the signature of a webhook call and reads the message statuses out of its body. The
 * signature is computed over the raw bytes and the reading works on parsed JSON, so the two are
 * separate calls on the same body.
 */
#include "webhook.h"

#include "protocol/json_reading.h"

#include <QJsonArray>
#include <QMessageAuthenticationCode>

#include <openssl/crypto.h>

// The comparison takes the same time wherever the bytes differ. CRYPTO_memcmp needs equal lengths,
// so the sizes are compared first.
bool sameSecret(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray webhookSignature(const QByteArray &appSecret, const QByteArray &body)
{
    return "sha256=" + QMessageAuthenticationCode::hash(body, appSecret, QCryptographicHash::Sha256).toHex();
}

bool validWebhookSignature(const QByteArray &appSecret, const QByteArray &body, const QByteArray &signatureHeader)
{
    if (appSecret.isEmpty())
        return false;
    // The hex digits may come in either case.
    return sameSecret(webhookSignature(appSecret, body), signatureHeader.trimmed().toLower());
}

// Only a body that jsonObject() rejects gives nullopt. Qt reads a missing or mistyped member as an
// empty array or object, so a webhook about something else gives an empty list.
std::optional<QList<WebhookStatus>> readWebhookStatuses(const QByteArray &body)
{
    const auto root = jsonObject(body);
    if (!root)
        return std::nullopt;
    QList<WebhookStatus> out;
    for (const QJsonValue &entry : root->value(QLatin1String("entry")).toArray()) {
        for (const QJsonValue &change : entry.toObject().value(QLatin1String("changes")).toArray()) {
            const QJsonObject value = change.toObject().value(QLatin1String("value")).toObject();
            for (const QJsonValue &s : value.value(QLatin1String("statuses")).toArray()) {
                const QJsonObject status = s.toObject();
                WebhookStatus w;
                w.wamid = status.value(QLatin1String("id")).toString();
                w.status = status.value(QLatin1String("status")).toString();
                w.callbackData = status.value(QLatin1String("biz_opaque_callback_data")).toString();
                if (w.wamid.isEmpty() || w.wamid.size() > 256 || w.callbackData.size() > 64)
                    continue;
                // applyWebhookStatuses() would rank any other word like read, and the table's
                // check on state would then refuse it.
                if (w.status != QLatin1String("sent") && w.status != QLatin1String("delivered")
                    && w.status != QLatin1String("read") && w.status != QLatin1String("failed"))
                    continue;
                if (w.status == QLatin1String("failed")) {
                    // at(0) of an empty array is undefined, which ends as wa_failed below.
                    const QJsonObject error = status.value(QLatin1String("errors")).toArray().at(0).toObject();
                    const QJsonValue code = error.value(QLatin1String("code"));
                    w.error = code.isDouble() ? QStringLiteral("wa_") + jsonNumberText(code.toDouble())
                                              : QStringLiteral("wa_failed");
                }
                out << w;
            }
        }
    }
    return out;
}
