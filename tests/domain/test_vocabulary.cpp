// Money texts and parsing, dates, error messages, label tables and settings views.
#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <limits>

namespace {

// Stands in for the settings store with a fixed set of rows. A missing key gives nullopt and a
// stored empty text gives that empty text, a difference the settings tests below depend on.
SettingReader readerOf(const QHash<QString, QString> &values)
{
    // The hash is captured by copy because callers pass temporaries such as readerOf({}), which
    // are gone by the time the reader is called.
    return [values](const QString &key) -> std::optional<QString> {
        const auto it = values.constFind(key);
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    };
}

// Reduces a table to its codes in table order, so one comparison checks both which entries are
// there and how they are arranged.
QStringList codes(const LabelTable &table)
{
    QStringList out;
    for (const CodeLabel &e : table)
        out << e.code;
    return out;
}

} // namespace

// Pins the exact texts and fallbacks of the vocabulary functions. Functions ending in _data fill
// the rows for the test of the same name, and the settings tests go through readerOf instead of a
// real store.
class TestVocabulary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A discount's share as the audit trail writes it, rounded half up to a tenth,
    // even for amounts no shop reaches (the arithmetic must not overflow).
    void discountShare_data()
    {
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<QString>("text");
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        QTest::newRow("a quarter") << qint64(400) << qint64(1600) << "25%";
        QTest::newRow("a third") << qint64(1) << qint64(3) << "33.3%";
        QTest::newRow("two thirds") << qint64(2) << qint64(3) << "66.7%";
        // 1 of 2000 is 0.05%, exactly half a tenth, so it shows that a tie goes up to 0.1%.
        QTest::newRow("half a tenth up") << qint64(1) << qint64(2000) << "0.1%";
        QTest::newRow("none") << qint64(0) << qint64(100) << "0%";
        // A zero subtotal cannot be divided by and has to read as 0%.
        QTest::newRow("empty order") << qint64(0) << qint64(0) << "0%";
        // Scaling the discount up before dividing would leave the qint64 range here, so a plain
        // multiply and divide fails this row.
        QTest::newRow("the whole of the largest") << most << most << "100%";
        // The largest value is odd, so its integer half is slightly under 50%. Rounding to a tenth
        // brings it back to 50, and a whole result prints without ".0".
        QTest::newRow("half of the largest") << most / 2 << most << "50%";
    }
    void discountShare()
    {
        QFETCH(qint64, discount);
        QFETCH(qint64, subtotal);
        QFETCH(QString, text);
        QCOMPARE(discountPercentText(discount, subtotal), text);
    }

    void moneyText_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("symbol");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << true << "0 ر.س";
        // Amounts are in halalas, 100 to the riyal. The remainder is padded to two digits,
        // otherwise 5 would read as 0.5.
        QTest::newRow("five halalas") << qint64(5) << true << "0.05 ر.س";
        // The sign belongs to the whole text: -1250 splits into 12 and 50 with one minus in front,
        // not one on each part.
        QTest::newRow("negative with halalas") << qint64(-1250) << true << "-12.50 ر.س";
        // A whole number of riyals drops its decimals, so 1200 gives "12" and not "12.00".
        QTest::newRow("whole without symbol") << qint64(1200) << false << "12";
        QTest::newRow("no thousands separator") << qint64(123456789) << false << "1234567.89";
        QTest::newRow("ten halalas") << qint64(10) << false << "0.10";
        QTest::newRow("negative whole") << qint64(-100) << false << "-1";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << false << "92233720368547758.07";
        // The smallest qint64 has no positive counterpart, so negating it to get at the digits
        // would overflow.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << false << "-92233720368547758.08";
    }

    void moneyText()
    {
        QFETCH(qint64, amount);
        QFETCH(bool, symbol);
        QFETCH(QString, expected);
        QCOMPARE(money(amount, symbol), expected);
    }

    void parseMoneyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1 = not an amount
        QTest::newRow("arabic-indic with arabic separator") << "١٢٫٥" << qint64(1250);
        QTest::newRow("spaces around") << "  7 " << qint64(700);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("blank") << "   " << qint64(-1);
        QTest::newRow("negative") << "-3" << qint64(-1);
        QTest::newRow("letters") << "abc" << qint64(-1);
        QTest::newRow("comma is a decimal separator") << "1,5" << qint64(150);
        // The comma is read as a decimal point, so this is 1.000 riyal, or 100 halalas, and not a
        // thousand riyals.
        QTest::newRow("comma thousands reads as decimals") << "1,000" << qint64(100);
        QTest::newRow("two points") << "1.2.3" << qint64(-1);
        QTest::newRow("a lone point") << "." << qint64(-1);
        QTest::newRow("trailing point") << "5." << qint64(500);
        QTest::newRow("leading point") << ".25" << qint64(25);
        QTest::newRow("half a halala rounds away from zero") << "0.005" << qint64(1);
        QTest::newRow("below half a halala") << "0.0049" << qint64(0);
        // 1.005 riyals is 100.5 halalas, which rounds to 101. The nearest double lies just below
        // 1.005 and would give 100, so parsing has to work on the decimal digits.
        QTest::newRow("exact where a double is not") << "1.005" << qint64(101);
        QTest::newRow("exponent") << "1.5e2" << qint64(15000);
        QTest::newRow("negative exponent") << "25e-1" << qint64(250);
        QTest::newRow("plus sign") << "+4" << qint64(400);
        // A minus sign alone is not a reason to refuse: "-3" fails for being below zero, while
        // "-0" is simply zero.
        QTest::newRow("minus zero") << "-0" << qint64(0);
        QTest::newRow("too large") << "1e30" << qint64(-1);
        QTest::newRow("largest amount") << "92233720368547758.07" << std::numeric_limits<qint64>::max();
        QTest::newRow("one halala more") << "92233720368547758.08" << qint64(-1);
        // The digits before rounding still fit, but the extra half halala rounds up to one past
        // the largest qint64. The range therefore has to hold after rounding too.
        QTest::newRow("rounding up past the largest") << "92233720368547758.075" << qint64(-1);
        QTest::newRow("forty digits") << QString(40, QLatin1Char('9')) << qint64(-1);
        QTest::newRow("forty digits with decimals") << QString(20, QLatin1Char('9')) + "." + QString(20, QLatin1Char('9'))
                                                    << qint64(-1);
        // The exponent itself just fits a qint64, so adding the two places that turn riyals into
        // halalas would overflow it.
        QTest::newRow("exponent at the top of the range") << "1e9223372036854775807" << qint64(-1);
        QTest::newRow("exponent just below the top") << "1e9223372036854775806" << qint64(-1);
        QTest::newRow("exponent beyond the range") << "1e9223372036854775808" << qint64(-1);
        // Forty ones scaled down by 38 places are 11.11 and a tail, which gives 1111 halalas. A
        // long run of digits is acceptable as long as the value fits.
        QTest::newRow("many digits scaled down") << QString(40, QLatin1Char('1')) + "e-38" << qint64(1111);
        // Taking the three decimals off this exponent would pass the bottom of the qint64 range.
        // The value is far below half a halala, so the answer is zero and not a refusal.
        QTest::newRow("fraction below the smallest exponent") << "0.001e-9223372036854775807" << qint64(0);
        QTest::newRow("infinity word") << "Infinity" << qint64(-1);
        QTest::newRow("nan") << "NaN" << qint64(-1);
        // Western and Arabic-Indic digits may mix in one number: this reads as 10 riyals.
        QTest::newRow("mixed digits") << "1٠" << qint64(1000);
    }

    void parseMoneyText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const auto parsed = parseMoney(text);
        // The -1 in the rows marks a refusal and is never compared as an amount. A refused text
        // must give nullopt, which keeps it apart from a valid zero.
        if (expected < 0)
            QCOMPARE(parsed, std::nullopt);
        else
            QCOMPARE(parsed, std::optional<qint64>(expected));
    }

    void datesInLocalTimeWithWesternDigits()
    {
        // ctest runs this with TZ=Asia/Riyadh (UTC+3, no daylight saving).
        const qint64 ms = 1650900600000; // 2022-04-25T15:30:00Z
        QCOMPARE(dateTime(ms), QStringLiteral("2022-04-25 18:30"));
        QCOMPARE(dateOnly(ms), QStringLiteral("2022-04-25"));
        QCOMPARE(dateOnly(1650920400000), QStringLiteral("2022-04-26")); // 21:00Z is past midnight in Riyadh
        // An Arabic default locale may bring its own digits, and the text must stay the same
        // regardless. The default is not set back, so test functions that run later also run under
        // it.
        QLocale::setDefault(QLocale(QStringLiteral("ar")));
        QCOMPARE(dateTime(ms), QStringLiteral("2022-04-25 18:30"));
    }

    // Inside Arabic text "#57", "-5" and dates get an invisible left-to-right mark
    // before them, once; every other text is left as it is.
    void writtenOrderMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");
        const QString lrm(QChar(0x200E));
        QTest::newRow("date after words") << QStringLiteral("الرصيد 150 ر.س • ينتهي 2026-12-19")
                                          << QStringLiteral("الرصيد 150 ر.س • ينتهي ") + lrm + QStringLiteral("2026-12-19");
        // The date and its time take a single mark at the front, with none before the time.
        QTest::newRow("date and time") << QStringLiteral("2027-02-16 09:30") << lrm + QStringLiteral("2027-02-16 09:30");
        QTest::newRow("order number") << QStringLiteral("عن الفاتورة رقم #57")
                                      << QStringLiteral("عن الفاتورة رقم ") + lrm + QStringLiteral("#57");
        QTest::newRow("negative amount") << QStringLiteral("الخصم -5 ر.س") << QStringLiteral("الخصم ") + lrm + QStringLiteral("-5 ر.س");
        QTest::newRow("negative amount with halalas") << QStringLiteral("-5.50 ر.س") << lrm + QStringLiteral("-5.50 ر.س");
        QTest::newRow("amount") << QStringLiteral("151832.43 ر.س") << QStringLiteral("151832.43 ر.س");
        QTest::newRow("count before words") << QStringLiteral("3 طلب جاهز منذ أكثر من 3 أيام")
                                            << QStringLiteral("3 طلب جاهز منذ أكثر من 3 أيام");
        QTest::newRow("phone") << QStringLiteral("0512345678") << QStringLiteral("0512345678");
        // A hyphen with a digit before it joins two numbers and is not a minus sign, so no mark
        // goes in.
        QTest::newRow("hyphen inside a number") << QStringLiteral("310-122") << QStringLiteral("310-122");
        // Text that already carries its marks comes back unchanged, so running it through
        // keepWrittenOrder twice does no harm.
        QTest::newRow("already marked") << QStringLiteral("ينتهي ") + lrm + QStringLiteral("2026-12-19 ") + lrm + QStringLiteral("#57")
                                        << QStringLiteral("ينتهي ") + lrm + QStringLiteral("2026-12-19 ") + lrm + QStringLiteral("#57");
        QTest::newRow("words") << QStringLiteral("غسيل وكوي") << QStringLiteral("غسيل وكوي");
    }
    void writtenOrderMarks()
    {
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QCOMPARE(keepWrittenOrder(text), marked);
        // An Arabic line also starts with a right-to-left mark, whatever comes first.
        QCOMPARE(arabicLine(text), QChar(0x200F) + marked);
    }

    void errorMessages()
    {
        QCOMPARE(errorMessage(QStringLiteral("invalid_status")), QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية"));
        QCOMPARE(errorMessage(QStringLiteral("customer_required_for_debt")),
                 QStringLiteral("لا يمكن تسليم طلب غير مسدّد لعميل غير مسجّل. سجّل العميل أو أكمل الدفع"));
        QCOMPARE(errorMessage(QStringLiteral("not_found")), QStringLiteral("حدث خطأ غير متوقع (not_found)"));
        // A code without a message of its own still shows up in the generic text, so what the
        // clerk reads can be traced back to it.
        QCOMPARE(errorMessage(QStringLiteral("weird_code")), QStringLiteral("حدث خطأ غير متوقع (weird_code)"));
    }

    // Every code a business rule raises reaches the clerk in words of its own;
    // only not_found, a record the caller never expects to miss, reads generically.
    void everyErrorCodeHasItsOwnMessage()
    {
        // The text stops at the opening bracket so that it serves both as a prefix to test for and
        // as the start of the full not_found message.
        const QString generic = QStringLiteral("حدث خطأ غير متوقع (");
        QHash<QString, QString> codeOfMessage;
        for (const QString &code : errorCodes()) {
            const QString message = errorMessage(code);
            if (code == ErrorCode::notFound) {
                QCOMPARE(message, generic + code + QStringLiteral(")"));
                continue;
            }
            QVERIFY2(!message.startsWith(generic), qPrintable(code));
            // Keying the hash by message lets a failure name both codes that share the same words.
            QVERIFY2(!codeOfMessage.contains(message),
                     qPrintable(code + QStringLiteral(" shares its message with ") + codeOfMessage.value(message)));
            codeOfMessage.insert(message, code);
        }
        // A repeated code would already fail above for sharing its message with itself, except
        // not_found, which skips that check. Comparing the sizes covers it as well.
        QCOMPARE(QSet<QString>(errorCodes().cbegin(), errorCodes().cend()).size(), errorCodes().size());
        // Without this, dropping not_found from the list would go unnoticed, because its branch in
        // the loop would just never run.
        QVERIFY(errorCodes().contains(ErrorCode::notFound));
    }

    void labelTablesKeepTheirOrder()
    {
        // The order matters as well as the content: enabledMethods, tested below, returns its
        // entries in table order.
        QCOMPARE(codes(serviceTypeLabels()), QStringList({"wash_iron", "express", "iron_only", "iron_express", "wash_only", "steam"}));
        QCOMPARE(codes(payMethodLabels()), QStringList({"cash", "card", "transfer", "other"}));
        QCOMPARE(codes(orderStatusLabels()), QStringList({"in_progress", "ready", "delivered", "cancelled"}));
        QCOMPARE(codes(ledgerKindLabels()), QStringList({"purchase", "deduct", "refund", "expire", "adjust"}));
        QCOMPARE(codes(historySourceLabels()), QStringList({"create", "scan", "manual", "system"}));
        QCOMPARE(labelOf(serviceTypeLabels(), QStringLiteral("iron_express")), QStringLiteral("كوي مستعجل"));
        QCOMPARE(serviceTypeLabels().at(4).icon, QStringLiteral("water_drop_outlined"));
        // A code missing from the table comes back as its own label instead of as empty text.
        QCOMPARE(labelOf(orderStatusLabels(), QStringLiteral("unknown")), QStringLiteral("unknown"));
    }

    void enabledPaymentMethods_data()
    {
        QTest::addColumn<QString>("stored"); // "<absent>" = no row
        QTest::addColumn<QStringList>("expected");
        const QStringList all = {"cash", "card", "transfer", "other"};
        QTest::newRow("absent") << "<absent>" << all;
        QTest::newRow("table order, not stored order") << "card,cash" << QStringList({"cash", "card"});
        // A stored list that leaves no known method counts as no choice at all, so all four stay
        // enabled and the result is not empty.
        QTest::newRow("names no known method") << "bitcoin" << all;
        QTest::newRow("empty") << "" << all;
        // The leading space makes " cash" a different code from "cash", so it is dropped and
        // transfer alone remains.
        QTest::newRow("no trimming") << " cash,transfer" << QStringList({"transfer"});
        QTest::newRow("duplicates") << "other,other" << QStringList({"other"});
    }

    void enabledPaymentMethods()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, expected);
        QHash<QString, QString> values;
        // Leaving the key out makes the reader return nullopt, which is a different case from the
        // row that stores an empty text.
        if (stored != QLatin1String("<absent>"))
            values.insert(QStringLiteral("pay_methods"), stored);
        const LabelTable methods = enabledMethods(readerOf(values));
        QCOMPARE(codes(methods), expected);
        // first() needs a non-empty table. The comparison above ends the test on a mismatch, and
        // no row expects an empty list.
        QCOMPARE(methods.first().label, labelOf(payMethodLabels(), expected.first()));
    }

    void otherSettingViews()
    {
        QCOMPARE(disabledServices(readerOf({})), QSet<QString>());
        // The unknown "bogus" is dropped and the repeated "steam" counts once, leaving two codes.
        QCOMPARE(disabledServices(readerOf({{"disabled_services", "steam,bogus,express,steam"}})),
                 QSet<QString>({"steam", "express"}));
        QVERIFY(deferredAllowed(readerOf({})));
        QVERIFY(deferredAllowed(readerOf({{"allow_deferred", "1"}})));
        QVERIFY(!deferredAllowed(readerOf({{"allow_deferred", "0"}})));
        // A missing row allows deferred payment, but a stored empty text refuses it, so the two
        // must not be treated alike.
        QVERIFY(!deferredAllowed(readerOf({{"allow_deferred", ""}})));
        QCOMPARE(lastServiceType(readerOf({})), QStringLiteral("wash_iron"));
        QCOMPARE(lastServiceType(readerOf({{"last_service_type", "steam"}})), QStringLiteral("steam"));
        // A stored code that is not in the service table falls back to wash_iron, the same answer
        // as for a missing row.
        QCOMPARE(lastServiceType(readerOf({{"last_service_type", "dry_clean"}})), QStringLiteral("wash_iron"));
    }

    void settingDefaults()
    {
        QCOMPARE(settingDefault(QStringLiteral("paper")), std::optional<QString>(QStringLiteral("80")));
        QCOMPARE(settingDefault(QStringLiteral("auto_whatsapp_invoice")), std::optional<QString>(QStringLiteral("1")));
        // The default here is an empty text, which is not the same as having no default:
        // setup_done below gives nullopt.
        QCOMPARE(settingDefault(QStringLiteral("tax_local_addr_postal")), std::optional<QString>(QString()));
        QVERIFY(settingDefault(QStringLiteral("relay_url"))->startsWith(QLatin1String("https://")));
        QCOMPARE(settingDefault(QStringLiteral("setup_done")), std::nullopt);
        // No default is given for this key. enabledMethods handles the missing row itself by
        // returning all methods.
        QCOMPARE(settingDefault(QStringLiteral("pay_methods")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestVocabulary)
#include "test_vocabulary.moc"
