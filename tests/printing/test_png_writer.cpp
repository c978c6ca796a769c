// The PNG writer: lossless round trips through Qt's reader (libpng, which checks
// every chunk's CRC), for grey and colour images of awkward sizes.
#include "printing/png_writer.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (format == QImage::Format_Grayscale8)
                image.scanLine(y)[x] = uchar(random.bounded(256));
            else
                image.setPixel(x, y, random.generate() | 0xFF000000u);
        }
    }
    return image;
}

} // namespace

class TestPngWriter : public QObject {
    Q_OBJECT

private slots:
    void roundTripsExactly_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QImage::Format>("readAs");
        QTest::newRow("grey, odd width") << noise({577, 33}, QImage::Format_Grayscale8, 1) << QImage::Format_Grayscale8;
        QTest::newRow("grey, one pixel") << noise({1, 1}, QImage::Format_Grayscale8, 2) << QImage::Format_Grayscale8;
        QTest::newRow("rgb32, width 5") << noise({5, 7}, QImage::Format_RGB32, 3) << QImage::Format_RGB32;
        QTest::newRow("rgb32, tall") << noise({61, 400}, QImage::Format_RGB32, 4) << QImage::Format_RGB32;
        QImage flat(1260, 50, QImage::Format_RGB32);
        flat.fill(QColor(0x1E, 0x3A, 0x5F));
        QTest::newRow("flat colour") << flat << QImage::Format_RGB32;
    }
    void roundTripsExactly()
    {
        QFETCH(QImage, image);
        QFETCH(QImage::Format, readAs);
        const QByteArray png = encodePng(image);
        QImage back;
        QVERIFY(back.loadFromData(png, "PNG"));
        QCOMPARE(back.size(), image.size());
        QCOMPARE(back.convertToFormat(readAs), image.convertToFormat(readAs));
        // Grey stays one byte a pixel.
        QCOMPARE(back.isGrayscale(), image.format() == QImage::Format_Grayscale8);
    }

    void alphaIsDropped()
    {
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 40));
        QImage back;
        QVERIFY(back.loadFromData(encodePng(image), "PNG"));
        QVERIFY(!back.hasAlphaChannel());
        QCOMPARE(back.pixel(1, 1), qRgb(10, 20, 30));
    }

    void fileStructure()
    {
        QImage image(4, 4, QImage::Format_Grayscale8);
        image.fill(255);
        const QByteArray png = encodePng(image);
        QVERIFY(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)));
        // The IEND chunk with the CRC every PNG ends with.
        QCOMPARE(png.right(12), QByteArray::fromHex("0000000049454e44ae426082"));
    }

    void nullImageIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodePng(QImage()));
    }
};

QTEST_MAIN(TestPngWriter)
#include "test_png_writer.moc"
