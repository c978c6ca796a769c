// Invoice pages and PDFs: the page geometry of the roll, A4 and the colour
// invoice, and what the written PDF holds (page box, one page, a lossless image
// placed where the page says, valid cross references).
#include "invoice_shop.h"

#include "printing/color_invoice.h"
#include "printing/invoice_pdf.h"
#include "printing/receipt_renderer.h"

#include <QRegularExpression>
#include <QTest>
#include <QTransform>

// Lets the paper column hold "unset" as a value distinct from any text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The expected sizes are written in points to four decimals, and some add two rounded numbers, so
// the rounding alone can approach 1e-4.
constexpr double kEps = 1e-4;

bool near(double a, double b, double eps = kEps)
{
    return std::abs(a - b) <= eps;
}

// All four values must agree, each within the default tolerance.
bool near(const QRectF &a, const QRectF &b)
{
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height());
}

// Used for failure messages, where the measured rectangle tells more than a bare false.
QString text(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 × %4)").arg(r.x(), 0, 'f', 4).arg(r.y(), 0, 'f', 4).arg(r.width(), 0, 'f', 4)
        .arg(r.height(), 0, 'f', 4);
}

// What a PDF of ours holds, read the way a viewer would.
struct PdfFacts {
    QSizeF box;
    int pages = 0;
    QSize image;
    bool lossless = false;
    bool crossReferencesValid = false;
    QRectF imageOnPage; // points, from the page's top-left corner
};

// Reads by pattern, not as a full PDF parser, so it depends on how the writer lays out its keys.
// Latin-1 maps each byte to one character, which keeps binary data from upsetting the searches.
// Facts that are not found keep their defaults and fail the comparisons.
PdfFacts readPdf(const QByteArray &pdf)
{
    PdfFacts f;
    const auto box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                         .match(QString::fromLatin1(pdf));
    if (box.hasMatch())
        f.box = QSizeF(box.captured(1).toDouble(), box.captured(2).toDouble());
    // The newline keeps the page tree's "/Type /Pages" from being counted as a page.
    f.pages = int(pdf.count("/Type /Page\n"));
    const auto size = QRegularExpression(QStringLiteral("/Width (\\d+)\\s*/Height (\\d+)")).match(QString::fromLatin1(pdf));
    if (size.hasMatch())
        f.image = QSize(size.captured(1).toInt(), size.captured(2).toInt());
    // DCTDecode is JPEG, which loses detail, and FlateDecode is lossless. The check covers the
    // whole file.
    f.lossless = !pdf.contains("/DCTDecode") && pdf.contains("/FlateDecode");

    // Every in-use entry of the cross-reference table points at its object.
    const auto start = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(QString::fromLatin1(pdf));
    // If startxref is missing, the empty capture converts to 0. The file begins with "%PDF", not
    // "xref", so the next line then reports invalid references.
    const qsizetype xref = start.captured(1).toLongLong();
    f.crossReferencesValid = pdf.mid(xref, 4) == "xref";
    const QList<QByteArray> lines = pdf.mid(xref, pdf.indexOf("trailer", xref) - xref).split('\n');
    int entries = 0;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        // In-use entries read offset, generation, "n". The table's heading lines have fewer parts
        // and free entries end in "f", so both are skipped.
        if (parts.size() != 3 || parts.at(2) != "n")
            continue;
        ++entries;
        // Twelve bytes hold " 0 obj" and an object number of up to six digits.
        const QByteArray object = pdf.mid(parts.at(0).toLongLong(), 12);
        if (!QRegularExpression(QStringLiteral("^\\d+ 0 obj")).match(QString::fromLatin1(object)).hasMatch())
            f.crossReferencesValid = false;
    }
    // Without a minimum count, a table with no entries would pass, since the loop would find
    // nothing wrong.
    f.crossReferencesValid = f.crossReferencesValid && entries > 3;

    // Follow the content stream's transforms to where the image is drawn.
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        const qsizetype begin = at + 7, end = pdf.indexOf("endstream", begin);
        QByteArray packed = pdf.mid(begin, end - begin);
        // The stream is bare zlib data, while qUncompress expects four big-endian bytes with the
        // size in front. 0x00100000 announces 1 MiB.
        packed.prepend(QByteArray::fromHex("00100000")); // qUncompress wants a size hint first
        const QByteArray content = qUncompress(packed);
        // "Do" paints an image or form, so streams without it, such as pixel data, say nothing
        // about placement.
        if (!content.contains(" Do"))
            continue;
        QList<QTransform> stack;
        QTransform ctm;
        QList<double> operands;
        // In PDF the operands come before their operator, so numbers are collected until an
        // operator uses them.
        for (const QByteArray &token : content.simplified().split(' ')) {
            bool isNumber = false;
            const double v = token.toDouble(&isNumber);
            if (isNumber) {
                operands << v;
                continue;
            }
            if (token == "q") {
                stack << ctm;
            } else if (token == "Q" && !stack.isEmpty()) {
                ctm = stack.takeLast();
            } else if (token == "cm" && operands.size() >= 6) {
                const auto o = operands.mid(operands.size() - 6);
                // The new matrix goes on the left because Qt applies the left factor first, and
                // PDF applies the latest cm before the earlier ones.
                ctm = QTransform(o[0], o[1], o[2], o[3], o[4], o[5]) * ctm;
            } else if (token == "Do") {
                // PDF draws an image into the unit square, so the mapped unit square is the place
                // of the image on the page.
                const QRectF r = ctm.mapRect(QRectF(0, 0, 1, 1));
                // PDF measures y upwards from the bottom edge. On A4 an upper edge at 817.8898
                // becomes 841.8898 - 817.8898 = 24 from the top.
                f.imageOnPage = QRectF(r.x(), f.box.height() - r.bottom(), r.width(), r.height());
            }
            // A name such as that of the image is itself an operand, so it does not end the list.
            // Any operator does.
            if (!token.startsWith('/'))
                operands.clear();
        }
    }
    return f;
}

} // namespace

class TestInvoicePdf : public QObject {
    Q_OBJECT

private slots:
    void receiptPages_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("a4");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QRectF>("placed");
        // The image is fitted to 209.7638 points across, so its height is 209.7638 × 1152 / 576 =
        // 419.5276. The page adds two margins of 8.5039, which make 17.0079.
        QTest::newRow("roll 576 × 1152") << QSize(576, 1152) << false << QSizeF(226.7717, 419.5276 + 17.0079)
                                         << QRectF(8.5039, 8.5039, 209.7638, 419.5276);
        // 1077 rows come to about 392.2146 points. The page keeps the fraction instead of rounding
        // to whole points.
        QTest::newRow("roll, odd height") << QSize(576, 1077) << false
                                          << QSizeF(226.7717, 209.7638 * 1077 / 576 + 17.0079)
                                          << QRectF(8.5039, 8.5039, 209.7638, 209.7638 * 1077 / 576);
        // Wider than tall in proportion to the room: the width limits it.
        QTest::newRow("a4, short") << QSize(1000, 1243) << true << QSizeF(595.2756, 841.8898)
                                   << QRectF(24, 24, 547.2756, 547.2756 * 1.243);
        // Taller than the room: the height limits it, centred across.
        QTest::newRow("a4, long") << QSize(1000, 3000) << true << QSizeF(595.2756, 841.8898)
                                  << QRectF(24 + (547.2756 - 793.8898 / 3) / 2, 24, 793.8898 / 3, 793.8898);
    }
    void receiptPages()
    {
        QFETCH(QSize, image);
        QFETCH(bool, a4);
        QFETCH(QSizeF, page);
        QFETCH(QRectF, placed);
        const InvoicePage p = receiptPage(image, a4);
        QVERIFY2(near(p.size.width(), page.width()) && near(p.size.height(), page.height()),
                 qPrintable(text(QRectF(QPointF(), p.size))));
        QVERIFY2(near(p.image, placed), qPrintable(text(p.image)));
        // The margins are those of the paper. They stay equal on all sides even where the image
        // leaves more room.
        const double m = a4 ? 24 : 8.5039;
        QVERIFY(near(p.margins.left(), m) && near(p.margins.top(), m) && near(p.margins.right(), m)
                && near(p.margins.bottom(), m));
    }

    // 105 mm is 297.6378 points, and 2330 / 1260 of that gives a height of about 550.39. The image
    // covers the page edge to edge.
    void colourPageIs105mmWideWithoutMargins()
    {
        const InvoicePage p = colorInvoicePage(QSize(1260, 2330));
        QVERIFY(near(p.size.width(), 297.6378));
        QVERIFY(near(p.size.height(), 297.6378 * 2330 / 1260));
        QVERIFY(near(p.image, QRectF(QPointF(0, 0), p.size)));
        QCOMPARE(p.margins, QMarginsF());
    }

    // The written document holds one page of the exact size with the image
    // where the page puts it, losslessly.
    void pdfHoldsTheImageOnTheExactPage_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("page"); // 0 roll, 1 A4, 2 colour
        QTest::newRow("roll") << QSize(576, 1152) << 0;
        QTest::newRow("roll, height rounds up") << QSize(576, 1077) << 0;
        QTest::newRow("a4") << QSize(1000, 1243) << 1;
        QTest::newRow("a4, long") << QSize(1000, 3000) << 1;
        QTest::newRow("colour") << QSize(1260, 2330) << 2;
    }
    void pdfHoldsTheImageOnTheExactPage()
    {
        QFETCH(QSize, image);
        QFETCH(int, page);
        // A blank picture is enough, because only size, compression and placement are checked
        // here.
        QImage picture(image, QImage::Format_Grayscale8);
        picture.fill(Qt::white);
        const InvoicePage p = page == 2 ? colorInvoicePage(image) : receiptPage(image, page == 1);
        const QByteArray pdf = imagePdf(picture, p, QStringLiteral("invoice-1"));
        QVERIFY(pdf.startsWith("%PDF-"));
        const PdfFacts f = readPdf(pdf);
        // Ten times tighter than the default, since both sides are computed values and not rounded
        // literals.
        QVERIFY2(near(f.box.width(), p.size.width(), 1e-5) && near(f.box.height(), p.size.height(), 1e-5),
                 qPrintable(text(QRectF(QPointF(), f.box))));
        QCOMPARE(f.pages, 1);
        // The picture is embedded at its full pixel size. Only the transform scales it to the
        // page.
        QCOMPARE(f.image, image);
        QVERIFY(f.lossless);
        QVERIFY(f.crossReferencesValid);
        QVERIFY2(near(f.imageOnPage, p.image), qPrintable(text(f.imageOnPage) + " vs " + text(p.image)));
    }

    // Only the exact text "a4" selects A4. Any other value, and no value, falls back to the roll.
    void printedInvoiceFollowsThePaperSetting_data()
    {
        QTest::addColumn<std::optional<QString>>("paper");
        QTest::addColumn<bool>("a4");
        QTest::newRow("a4") << std::optional<QString>(QStringLiteral("a4")) << true;
        QTest::newRow("80") << std::optional<QString>(QStringLiteral("80")) << false;
        QTest::newRow("capital A4 is not a4") << std::optional<QString>(QStringLiteral("A4")) << false;
        QTest::newRow("unset") << std::optional<QString>() << false;
    }
    void printedInvoiceFollowsThePaperSetting()
    {
        QFETCH(std::optional<QString>, paper);
        QFETCH(bool, a4);
        InvoiceShop shop;
        if (paper)
            shop.engine.setSetting(SettingKey::paper, *paper);
        const OrderDetail order = shop.detail(shop.plainOrder());
        const PrintableInvoice printable = printableInvoice(shop.engine, order);
        QCOMPARE(printable.image.width(), a4 ? 1000 : 576);
        QCOMPARE(printable.jobName, QStringLiteral("invoice-%1").arg(order.row.orderNo));
        // The PDF is built from the order separately from the printable above, so equal image
        // sizes show that both follow the same paper setting.
        const PdfFacts f = readPdf(buildInvoicePdf(shop.engine, order));
        QCOMPARE(f.image, printable.image.size());
        if (a4) {
            QVERIFY(near(f.box.width(), 595.2756) && near(f.box.height(), 841.8898));
        } else {
            QVERIFY(near(f.box.width(), 226.7717));
            // The roll's length depends on what was drawn, so the expected height is derived from
            // the image plus the two margins.
            QVERIFY(near(f.box.height(), 209.7638 * printable.image.height() / 576 + 17.0079));
        }
    }

    void colourInvoicePdfIs105mmWide()
    {
        InvoiceShop shop;
        shop.engine.setSetting(SettingKey::paper, QStringLiteral("a4")); // the paper is for printing only
        const OrderDetail order = shop.detail(shop.taxOrder());
        // Drawn separately to learn the height, which depends on the order's content. The width is
        // fixed at 1260.
        const RenderedReceipt colour = renderColorInvoice(InvoiceData::from(shop.engine, order));
        const PdfFacts f = readPdf(buildColorInvoicePdf(shop.engine, order));
        QCOMPARE(f.image, QSize(1260, colour.height));
        QVERIFY(near(f.box.width(), 297.6378));
        QVERIFY(near(f.box.height(), 297.6378 * colour.height / 1260));
        // A zero margin must survive into the written file: the image fills the whole page box.
        QVERIFY(near(f.imageOnPage, QRectF(QPointF(0, 0), f.box)));
    }

    // The order number is written in full, without grouping or padding.
    void jobNames()
    {
        QCOMPARE(invoiceJobName(57), QStringLiteral("invoice-57"));
        QCOMPARE(invoiceJobName(1000000), QStringLiteral("invoice-1000000"));
    }
};

QTEST_MAIN(TestInvoicePdf)
#include "test_invoice_pdf.moc"
