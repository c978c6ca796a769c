#pragma once
// Reads a ZATCA QR text back into its elements without any of the application's
// code: base64, then one tag byte, one length byte and that many UTF-8 bytes,
// element after element.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testsupport {

using QrElements = QList<QPair<int, QString>>;

// The (tag, value) elements in their order; empty when the text is not base64 or
// an element claims more bytes than remain.
inline QrElements qrElements(const QString &qr)
{
    const auto decoded = QByteArray::fromBase64Encoding(qr.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QByteArray &bytes = *decoded;
    QrElements out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (at + 2 > bytes.size())
            return {};
        const int tag = quint8(bytes.at(at));
        const int length = quint8(bytes.at(at + 1));
        if (at + 2 + length > bytes.size())
            return {};
        out.append({tag, QString::fromUtf8(bytes.mid(at + 2, length))});
        at += 2 + length;
    }
    return out;
}

} // namespace testsupport
