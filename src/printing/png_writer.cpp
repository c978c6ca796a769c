#include "printing/png_writer.h"

#include <QtEndian>

#include <array>
#include <stdexcept>

namespace {

// CRC-32 of ISO 3309 as PNG chunks use it (reflected polynomial 0xEDB88320).
quint32 crc32(const char *data, qsizetype size)
{
    static constexpr std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Length, type, data, and the CRC of type and data.
void appendChunk(QByteArray &out, const char (&type)[5], const QByteArray &data)
{
    appendBigEndian(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    appendBigEndian(out, crc32(out.constData() + start, out.size() - start));
}

} // namespace

QByteArray encodePng(const QImage &source)
{
    if (source.isNull())
        throw std::invalid_argument("no image to encode");
    const bool grey = source.format() == QImage::Format_Grayscale8;
    // Opaque 32-bit pixels are read as they are; anything else is converted once.
    const QImage image = grey || source.format() == QImage::Format_RGB32 ? source
                                                                        : source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const qsizetype rowBytes = qsizetype(width) * (grey ? 1 : 3);

    // Each row is its filter byte and the row: the first unfiltered, the others
    // as differences from the row above ("up"), mostly zeros on an invoice.
    QByteArray rows(image.height() * (rowBytes + 1), Qt::Uninitialized);
    char *out = rows.data();
    for (int y = 0; y < image.height(); ++y) {
        *out++ = y == 0 ? 0 : 2;
        if (grey) {
            const uchar *line = image.constScanLine(y);
            const uchar *above = y == 0 ? nullptr : image.constScanLine(y - 1);
            for (int x = 0; x < width; ++x)
                *out++ = char(above ? line[x] - above[x] : line[x]);
            continue;
        }
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        const QRgb *above = y == 0 ? nullptr : reinterpret_cast<const QRgb *>(image.constScanLine(y - 1));
        for (int x = 0; x < width; ++x) {
            const QRgb p = line[x], q = above ? above[x] : 0;
            *out++ = char(qRed(p) - qRed(q));
            *out++ = char(qGreen(p) - qGreen(q));
            *out++ = char(qBlue(p) - qBlue(q));
        }
    }

    QByteArray header(13, 0);
    qToBigEndian(quint32(image.width()), header.data());
    qToBigEndian(quint32(image.height()), header.data() + 4);
    header[8] = 8;              // bits per sample
    header[9] = grey ? 0 : 2;   // grey, or RGB
    // Compression, filter method and interlacing stay 0: deflate, adaptive, none.

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    // qCompress gives a zlib stream after a 4-byte length of its own.
    appendChunk(png, "IDAT", qCompress(rows, 1).mid(4));
    appendChunk(png, "IEND", QByteArray());
    return png;
}
