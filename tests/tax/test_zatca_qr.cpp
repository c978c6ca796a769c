// The QR payload of tax invoices: building it and reading a scanned one back.
#include "tax/zatca_qr.h"

#include <QTest>

namespace {

using Element = QPair<int, QByteArray>;
using Elements = QList<Element>;

const QString kPublicVector = QStringLiteral(
    "AQxCb2JzIFJlY29yZHMCDzMxMDEyMjM5MzUwMDAwMwMUMjAyMi0wNC0yNVQxNTozMDowMFoEBzEwMDAuMDAFBjE1MC4wMA==");
const qint64 kPublicTime = 1650900600000; // 2022-04-25T15:30:00Z

QByteArray tlv(const Elements &elements)
{
    QByteArray out;
    for (const Element &e : elements) {
        out.append(char(e.first));
        out.append(char(e.second.size()));
        out.append(e.second);
    }
    return out;
}

QString encoded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// The five elements of the public example, in tag order.
Elements publicElements()
{
    return {{1, "Bobs Records"}, {2, "310122393500003"}, {3, "2022-04-25T15:30:00Z"}, {4, "1000.00"}, {5, "150.00"}};
}

Elements replaced(Elements elements, int tag, const QByteArray &value)
{
    for (Element &e : elements)
        if (e.first == tag)
            e.second = value;
    return elements;
}

Elements removed(Elements elements, int tag)
{
    elements.removeIf([tag](const Element &e) { return e.first == tag; });
    return elements;
}

// Reads a payload back independently of the parser under test.
Elements elementsOf(const QString &qr)
{
    const QByteArray bytes = QByteArray::fromBase64(qr.toLatin1());
    Elements out;
    for (qsizetype pos = 0; pos + 2 <= bytes.size();) {
        const int length = quint8(bytes.at(pos + 1));
        out.append({quint8(bytes.at(pos)), bytes.mid(pos + 2, length)});
        pos += 2 + length;
    }
    return out;
}

QByteArray valueOf(const QString &qr, int tag)
{
    for (const Element &e : elementsOf(qr))
        if (e.first == tag)
            return e.second;
    return "<absent>";
}

} // namespace

class TestZatcaQr : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publicExample()
    {
        const QString qr = zatcaQr(kPublicTime, QStringLiteral("Bobs Records"), 100000, 15000,
                                   QStringLiteral("310122393500003"));
        QCOMPARE(qr, kPublicVector);
        const auto info = parseZatcaQr(qr);
        QVERIFY(info);
        QCOMPARE(info->issuedAt, kPublicTime);
        QCOMPARE(info->totalHalalas, qint64(100000));
        QVERIFY(looksLikeZatcaQr(qr));
    }

    void moneyText_data()
    {
        QTest::addColumn<qint64>("halalas");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole riyals") << qint64(11500) << "115.00";
        QTest::newRow("halalas only") << qint64(5) << "0.05";
        QTest::newRow("ten halalas") << qint64(10) << "0.10";
        QTest::newRow("no grouping") << qint64(1234567) << "12345.67";
        QTest::newRow("zero") << qint64(0) << "0.00";
    }

    void moneyText()
    {
        QFETCH(qint64, halalas);
        QFETCH(QString, text);
        QCOMPARE(money2(halalas), text);
    }

    void elementsInTagOrder()
    {
        const QString qr = zatcaQr(1709622249000, QStringLiteral("مغسلة النور"), 11500, 1500,
                                   QStringLiteral("300000000000003"));
        const Elements expected = {{1, QStringLiteral("مغسلة النور").toUtf8()},
                                   {2, "300000000000003"},
                                   {3, "2024-03-05T07:04:09Z"},
                                   {4, "115.00"},
                                   {5, "15.00"}};
        QCOMPARE(elementsOf(qr), expected);
    }

    void timeStampInUtcSeconds_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QByteArray>("stamp");
        QTest::newRow("whole second") << kPublicTime << QByteArray("2022-04-25T15:30:00Z");
        QTest::newRow("fraction truncated, not rounded") << kPublicTime + 999 << QByteArray("2022-04-25T15:30:00Z");
        // Riyadh (the tests' zone) is UTC+3: 23:59:59.999 local is still 20:59:59Z.
        QTest::newRow("last instant of a local day") << qint64(1709672399999) << QByteArray("2024-03-05T20:59:59Z");
        QTest::newRow("epoch") << qint64(0) << QByteArray("1970-01-01T00:00:00Z");
        QTest::newRow("last second of year 9999") << qint64(253402300799999) << QByteArray("9999-12-31T23:59:59Z");
    }

    void timeStampInUtcSeconds()
    {
        QFETCH(qint64, ms);
        QFETCH(QByteArray, stamp);
        const QString qr = zatcaQr(ms, QStringLiteral("x"), 100, 13, QStringLiteral("310122393500003"));
        QCOMPARE(valueOf(qr, 3), stamp);
        const auto info = parseZatcaQr(qr);
        QVERIFY(info);
        QCOMPARE(info->issuedAt, ms - ms % 1000);
    }

    void longSellerNameCutAt255Bytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("300 ascii bytes") << QString(300, QLatin1Char('a')) << QByteArray(255, 'a');
        QTest::newRow("exactly 255 bytes") << QString(255, QLatin1Char('b')) << QByteArray(255, 'b');
        // 150 two-byte letters: byte 255 is the first half of the 128th, which goes.
        QTest::newRow("300 bytes of arabic") << QStringLiteral("ب").repeated(150)
                                            << QByteArray("\xd8\xa8").repeated(127);
        QTest::newRow("arabic ending exactly at 255")
            << QStringLiteral("a") + QStringLiteral("ب").repeated(150) << "a" + QByteArray("\xd8\xa8").repeated(127);
        // Three-byte characters after one ASCII letter: 1 + 3 × 84 = 253 bytes fit.
        QTest::newRow("three-byte characters") << QStringLiteral("a") + QString(100, QChar(0xFDFA))
                                               << "a" + QByteArray("\xef\xb7\xba").repeated(84);
        // A character beyond the BMP is a surrogate pair here and four bytes there.
        QTest::newRow("surrogate pairs") << QStringLiteral("🧺").repeated(75) << QByteArray("\xf0\x9f\xa7\xba").repeated(63);
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void longSellerNameCutAt255Bytes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);
        const QString qr = zatcaQr(kPublicTime, name, 100000, 15000, QStringLiteral("310122393500003"));
        QVERIFY(!qr.contains(QLatin1Char('\n')));
        const Elements elements = elementsOf(qr);
        QCOMPARE(elements.size(), 5);
        QCOMPARE(elements.at(0), Element(1, written));
        QCOMPARE(elements.at(1), Element(2, "310122393500003"));
        // Whole characters only: our own scanner reads it back, and the name kept
        // is the longest start of the name that fits in 255 bytes.
        const auto info = parseZatcaQr(qr);
        QVERIFY(info);
        QCOMPARE(info->totalHalalas, qint64(100000));
        const QString kept = QString::fromUtf8(written);
        QVERIFY(name.startsWith(kept));
        if (kept.size() < name.size()) {
            const qsizetype next = name.at(kept.size()).isHighSurrogate() ? 2 : 1;
            QVERIFY(name.left(kept.size() + next).toUtf8().size() > 255);
        }
    }

    void emptyVatNumberStillParses()
    {
        const QString qr = zatcaQr(kPublicTime, QStringLiteral("Bobs Records"), 100000, 15000, QString());
        QCOMPARE(elementsOf(qr).at(1), Element(2, QByteArray()));
        const auto info = parseZatcaQr(qr);
        QVERIFY(info);
        QCOMPARE(info->totalHalalas, qint64(100000));
    }

    void invoiceQrOfOrder_data()
    {
        QTest::addColumn<qint64>("noteNo"); // -1 = no credit note
        QTest::addColumn<QByteArray>("stamp");
        QTest::newRow("invoice carries the order's time") << qint64(-1) << QByteArray("2022-04-25T15:30:00Z");
        QTest::newRow("credit note carries the note's time") << qint64(3) << QByteArray("2022-04-26T09:00:05Z");
    }

    void invoiceQrOfOrder()
    {
        QFETCH(qint64, noteNo);
        QFETCH(QByteArray, stamp);
        InvoiceTax t;
        t.vatAmount = 1610;
        t.netAmount = 10735;
        t.vatRateBp = 1500;
        t.sellerVat = QStringLiteral("310122393500003");
        t.sellerName = QStringLiteral("مغسلة النور");
        t.sellerAddress = QStringLiteral("1234، طريق الملك فهد، العليا، الرياض 12211");
        if (noteNo >= 0) {
            t.noteNo = noteNo;
            t.noteCreatedAt = 1650963605400; // 2022-04-26T09:00:05.400Z
        }
        const QString qr = invoiceQr(t, kPublicTime + 250, 12345);
        const Elements expected = {{1, t.sellerName.toUtf8()}, {2, "310122393500003"}, {3, stamp}, {4, "123.45"},
                                   {5, "16.10"}};
        QCOMPARE(elementsOf(qr), expected);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<qint64>("issuedAt");
        QTest::addColumn<qint64>("total");

        const Elements base = publicElements();
        const auto ok = [](const char *name, const QString &text, qint64 issuedAt = kPublicTime,
                           qint64 total = 100000) { QTest::newRow(name) << text << true << issuedAt << total; };
        const auto none = [](const char *name, const QString &text) {
            QTest::newRow(name) << text << false << qint64(0) << qint64(0);
        };

        // Base64 form.
        ok("public example", kPublicVector);
        ok("padding dropped", QString(kPublicVector).remove(QLatin1Char('=')));
        ok("one padding character dropped", kPublicVector.chopped(1));
        ok("surrounding white space", QStringLiteral(" \n") + kPublicVector + QStringLiteral("\t "));
        none("dash inside", QString(kPublicVector).insert(8, QLatin1Char('-')));
        none("space inside", QString(kPublicVector).insert(8, QLatin1Char(' ')));
        none("url-safe alphabet", encoded(tlv(replaced(base, 1, "\xfb\xff"))).replace('/', '_').replace('+', '-'));
        none("length no bytes encode to", kPublicVector.left(85));
        // 66 bytes fill 88 characters exactly; a lenient decoder would skip the
        // stray character and read the rest as a valid payload.
        const QString full = encoded(tlv(base + Elements{{9, ""}}));
        ok("payload without padding characters", full);
        none("one character past a complete payload", full + QLatin1Char('A'));
        none("dash inside, length a multiple of four", QString(full).insert(44, QLatin1Char('-')) + "AAA");
        none("line break inside, length a multiple of four", QString(full).insert(44, QLatin1Char('\n')) + "AAA");
        none("empty", QString());
        none("plain words", QStringLiteral("hello world"));

        // Element walk.
        ok("tags in another order", encoded(tlv({base[4], base[2], base[0], base[3], base[1]})));
        ok("repeated tag replaces the earlier value", encoded(tlv(Elements{{4, "1.00"}} + base)));
        ok("further complete element after tag 5", encoded(tlv(base + Elements{{9, "extra"}})));
        ok("one trailing byte ignored", encoded(tlv(base) + '\x07'));
        none("last element longer than the data", encoded(tlv(base) + QByteArray("\x09\x0a" "abc")));
        none("first element longer than the data", encoded(QByteArray("\x01\xff" "Bobs")));
        ok("empty seller name", encoded(tlv(replaced(base, 1, ""))));
        ok("empty VAT number", encoded(tlv(replaced(base, 2, ""))));
        ok("arabic seller name", encoded(tlv(replaced(base, 1, QStringLiteral("مغسلة النور").toUtf8()))));
        none("no seller name", encoded(tlv(removed(base, 1))));
        none("no VAT number", encoded(tlv(removed(base, 2))));
        none("no time", encoded(tlv(removed(base, 3))));
        none("no total", encoded(tlv(removed(base, 4))));
        none("no VAT amount", encoded(tlv(removed(base, 5))));

        // Strict UTF-8, in any element.
        none("invalid byte in the seller name", encoded(tlv(replaced(base, 1, "Bobs\xff"))));
        none("character cut at the end of a value", encoded(tlv(replaced(base, 1, "\xd8\xa8\xd8"))));
        none("overlong encoding", encoded(tlv(replaced(base, 1, "\xc0\xaf"))));
        // A stamped QR carries a public key and a signature as bytes past tag 5.
        ok("bytes in a tag past the fifth", encoded(tlv(base + Elements{{8, "\xff\xfe"}})));
        none("byte order mark before the total", encoded(tlv(replaced(base, 4, "\xef\xbb\xbf" "1000.00"))));

        // Time stamp.
        ok("time with an offset", encoded(tlv(replaced(base, 3, "2022-04-25T18:30:00+03:00"))));
        ok("time with milliseconds", encoded(tlv(replaced(base, 3, "2022-04-25T15:30:00.250Z"))), kPublicTime + 250);
        none("time not in ISO form", encoded(tlv(replaced(base, 3, "25/04/2022 15:30"))));
        none("empty time", encoded(tlv(replaced(base, 3, ""))));

        // Amounts to halalas.
        const auto total = [&base](const QByteArray &text) { return encoded(tlv(replaced(base, 4, text))); };
        ok("total without fraction", total("115"), kPublicTime, 11500);
        ok("total with one decimal", total("115.5"), kPublicTime, 11550);
        ok("total with three decimals truncated", total("115.567"), kPublicTime, 11556);
        ok("total with a trailing point", total("115."), kPublicTime, 11500);
        ok("largest total", total("92233720368547758.07"), kPublicTime, std::numeric_limits<qint64>::max());
        none("total past the largest", total("92233720368547758.08"));
        none("total without riyals", total(".50"));
        none("total with grouping", total("1,000.00"));
        none("total in words", total("abc"));
        none("letters in the fraction", total("115.x5"));
        none("space before the riyals", total(" 115.00"));
        none("space in the fraction", total("115. 5"));
        none("empty total", total(""));
        // A sign would apply to the riyals alone: "-15.10" is not -14.90.
        none("negative total", total("-15.10"));
        none("signed total", total("+115.00"));
        none("sign in the fraction", total("115.-5"));
        none("two points", total("115.50.99"));
        none("VAT amount in words", encoded(tlv(replaced(base, 5, "abc"))));
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(qint64, issuedAt);
        QFETCH(qint64, total);
        const auto info = parseZatcaQr(text);
        QCOMPARE(info.has_value(), parses);
        if (parses) {
            QCOMPARE(info->issuedAt, issuedAt);
            QCOMPARE(info->totalHalalas, total);
        }
    }

    void looksLikeQr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<bool>("looks");

        // 29 bytes: 39 base64 characters without padding, 40 with it.
        const QString shortest = encoded(tlv({{1, ""}, {2, ""}, {3, "2022-04-25T15:30Z"}, {4, "1"}, {5, "0"}}));
        QCOMPARE(shortest.size(), 40);

        QTest::newRow("public example") << kPublicVector << true << true;
        QTest::newRow("without padding") << QString(kPublicVector).remove(QLatin1Char('=')) << true << true;
        QTest::newRow("40 characters") << shortest << true << true;
        QTest::newRow("39 characters") << shortest.chopped(1) << true << false;
        QTest::newRow("leading space") << QStringLiteral(" ") + kPublicVector << true << false;
        QTest::newRow("dash inside") << QString(kPublicVector).insert(8, QLatin1Char('-')) << false << false;
        QTest::newRow("base64 of other text")
            << encoded("a long line of text that is no invoice at all") << false << false;
    }

    void looksLikeQr()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(bool, looks);
        QCOMPARE(parseZatcaQr(text).has_value(), parses);
        QCOMPARE(looksLikeZatcaQr(text), looks);
    }
};

QTEST_GUILESS_MAIN(TestZatcaQr)
#include "test_zatca_qr.moc"
