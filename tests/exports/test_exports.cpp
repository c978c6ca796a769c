// The accountant's files: the tables from the books on a small shop by hand,
// the CSV read back by a strict parser, the workbook read back by a reader of
// this test's own (the zip's entries inflated with zlib, the sheets' XML), the
// files' names, and an export stopped half way leaving nothing behind.
#include "exports/export_job.h"
#include "exports/export_tables.h"
#include "support/shop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zlib.h>

namespace {

// Each test starts from a small shop that init() builds afresh: one day, three orders and one
// cancellation. The tests turn its books into tables, write them to a temporary folder and compare
// what comes back with figures worked out by hand. CSV bytes go through parseCsv(); a workbook
// goes through unzip() and then readSheet(), which needs the inflated entries by name. Money in
// the tables is a whole number of hundredths, so 1950 there is 19.50 in a file. Expected times are
// counted from the shop's local midnight, kept in day.
constexpr qint64 kHour = 3600000;

// RFC 4180 with a UTF-8 byte order mark first, CRLF after every record; fails
// the running test on anything else.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    // QTest::qFail only records the failure and comes back, so each failing branch before the end
    // has to return by itself.
    QList<QStringList> records;
    if (!bytes.startsWith("\xEF\xBB\xBF")) {
        QTest::qFail("no byte order mark", __FILE__, __LINE__);
        return records;
    }
    const QString text = QString::fromUtf8(bytes.mid(3));
    QStringList record;
    QString field;
    // quoted is true between the quotes, where commas and line ends are plain text. wasQuoted
    // outlives the closing quote until the field ends, so that an empty quoted field still counts
    // as something begun.
    bool quoted = false, wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote stands for one: "a""b" reads as a"b. Both characters are consumed
            // here, otherwise the second would be taken for the closing quote.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            if (!field.isEmpty()) {
                QTest::qFail("a quote inside an unquoted field", __FILE__, __LINE__);
                return {};
            }
            quoted = wasQuoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r') {
            if (i + 1 >= text.size() || text[i + 1] != u'\n') {
                QTest::qFail("CR without LF", __FILE__, __LINE__);
                return {};
            }
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
            // Steps over the LF already checked above; left in place, it would be reported as an
            // LF without its CR.
            ++i;
        } else if (c == u'\n') {
            QTest::qFail("LF without CR", __FILE__, __LINE__);
            return {};
        } else {
            field += c;
        }
    }
    // A well-formed text ends just after a CRLF, with all of this reset. A text ending in ""
    // without CRLF leaves field and record empty, and only wasQuoted shows it.
    if (quoted || !field.isEmpty() || !record.isEmpty() || wasQuoted)
        QTest::qFail("the last record is not ended", __FILE__, __LINE__);
    return records;
}

// The entries of a zip file by name, inflated.
QMap<QString, QByteArray> unzip(const QByteArray &zip)
{
    // Zip numbers are little-endian and may lie at odd offsets, so they are read from raw bytes
    // instead of through a cast pointer.
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(zip.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(zip.constData() + at); };
    QMap<QString, QByteArray> entries;
    // The end record closes a zip, so the search runs backwards. The length 4 is given explicitly
    // for the signature's bytes. Without this record the map comes back empty.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return entries;
    // The end record holds the central directory's offset at 16 and its entry count at 10. The
    // walk goes through that directory, not through the local headers.
    qsizetype at = u32(end + 16);
    for (int n = u16(end + 10); n > 0; --n) {
        if (u32(at) != 0x02014b50)
            return {};
        const quint16 method = u16(at + 10);
        // Sizes come from the central directory because a zip written as a stream may have zeros
        // for them in the local header.
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const quint16 nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
        const quint32 local = u32(at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // The data follows the local header's 30 fixed bytes, its name and its extra field. Both
        // lengths are read again from the local header, since its extra field may differ in length
        // from the central one.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        QByteArray out;
        if (method == 0) {
            out = zip.mid(data, packed);
        } else if (method == 8) {
            out.resize(size);
            z_stream s{};
            // Negative window bits mean raw deflate: zip entries carry no zlib header or checksum,
            // and inflate would reject them with the default setting.
            inflateInit2(&s, -MAX_WBITS);
            s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
            s.avail_in = packed;
            s.next_out = reinterpret_cast<Bytef *>(out.data());
            s.avail_out = size;
            const int rc = inflate(&s, Z_FINISH);
            inflateEnd(&s);
            // The output buffer has exactly the declared size, so one call must reach the end of
            // the stream. Anything else leaves the entry present but empty, and the cell checks
            // then fail.
            if (rc != Z_STREAM_END)
                out.clear();
        }
        entries.insert(name, out);
        // Moves to the next central header: 46 fixed bytes, then name, extra field and comment.
        at += 46 + nameLength + extra + comment;
    }
    return entries;
}

// A cell the sheet leaves empty has no key here, which lets a test tell a missing value from a
// written one.
struct Sheet {
    bool rightToLeft = false;
    QMap<QString, QString> cells; // "B3" -> the shown string, or the number as written
};

// A worksheet's cells, strings through the workbook's shared strings or in
// their cells (inline strings).
Sheet readSheet(const QMap<QString, QByteArray> &entries, int index)
{
    // The order matters: a cell of type s holds only a position in this list, so the list is
    // filled before the sheet is read. Without a shared strings entry it stays empty.
    QStringList shared;
    QXmlStreamReader sst(entries.value(QStringLiteral("xl/sharedStrings.xml")));
    QString text;
    while (!sst.atEnd()) {
        sst.readNext();
        if (sst.isStartElement() && sst.name() == u"si")
            text.clear();
        else if (sst.isStartElement() && sst.name() == u"t")
            text += sst.readElementText();
        else if (sst.isEndElement() && sst.name() == u"si")
            shared << text;
    }
    Sheet sheet;
    QXmlStreamReader xml(entries.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(index)));
    // These outlive one turn of the loop, because a cell's v or t element arrives as a later token
    // than the c element that carries its address and type.
    QString ref, type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"sheetView")
            sheet.rightToLeft = xml.attributes().value(QStringLiteral("rightToLeft")) == u"1";
        if (xml.name() == u"c") {
            ref = xml.attributes().value(QStringLiteral("r")).toString();
            type = xml.attributes().value(QStringLiteral("t")).toString();
        }
        if (xml.name() == u"v") {
            const QString v = xml.readElementText();
            sheet.cells.insert(ref, type == u"s" ? shared.value(v.toInt()) : v);
        }
        // Appends, since an inline string may be split into several runs, each with its own t.
        if (xml.name() == u"t" && type == u"inlineStr")
            sheet.cells[ref] += xml.readElementText();
    }
    return sheet;
}

// Column and row count from zero, so cellName(3, 4) is D5. One letter is all it makes: columns 0
// to 25.
QString cellName(int column, int row)
{
    return QString(QChar(u'A' + column)) + QString::number(row + 1);
}

// Days since 1899-12-30 and the fraction of the day, as Excel keeps a time.
double excelSerial(qint64 ms)
{
    // Works in local time, as day does. Nine in the morning of 2025-12-06 gives 45997.375.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    return double(QDate(1899, 12, 30).daysTo(t.date())) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

// Qt Test calls init() before each test function, and before each data row, so no test sees
// another's changes to the books. The folder dir is shared by them all, hence a different file
// name in each test that writes there.
class TestExports : public QObject {
    Q_OBJECT

    std::unique_ptr<Shop> s;
    qint64 day = 0;
    QTemporaryDir dir;

private Q_SLOTS:
    void init()
    {
        s = std::make_unique<Shop>();
        day = QDateTime::fromMSecsSinceEpoch(s->now).date().startOfDay().toMSecsSinceEpoch();
        const qint64 sara = s->addCustomer(QStringLiteral("سارة, \"الأولى\""), QStringLiteral("555000222"));
        const qint64 thobe = s->itemId(QStringLiteral("ثوب"));
        s->now = day + 9 * kHour;
        // Three pieces at 400 make 1200. Taken before enableTax(), this order carries no VAT and
        // is absent from the VAT table; 200 paid on delivery leaves 1000 owed.
        const qint64 owed = s->engine.createOrder({.customerId = sara, .lines = {{thobe, "wash_iron", 3}}}).orderId; // 1200
        s->engine.scanOrder(s->orderRow(owed).text(u"scan_token"));
        s->engine.confirmDelivery(owed, {.payAmount = 200});
        s->enableTax();
        s->now = day + 10 * kHour;
        s->engine.createOrder({.lines = {{thobe, "wash_iron", 5}}, .discount = 50, .payNow = true, .payMethod = "card"}); // 1950
        // An hour between events gives each row its own time and the tables a definite order.
        s->now = day + 11 * kHour;
        const qint64 back = s->engine.createOrder({.lines = {{thobe, "wash_iron", 1}}, .payNow = true}).orderId; // 400
        s->now = day + 12 * kHour;
        // Cancelling the paid order adds a credit note to the VAT table and a refund to the
        // payments, while the order itself stays listed.
        s->engine.cancelOrder(back);
    }

    void vatMonthByHand()
    {
        const ExportTable t = vatTable(s->db(), day, day + 24 * kHour);
        const qint64 vat1950 = s->db().scalar("select vat_amount from orders where total = 1950").toLongLong();
        const qint64 vat400 = s->db().scalar("select vat_amount from orders where total = 400").toLongLong();
        QCOMPARE(vat1950, 254); // 1950 × 15 / 115 = 254.3
        QCOMPARE(vat400, 52);   // 400 × 15 / 115 = 52.2
        // Two invoices, one credit note and the totals. The cancelled invoice stays and the note
        // offsets it: 1950 + 400 - 400 = 1950.
        QCOMPARE(t.rows.size(), 4);
        QCOMPARE(t.rows[0], (QVariantList{"فاتورة ضريبية مبسطة", 2, day + 10 * kHour, QVariant(), 1950 - 254, 254, 1950}));
        QCOMPARE(t.rows[1], (QVariantList{"فاتورة ضريبية مبسطة", 3, day + 11 * kHour, QVariant(), 400 - 52, 52, 400}));
        // The note has its own numbering, hence 1, and its fourth cell names the invoice it
        // reverses, 3.
        QCOMPARE(t.rows[2], (QVariantList{"إشعار دائن", 1, day + 12 * kHour, 3, -(400 - 52), -52, -400}));
        QCOMPARE(t.rows[3], (QVariantList{"الإجمالي", QVariant(), QVariant(), QVariant(), qint64(1950 - 254), qint64(254), qint64(1950)}));
    }

    // The CSV read back strictly gives the table's cells, the awkward name included.
    void csvRoundTrip()
    {
        const ExportTable orders = ordersTable(s->db(), day, day + 24 * kHour);
        const QString path = dir.filePath(QStringLiteral("orders.csv"));
        writeCsv(orders, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QStringList> records = parseCsv(file.readAll());
        QCOMPARE(records.size(), 1 + 3);
        QCOMPARE(records[0].first(), QStringLiteral("رقم الطلب"));
        // The name holds a comma and quotes, so it comes back whole only if the writer quoted the
        // field and doubled its quotes. The last cell is what is owed: 12.00 - 2.00.
        QCOMPARE(records[1], (QStringList{"1", QDateTime::fromMSecsSinceEpoch(day + 9 * kHour).toString("yyyy-MM-dd HH:mm"),
                                          "سارة, \"الأولى\"", "0555000222", "تم التسليم", "عادية", "12.00", "0.00",
                                          "12.00", "0.00", "2.00", "0.00", "10.00"}));
        QCOMPARE(records[2].mid(4), (QStringList{"قيد التنفيذ", "ضريبية مبسطة", "20.00", "0.50", "19.50", "2.54", "19.50",
                                                 "0.00", "0.00"}));
        QCOMPARE(records[3].at(2), QStringLiteral("عميل بدون تسجيل"));
        QCOMPARE(records[3].at(4), QStringLiteral("ملغي"));
    }

    // The workbook read back: sheets right to left, numbers as numbers, times as
    // Excel dates, Arabic text as written.
    void workbookRoundTrip()
    {
        const QString path = dir.filePath(QStringLiteral("month.xlsx"));
        const ExportTable payments = paymentsTable(s->db(), day, day + 24 * kHour);
        writeXlsx({ordersTable(s->db(), day, day + 24 * kHour), payments}, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QMap<QString, QByteArray> zip = unzip(file.readAll());
        QVERIFY(zip.contains(QStringLiteral("xl/workbook.xml")));
        QVERIFY(QString::fromUtf8(zip.value(QStringLiteral("xl/workbook.xml"))).contains(QStringLiteral("name=\"المدفوعات\"")));

        const Sheet orders = readSheet(zip, 1);
        QVERIFY(orders.rightToLeft);
        QCOMPARE(orders.cells.value("A1"), QStringLiteral("رقم الطلب"));
        QCOMPARE(orders.cells.value("A2"), QStringLiteral("1"));
        QCOMPARE(orders.cells.value("C2"), QStringLiteral("سارة, \"الأولى\""));
        QCOMPARE(orders.cells.value("I3").toDouble(), 19.5);
        QCOMPARE(orders.cells.value("H3").toDouble(), 0.5);
        // The tolerance is in days: a millionth is under a tenth of a second.
        QVERIFY(qAbs(orders.cells.value("B2").toDouble() - excelSerial(day + 9 * kHour)) < 1e-6);
        QVERIFY(!orders.cells.contains("D4")); // a walk-in: no phone

        // Every payment's amount as the table has it, refunds below zero.
        const Sheet sheet = readSheet(zip, 2);
        QCOMPARE(payments.rows.size(), 4); // the delivery's 2, the card's 19.50, 4 in cash and its refund
        // Row 0 of the sheet is the headings, so table row r is sheet row r + 1. Rounding after
        // the multiplication by 100 keeps floating point from spoiling the comparison.
        for (int r = 0; r < payments.rows.size(); ++r)
            QCOMPARE(qRound64(sheet.cells.value(cellName(3, r + 1)).toDouble() * 100), payments.rows[r].at(3).toLongLong());
        QCOMPARE(sheet.cells.value(cellName(1, 4)), QStringLiteral("استرداد"));
        QCOMPARE(sheet.cells.value(cellName(3, 4)).toDouble(), -4.0);
    }

    void stoppedHalfWayLeavesNothing()
    {
        const QString path = dir.filePath(QStringLiteral("stopped.xlsx"));
        int asked = 0;
        // The callback answers whether to go on. Its first answer is already no, as 1 < 1 is
        // false.
        QVERIFY_THROWS_EXCEPTION(ExportCancelled, writeXlsx({customersTable(s->db(), s->now)}, path, [&] { return ++asked < 1; }));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
        QVERIFY_THROWS_EXCEPTION(ExportCancelled, writeCsv(customersTable(s->db(), s->now), path, [] { return false; }));
        QVERIFY(!QFile::exists(path));
        // A missing folder is an error of another type than a stop, and is not created on the way.
        QVERIFY_THROWS_EXCEPTION(ExportError, writeCsv(customersTable(s->db(), s->now), dir.filePath("no/such/folder/x.csv")));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a day") << "مغسلة النخبة" << 1 << "مغسلة-النخبة-الطلبات-2025-12-06.xlsx";
        // The end of the period is exclusive: seven days end at midnight of the 13th, and the name
        // gives the 12th.
        QTest::newRow("a week") << "مغسلة النخبة" << 7 << "مغسلة-النخبة-الطلبات-2025-12-06_2025-12-12.xlsx";
        QTest::newRow("unsafe name") << "../A/B:C*" << 1 << "ABC-الطلبات-2025-12-06.xlsx";
        // Only dots and spaces here, so nothing usable remains and the name falls back to laundry.
        QTest::newRow("nothing left") << " .. " << 1 << "laundry-الطلبات-2025-12-06.xlsx";
    }
    void fileNames()
    {
        QFETCH(QString, shop);
        QFETCH(int, days);
        QFETCH(QString, expected);
        QCOMPARE(exportFileName(shop, QStringLiteral("الطلبات"), day, day + days * 24 * kHour, QStringLiteral(".xlsx")),
                 expected);
    }

    // Every file of a request as CSV: the names said before, progress to the end;
    // stopped at its very last row, none of its files is left, whatever was
    // written before.
    void aJobWritesAllOrNothing()
    {
        // A folder of its own, because the last check lists everything in it.
        QTemporaryDir folder;
        // (The PDF, which needs the window system's fonts, has its own test.)
        ExportRequest r{{ExportPart::Orders, ExportPart::Payments, ExportPart::Vat, ExportPart::Customers},
                        false, folder.path(), QStringLiteral("مغسلة النخبة"), QStringLiteral("300000000000003"),
                        QStringLiteral("اليوم"), day, day + 24 * kHour, s->now};
        const QStringList names = exportFileNames(r);
        // Four parts give five files: the orders bring a second one with their lines.
        QCOMPARE(names.size(), 5);
        QCOMPARE(names.at(1), QStringLiteral("مغسلة-النخبة-بنود-الطلبات-2025-12-06.csv"));
        int asked = 0;
        QList<double> progress;
        // This callback never stops the job; it counts how often a full run asks.
        const QStringList paths = writeExports(
            s->db(), r, [&] { return ++asked > 0; }, [&](double p) { progress << p; });
        QCOMPARE(paths.size(), 5);
        for (qsizetype i = 0; i < paths.size(); ++i)
            QCOMPARE(QFileInfo(paths.at(i)).fileName(), names.at(i));
        QCOMPARE(progress.constLast(), 1.0);
        QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
        // Emptying the folder means that a file found after the second run can only be that run's
        // own.
        for (const QString &path : paths)
            QVERIFY(QFile::remove(path));

        // The same request asks equally often, so the second run gets yes until its final
        // question: with 20 asks, 19 yes and then no.
        const int last = asked;
        int again = 0;
        QVERIFY_THROWS_EXCEPTION(ExportCancelled, writeExports(
            s->db(), r, [&] { return ++again < last; }, [](double) {}));
        // Hidden files are listed too, so a temporary file with a dotted name would also be
        // caught.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

// Runs on a core application without a window system, which suffices for CSV and workbooks.
QTEST_GUILESS_MAIN(TestExports)
#include "test_exports.moc"
