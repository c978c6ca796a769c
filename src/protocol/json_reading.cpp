/*
 * Decodes wire bytes as UTF-8 before any JSON parsing, so malformed text is refused and not
 * silently repaired. jsonObject is the strict reader and gives nothing on failure, while
 * answerObject gives an object in every case.
 */
#include "protocol/json_reading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

std::optional<QString> strictUtf8(const QByteArray &body)
{
    // Stateless makes a sequence cut off at the end of the body an error instead of input kept for
    // a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QJsonObject answerObject(const QByteArray &body)
{
    // Stays null when decoding or parsing fails, so a caller asking for "list" as an array gets an
    // empty one.
    QJsonValue value = QJsonValue::Null;
    if (const auto text = strictUtf8(body)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) {
            if (doc.isObject())
                return doc.object();
            value = doc.array();
        }
    }
    return QJsonObject{{QStringLiteral("list"), value}};
}

QString jsonNumberText(double value)
{
    // The cast is defined only inside the 64-bit range: 2^63 itself is outside.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= -kLimit && value < kLimit) {
        const auto whole = qint64(value);
        // 57.0 survives the round trip and gives "57"; 0.5 casts to 0, differs, and falls through
        // to the 17-digit form, which is enough to read the same double back.
        if (double(whole) == value)
            return QString::number(whole);
    }
    return QString::number(value, 'g', 17);
}

std::optional<QString> answerText(const QJsonObject &answer, const QString &key)
{
    const QJsonValue v = answer.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    const auto text = strictUtf8(body);
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}
