// The accountant's PDF of a table, read back with poppler's pdftotext (each
// word of real text with its box, never an image's): the VAT month of a small
// shop line by line, long and wide tables over their pages and inside them, the
// totals never alone on a page, and a stopped writing leaving no file behind.
#include "exports/table_pdf.h"
#include "support/shop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr qint64 kHour = 3600000;
constexpr double kMargin = 36;
const QString kShop = QStringLiteral("مغسلة النخبة");
const QString kTitle = QStringLiteral("تقرير ضريبة القيمة المضافة");
const QStringList kHeading = {QStringLiteral("الرقم الضريبي: 310122393500003"), QStringLiteral("الشهر: ديسمبر 2025")};

struct Word {
    QString text;
    QRectF box;
};

struct Page {
    QSizeF size;
    QList<Word> words;
    // The page's lines top to bottom, each read from the right: the words of one
    // baseline from right to left, joined without spaces (pdftotext splits
    // Arabic words where it likes), the Arabic presentation forms the PDF's
    // font maps its glyphs to read as letters.
    QStringList lines() const
    {
        QList<Word> sorted = words;
        std::sort(sorted.begin(), sorted.end(), [](const Word &a, const Word &b) {
            if (qRound(a.box.top() * 10) != qRound(b.box.top() * 10))
                return a.box.top() < b.box.top();
            return a.box.right() > b.box.right();
        });
        QStringList out;
        int top = -1;
        for (const Word &w : sorted) {
            if (qRound(w.box.top() * 10) != top)
                out << QString();
            top = qRound(w.box.top() * 10);
            out.last() += w.text;
        }
        return out;
    }
};

// Every page of the file as pdftotext reads it; fails the running test when it
// cannot.
QList<Page> readPdf(const QString &path)
{
    QList<Page> pages;
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QTest::qFail("pdftotext (poppler-utils) is needed to read the PDF back", __FILE__, __LINE__);
        return pages;
    }
    QProcess reader;
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        QTest::qFail("pdftotext could not read the file", __FILE__, __LINE__);
        return pages;
    }
    QXmlStreamReader xml(reader.readAllStandardOutput());
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        auto number = [&](const char *name) { return a.value(QLatin1String(name)).toDouble(); };
        if (xml.name() == u"page") {
            pages << Page{QSizeF(number("width"), number("height")), {}};
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            QString text = xml.readElementText().normalized(QString::NormalizationForm_KC);
            text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
            pages.last().words << Word{
                text, QRectF(QPointF(number("xMin"), number("yMin")), QPointF(number("xMax"), number("yMax")))};
        }
    }
    return pages;
}

QString footer(int page, int pages)
{
    return QStringLiteral("صفحة%1من%2").arg(page).arg(pages);
}

// A table of `rows` rows and a totals row, like the VAT month's, built by hand:
// each row's number 1001 up, and `wide` times the columns when asked.
struct HandTable {
    ExportTable table;
    QStringList titleLine; // the titles, read from the right
    QStringList rowLines;  // each row as the page reads it, the totals last
};

HandTable handTable(int rows, int wide)
{
    HandTable t;
    QString titles;
    for (int copy = 0; copy < wide; ++copy) {
        const QString n = wide > 1 ? QStringLiteral(" عمود%1").arg(copy + 1) : QString();
        t.table.columns << ExportColumn{QStringLiteral("المستند") + n, ExportColumn::Kind::Text}
                        << ExportColumn{QStringLiteral("الرقم") + n, ExportColumn::Kind::Integer}
                        << ExportColumn{QStringLiteral("المبلغ") + n, ExportColumn::Kind::Money};
        titles += QStringLiteral("المستند") + n + QStringLiteral("الرقم") + n + QStringLiteral("المبلغ") + n;
    }
    t.titleLine << titles.remove(QLatin1Char(' '));
    for (int r = 0; r < rows; ++r) {
        const bool note = r % 3 == 2;
        // Whole riyals and riyals with halalas, above zero and below (the notes).
        const qint64 amount = (note ? -1 : 1) * (r % 2 ? 1000 * r + 25 : 100 * r);
        const QString riyals = (note ? QStringLiteral("-") : QString()) + QString::number(qAbs(amount) / 100)
                               + (r % 2 ? QStringLiteral(".25") : QString());
        const QString document = note ? QStringLiteral("إشعار دائن") : QStringLiteral("فاتورة");
        QVariantList row;
        QString line;
        for (int copy = 0; copy < wide; ++copy) {
            row << document << qint64(1001 + r) << amount;
            line += QString(document).remove(QLatin1Char(' ')) + QString::number(1001 + r) + riyals;
        }
        t.table.rows << row;
        t.rowLines << line;
    }
    QVariantList totals{QStringLiteral("الإجمالي"), QVariant(), qint64(123456)};
    QString totalsLine = QStringLiteral("الإجمالي1234.56");
    for (int copy = 1; copy < wide; ++copy) {
        totals << QStringLiteral("الإجمالي") << QVariant() << qint64(123456);
        totalsLine += QStringLiteral("الإجمالي1234.56");
    }
    t.table.rows << totals;
    t.rowLines << totalsLine;
    return t;
}

} // namespace

class TestTablePdf : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    // The small shop's VAT month on one page, every line as the accountant reads
    // it: the shop, the title, the heading, the titles from the right, each
    // invoice and the credit note of the cancelled one, the totals, the foot.
    void vatMonth()
    {
        Shop s;
        const qint64 day = QDateTime::fromMSecsSinceEpoch(s.now).date().startOfDay().toMSecsSinceEpoch();
        s.enableTax();
        const qint64 thobe = s.itemId(QStringLiteral("ثوب"));
        s.now = day + 9 * kHour;
        s.engine.createOrder({.lines = {{thobe, "wash_iron", 5}}, .discount = 50, .payNow = true, .payMethod = "card"});
        s.now = day + 10 * kHour;
        const qint64 back = s.engine.createOrder({.lines = {{thobe, "wash_iron", 1}}, .payNow = true}).orderId;
        s.now = day + 11 * kHour;
        s.engine.cancelOrder(back);
        s.now = day + 12 * kHour;
        s.engine.createOrder({.lines = {{thobe, "wash_iron", 2}}, .payNow = true});

        const QString path = dir.filePath(QStringLiteral("vat.pdf"));
        writeTablePdf(vatTable(s.db(), day, day + 24 * kHour), kShop, kTitle, kHeading, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        const QList<Page> pages = readPdf(path);
        QCOMPARE(pages.size(), 1);
        QVERIFY(qAbs(pages[0].size.width() - 595.3) < 1 && qAbs(pages[0].size.height() - 841.9) < 1);
        // 19.50 with 2.54 VAT (1950 × 15 / 115), 4 with 0.52 cancelled by credit
        // note 1, 8 with 1.04; the times read left to right inside their cell.
        QCOMPARE(pages[0].lines(), (QStringList{
                                       "مغسلةالنخبة",
                                       "تقريرضريبةالقيمةالمضافة",
                                       "الرقمالضريبي:310122393500003",
                                       "الشهر:ديسمبر2025",
                                       "المستندالرقمالتاريخالفاتورةالأصليةقبلالضريبةالضريبةشاملالضريبة",
                                       "فاتورةضريبيةمبسطة109:002025-12-0616.962.5419.50",
                                       "فاتورةضريبيةمبسطة210:002025-12-063.480.524",
                                       "فاتورةضريبيةمبسطة312:002025-12-066.961.048",
                                       "إشعاردائن111:002025-12-062-3.48-0.52-4",
                                       "الإجمالي23.923.5827.50",
                                       footer(1, 1),
                                   }));
    }

    // Long and wide tables: every page opens with the titles (the first after the
    // heading) and ends with its number, the rows follow each other over the
    // pages with none lost or repeated, and no word leaves the margins.
    void pages_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("wide");
        QTest::addColumn<int>("pages");
        QTest::newRow("three pages") << 120 << 1 << 3;
        // Nine columns fit only in a smaller font.
        QTest::newRow("too wide for the first size") << 12 << 3 << 1;
    }
    void pages()
    {
        QFETCH(int, rows);
        QFETCH(int, wide);
        QFETCH(int, pages);
        const HandTable t = handTable(rows, wide);
        const QString path = dir.filePath(QStringLiteral("long.pdf"));
        writeTablePdf(t.table, kShop, kTitle, kHeading, path);
        const QList<Page> read = readPdf(path);
        QCOMPARE(read.size(), pages);
        QStringList rowLines;
        for (int p = 0; p < pages; ++p) {
            QStringList lines = read[p].lines();
            if (p == 0) {
                QCOMPARE(lines.mid(0, 4), (QStringList{"مغسلةالنخبة", "تقريرضريبةالقيمةالمضافة",
                                                       "الرقمالضريبي:310122393500003", "الشهر:ديسمبر2025"}));
                lines = lines.mid(4);
            }
            QCOMPARE(lines.first(), t.titleLine.first());
            QCOMPARE(lines.last(), footer(p + 1, pages));
            rowLines << lines.mid(1, lines.size() - 2);
            // Across, the words stay between the margins; down, their middles do
            // (a word's box is the font's ascent and descent, taller than Cairo's
            // letters).
            const double right = read[p].size.width() - kMargin, bottom = read[p].size.height() - kMargin;
            for (const Word &w : read[p].words)
                QVERIFY2(w.box.left() >= kMargin - 0.01 && w.box.right() <= right + 0.01 && w.box.center().y() > kMargin
                             && w.box.center().y() < bottom,
                         qPrintable(QStringLiteral("page %1: %2 outside").arg(p + 1).arg(w.text)));
        }
        QCOMPARE(rowLines, t.rowLines);
    }

    // However many rows fill the pages, the last page holds the totals and at
    // least one row before them.
    void totalsNeverAlone()
    {
        for (int rows = 78; rows <= 96; ++rows) {
            const HandTable t = handTable(rows, 1);
            const QString path = dir.filePath(QStringLiteral("totals.pdf"));
            writeTablePdf(t.table, kShop, kTitle, kHeading, path);
            const QStringList last = readPdf(path).last().lines();
            QCOMPARE(last.at(last.size() - 2), t.rowLines.last());
            QVERIFY2(last.at(last.size() - 3) == t.rowLines.at(rows - 1), qPrintable(QString::number(rows)));
        }
    }

    // Stopped after ten rows: nothing in the folder, not even the temporary file;
    // a folder that does not exist is an ExportError.
    void stoppedLeavesNothing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("stopped.pdf"));
        int asked = 0;
        QVERIFY_THROWS_EXCEPTION(ExportCancelled, writeTablePdf(handTable(120, 1).table, kShop, kTitle, kHeading, path,
                                                                [&] { return ++asked < 10; }));
        QCOMPARE(asked, 10);
        QVERIFY(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        QVERIFY_THROWS_EXCEPTION(ExportError, writeTablePdf(handTable(3, 1).table, kShop, kTitle, kHeading,
                                                            folder.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    }
};

QTEST_MAIN(TestTablePdf)
#include "test_table_pdf.moc"
