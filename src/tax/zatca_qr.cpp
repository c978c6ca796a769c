#include "tax/zatca_qr.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QStringDecoder>
#include <QtNumeric>

namespace {

enum Tag : quint8 {
    SellerName = 1,
    VatNumber = 2,
    Time = 3,
    Total = 4,
    Vat = 5,
    Hash = 6,
    Signature = 7,
    PublicKey = 8,
    CertificateSignature = 9,
};

// A stamp's values are at most a few dozen bytes; one past 255 cannot be carried.
void appendBytes(QByteArray &out, Tag tag, const QByteArray &bytes)
{
    Q_ASSERT(bytes.size() <= 255);
    out.append(char(tag));
    out.append(char(quint8(bytes.size())));
    out.append(bytes.left(255));
}

void appendElement(QByteArray &out, Tag tag, const QString &value)
{
    // The length is one byte, so a longer value is cut to 255 bytes, back to the
    // start of the character that would not fit whole: a split letter would make
    // the value invalid UTF-8, which scanners (ours too) refuse. A character
    // beyond the BMP is one four-byte sequence here, so its surrogates stay together.
    QByteArray bytes = value.toUtf8();
    if (bytes.size() > 255) {
        qsizetype cut = 255;
        while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80) // a continuation byte
            --cut;
        bytes.truncate(cut);
    }
    out.append(char(tag));
    out.append(char(quint8(bytes.size())));
    out.append(bytes);
}

// An optional sign and at least one ASCII digit, within the qint64 range.
std::optional<qint64> decimalInteger(const QString &text)
{
    qsizetype i = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// "115" -> 11500, "115.5" -> 11550, "115.567" -> 11556: digits past the
// halalas are dropped, as other issuers may write more of them. An invoice's
// amounts are never negative, and a sign would apply to the riyals only
// ("-15.10" would read as -14.90), so any sign is refused.
std::optional<qint64> halalasOf(const QString &text)
{
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const QStringList pieces = text.split(QLatin1Char('.'));
    const auto riyals = decimalInteger(pieces.first());
    if (!riyals || pieces.size() > 2)
        return std::nullopt;
    qint64 fraction = 0;
    if (pieces.size() > 1) {
        for (const QChar c : pieces.at(1))
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        fraction = pieces.at(1).leftJustified(2, QLatin1Char('0')).left(2).toLongLong();
    }
    qint64 result = 0;
    if (qMulOverflow(*riyals, qint64(100), &result) || qAddOverflow(result, fraction, &result))
        return std::nullopt;
    return result;
}

// Standard base64 with the "=" padding supplied when a scanner or sender has
// dropped it; nothing for any other deviation.
std::optional<QByteArray> decodeBase64(QString text)
{
    if (text.size() % 4 == 1)
        return std::nullopt; // no number of bytes encodes to this length
    if (text.size() % 4 != 0)
        text += QString(4 - text.size() % 4, QLatin1Char('='));
    auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::move(result.decoded);
}

} // namespace

QString money2(qint64 halalas)
{
    const quint64 a = halalas < 0 ? quint64(0) - quint64(halalas) : quint64(halalas);
    return (halalas < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString zatcaQr(qint64 timeMs, const QString &sellerName, qint64 total, qint64 vat, const QString &vatNumber)
{
    // Whole seconds in UTC whatever the PC's time zone; ISODate drops the
    // milliseconds without rounding.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC).toString(Qt::ISODate);
    QByteArray tlv;
    appendElement(tlv, SellerName, sellerName);
    appendElement(tlv, VatNumber, vatNumber);
    appendElement(tlv, Time, stamp);
    appendElement(tlv, Total, money2(total));
    appendElement(tlv, Vat, money2(vat));
    return QString::fromLatin1(tlv.toBase64());
}

QString zatcaQrStamped(const QString &time, const QString &sellerName, qint64 total, qint64 vat,
                       const QString &vatNumber, const QrStamp &stamp)
{
    QByteArray tlv;
    appendElement(tlv, SellerName, sellerName);
    appendElement(tlv, VatNumber, vatNumber);
    appendElement(tlv, Time, time);
    appendElement(tlv, Total, money2(total));
    appendElement(tlv, Vat, money2(vat));
    appendBytes(tlv, Hash, stamp.hash);
    appendBytes(tlv, Signature, stamp.signature);
    appendBytes(tlv, PublicKey, stamp.publicKey);
    appendBytes(tlv, CertificateSignature, stamp.certificateSignature);
    return QString::fromLatin1(tlv.toBase64());
}

QString invoiceQr(const InvoiceTax &tax, qint64 orderCreatedAt, qint64 orderTotal)
{
    if (!tax.stampedQr.isEmpty())
        return tax.stampedQr;
    const qint64 time = tax.isCreditNote() ? tax.noteCreatedAt.value_or(orderCreatedAt) : orderCreatedAt;
    return zatcaQr(time, tax.sellerName, orderTotal, tax.vatAmount, tax.sellerVat);
}

std::optional<ZatcaQrInfo> parseZatcaQr(const QString &text)
{
    const auto data = decodeBase64(text.trimmed());
    if (!data)
        return std::nullopt;

    QHash<quint8, QString> values;
    QHash<quint8, QByteArray> stampValues;
    qsizetype pos = 0;
    while (data->size() - pos >= 2) {
        const quint8 tag = quint8(data->at(pos));
        const qsizetype end = pos + 2 + quint8(data->at(pos + 1));
        if (end > data->size())
            return std::nullopt;
        if (tag > Vat) {
            stampValues.insert(tag, data->mid(pos + 2, end - pos - 2));
            pos = end;
            continue;
        }
        // Stateless reports a sequence cut at the end of the value; the BOM is
        // kept so that the value is exactly what was sent.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        QString value = utf8.decode(QByteArrayView(*data).sliced(pos + 2, end - pos - 2));
        if (utf8.hasError())
            return std::nullopt;
        values.insert(tag, std::move(value));
        pos = end;
    }

    if (!values.contains(SellerName) || !values.contains(VatNumber))
        return std::nullopt;
    QDateTime time = QDateTime::fromString(values.value(Time), Qt::ISODate);
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), Qt::OffsetFromUTC, 3 * 3600);
    const auto total = halalasOf(values.value(Total));
    const auto vat = halalasOf(values.value(Vat));
    if (!time.isValid() || !total || !vat)
        return std::nullopt;
    ZatcaQrInfo info{time.toMSecsSinceEpoch(), *total};
    if (stampValues.contains(Hash) && stampValues.contains(Signature) && stampValues.contains(PublicKey)
        && stampValues.contains(CertificateSignature))
        info.stamp = QrStamp{stampValues.value(Hash), stampValues.value(Signature), stampValues.value(PublicKey),
                             stampValues.value(CertificateSignature)};
    return info;
}

bool looksLikeZatcaQr(const QString &text)
{
    if (text.size() < 40)
        return false;
    for (const QChar c : text) {
        const bool base64 = (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('+') || c == QLatin1Char('/') || c == QLatin1Char('=');
        if (!base64)
            return false;
    }
    return parseZatcaQr(text).has_value();
}
