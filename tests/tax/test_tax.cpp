// VAT configuration from the settings, national addresses, VAT numbers, the VAT
// split and the invoice titles.
#include "tax/tax.h"

#include <QHash>
#include <QTest>

#include <limits>

using Settings = QHash<QString, QString>;

namespace {

SettingReader readerOf(const Settings &values)
{
    return [values](const QString &key) -> std::optional<QString> {
        const auto it = values.constFind(key);
        if (it == values.constEnd())
            return std::nullopt;
        return *it;
    };
}

Settings operator+(Settings a, const Settings &b)
{
    a.insert(b);
    return a;
}

Settings without(Settings a, const QString &key)
{
    a.remove(key);
    return a;
}

const QString kProvisionedVat = QStringLiteral("310122393500003");
const QString kLocalVat = QStringLiteral("300000000000003");

// A valid provisioned address (building 1234) and a valid one typed at the shop
// (building 7654, typed in Arabic-Indic digits).
const Settings kProvisionedAddress = {
    {"tax_addr_building", "1234"}, {"tax_addr_street", "طريق الملك فهد"}, {"tax_addr_district", "العليا"},
    {"tax_addr_city", "الرياض"},  {"tax_addr_postal", "12211"},        {"tax_addr_extra", ""},
};
const Settings kLocalAddress = {
    {"tax_local_addr_building", "٧٦٥٤"},     {"tax_local_addr_street", "شارع التحلية"},
    {"tax_local_addr_district", "السليمانية"}, {"tax_local_addr_city", "جدة"},
    {"tax_local_addr_postal", "23434"},       {"tax_local_addr_extra", "8421"},
};
const Settings kProvisioned = Settings{{"tax_plan", "vat"},
                                       {"tax_vat_number", kProvisionedVat},
                                       {"tax_legal_name", "شركة النور للمغاسل"}}
    + kProvisionedAddress;
const Settings kManual = Settings{{"tax_plan", "basic"},
                                  {"tax_manual", "1"},
                                  {"tax_local_vat", kLocalVat},
                                  {"tax_local_name", "مغسلة الضياء"}}
    + kLocalAddress;

QVariantMap riyadhAddress()
{
    return {{"building", "1234"}, {"street", "طريق الملك فهد"}, {"district", "العليا"},
            {"city", "الرياض"},  {"postal", "12211"},        {"extra", ""}};
}

QVariantMap with(QVariantMap map, const QString &key, const QVariant &value)
{
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    return map;
}

} // namespace

class TestTax : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void effectiveConfiguration_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("provisioned");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("incomplete");
        QTest::addColumn<QString>("vatNumber");
        QTest::addColumn<QString>("sellerName");
        QTest::addColumn<QString>("building"); // tells which address is in force

        const QString legal = QStringLiteral("شركة النور للمغاسل");
        const QString local = QStringLiteral("مغسلة الضياء");
        const Settings badProvisionedPostal = {{"tax_addr_postal", "1221"}};
        const Settings badLocalPostal = {{"tax_local_addr_postal", "2343"}};

        QTest::newRow("nothing stored") << Settings() << false << false << false << false << false << "" << "" << "";
        QTest::newRow("provisioned for vat")
            << kProvisioned << true << false << true << true << false << kProvisionedVat << legal << "1234";
        QTest::newRow("vat plan ignores the manual switch")
            << kProvisioned + Settings{{"tax_manual", "1"}} << true << false << true << true << false
            << kProvisionedVat << legal << "1234";
        QTest::newRow("switched on by hand")
            << kManual << true << true << false << true << false << kLocalVat << local << "7654";
        QTest::newRow("switched on by hand without a plan row")
            << without(kManual, "tax_plan")
            << true << true << false << true << false << kLocalVat << local << "7654";
        QTest::newRow("switched off by hand")
            << kManual + Settings{{"tax_manual", "0"}} << false << false << false << false << false << kLocalVat
            << local << "7654";
        QTest::newRow("manual switch must be exactly 1")
            << kManual + Settings{{"tax_manual", "true"}} << false << false << false << false << false
            << kLocalVat << local << "7654";
        QTest::newRow("plan name is case sensitive")
            << kProvisioned + Settings{{"tax_plan", "VAT"}} << false << false << true << false << false
            << kProvisionedVat << legal << "1234";
        QTest::newRow("invalid provisioned address gives way to the typed one")
            << kProvisioned + badProvisionedPostal + kLocalAddress << true << false << true << true << false
            << kProvisionedVat << legal << "7654";
        QTest::newRow("valid provisioned address wins over the typed one")
            << kProvisioned + kLocalAddress << true << false << true << true << false << kProvisionedVat << legal
            << "1234";
        QTest::newRow("provisioned number wins over the typed one")
            << kManual + Settings{{"tax_vat_number", kProvisionedVat}} << true << true << true << true << false
            << kProvisionedVat << local << "7654";
        QTest::newRow("empty provisioned number gives way to the typed one")
            << kProvisioned + Settings{{"tax_vat_number", ""}, {"tax_local_vat", kLocalVat}} << true << false
            << false << true << false << kLocalVat << legal << "1234";
        QTest::newRow("typed name when the legal name is empty")
            << kProvisioned + Settings{{"tax_legal_name", ""}, {"tax_local_name", local}} << true << false << true
            << true << false << kProvisionedVat << local << "1234";
        QTest::newRow("legal name wins over the typed name")
            << kProvisioned + Settings{{"tax_local_name", local}} << true << false << true << true << false
            << kProvisionedVat << legal << "1234";
        QTest::newRow("laundry name when both names are empty")
            << kProvisioned + Settings{{"tax_legal_name", ""}, {"tax_local_name", ""}, {"laundry_name", "مغسلة الريان"}}
            << true << false << true << true << false << kProvisionedVat << "مغسلة الريان" << "1234";
        QTest::newRow("no name anywhere")
            << kProvisioned + Settings{{"tax_legal_name", ""}, {"laundry_name", ""}} << true << false << true << true
            << false << kProvisionedVat << "" << "1234";
        QTest::newRow("invalid VAT number is incomplete")
            << kProvisioned + Settings{{"tax_vat_number", "310122393500004"}} << true << false << true << false
            << true << "310122393500004" << legal << "1234";
        QTest::newRow("no VAT number is incomplete")
            << kProvisioned + Settings{{"tax_vat_number", ""}} << true << false << false << false << true << ""
            << legal << "1234";
        QTest::newRow("no valid address anywhere is incomplete")
            << kProvisioned + badProvisionedPostal + kLocalAddress + badLocalPostal << true << false << true
            << false << true << kProvisionedVat << legal << "7654";
        QTest::newRow("complete but switched off is neither")
            << kManual + Settings{{"tax_manual", "0"}, {"tax_vat_number", kProvisionedVat}} << false << false
            << true << false << false << kProvisionedVat << local << "7654";
    }

    void effectiveConfiguration()
    {
        QFETCH(Settings, settings);
        QFETCH(bool, enabled);
        QFETCH(bool, manual);
        QFETCH(bool, provisioned);
        QFETCH(bool, active);
        QFETCH(bool, incomplete);
        QFETCH(QString, vatNumber);
        QFETCH(QString, sellerName);
        QFETCH(QString, building);

        const TaxConfig c = taxConfig(readerOf(settings));
        QCOMPARE(c.enabled, enabled);
        QCOMPARE(c.manual, manual);
        QCOMPARE(c.provisioned, provisioned);
        QCOMPARE(c.active(), active);
        QCOMPARE(c.incomplete(), incomplete);
        QCOMPARE(c.vatNumber, vatNumber);
        QCOMPARE(c.sellerName, sellerName);
        QCOMPARE(c.address.building, building);
    }

    void addressFromMap_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("line");

        const QVariantMap base = riyadhAddress();
        const QString plain = QStringLiteral("1234، طريق الملك فهد، العليا، الرياض 12211");

        QTest::newRow("complete") << base << true << plain;
        QTest::newRow("with additional number")
            << with(base, "extra", "5678") << true << plain + QStringLiteral("، 5678");
        QTest::newRow("arabic-indic building number") << with(base, "building", "١٢٣٤") << true << plain;
        QTest::newRow("hyphen inside the building number") << with(base, "building", "12-34") << true << plain;
        QTest::newRow("spaced arabic-indic postal code") << with(base, "postal", " ١٢ ٢١١ ") << true << plain;
        QTest::newRow("texts are trimmed")
            << with(with(base, "street", "  طريق الملك فهد "), "city", "\tالرياض\n") << true << plain;
        QTest::newRow("numbers given as numbers")
            << with(with(base, "building", 1234), "postal", 12211) << true << plain;
        QTest::newRow("three-digit building number")
            << with(base, "building", "123") << false << QStringLiteral("123، طريق الملك فهد، العليا، الرياض 12211");
        QTest::newRow("five-digit building number")
            << with(base, "building", "12345") << false
            << QStringLiteral("12345، طريق الملك فهد، العليا، الرياض 12211");
        QTest::newRow("four-digit postal code")
            << with(base, "postal", "1221") << false << QStringLiteral("1234، طريق الملك فهد، العليا، الرياض 1221");
        QTest::newRow("blank street")
            << with(base, "street", "   ") << false << QStringLiteral("1234، ، العليا، الرياض 12211");
        QTest::newRow("no district")
            << with(base, "district", QVariant()) << false << QStringLiteral("1234، طريق الملك فهد، ، الرياض 12211");
        QTest::newRow("empty city")
            << with(base, "city", "") << false << QStringLiteral("1234، طريق الملك فهد، العليا،  12211");
        QTest::newRow("three-digit additional number")
            << with(base, "extra", "567") << false << plain + QStringLiteral("، 567");
        QTest::newRow("extended arabic-indic digits are dropped")
            << with(base, "building", "۱۲۳۴") << false << QStringLiteral("، طريق الملك فهد، العليا، الرياض 12211");
        QTest::newRow("empty map") << QVariantMap() << false << QStringLiteral("، ، ،  ");
    }

    void addressFromMap()
    {
        QFETCH(QVariantMap, map);
        QFETCH(bool, valid);
        QFETCH(QString, line);
        const TaxAddress a = TaxAddress::fromMap(map);
        QCOMPARE(a.valid(), valid);
        QCOMPARE(a.line(), line);
    }

    void addressBuiltDirectlyNeedsAsciiDigits()
    {
        TaxAddress a{"1234", "طريق الملك فهد", "العليا", "الرياض", "12211", ""};
        QVERIFY(a.valid());
        a.building = QStringLiteral("١٢٣٤");
        QVERIFY(!a.valid());
        a.building = QStringLiteral("1234");
        a.extra = QStringLiteral("٥٦٧٨");
        QVERIFY(!a.valid());
        a.extra.clear();
        a.city = QStringLiteral(" ");
        QVERIFY(!a.valid());
    }

    void digitsOnlyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << "0123456789" << "0123456789";
        QTest::newRow("arabic-indic") << "٠١٢٣٤٥٦٧٨٩" << "0123456789";
        QTest::newRow("separators and letters") << "3-10 12 a/b" << "31012";
        QTest::newRow("mixed scripts") << "١2٣" << "123";
        QTest::newRow("extended arabic-indic") << "۱۲۳" << "";
        QTest::newRow("fullwidth") << "１２" << "";
        QTest::newRow("empty") << "" << "";
    }

    void digitsOnlyText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(digitsOnly(text), expected);
    }

    void vatNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("fifteen digits between threes") << "310122393500003" << true;
        QTest::newRow("all threes") << "333333333333333" << true;
        QTest::newRow("ends with another digit") << "310122393500004" << false;
        QTest::newRow("starts with another digit") << "210122393500003" << false;
        QTest::newRow("fourteen digits") << "31012239350003" << false;
        QTest::newRow("sixteen digits") << "3101223935000033" << false;
        QTest::newRow("arabic-indic digits") << "٣١٠١٢٢٣٩٣٥٠٠٠٠٣" << false;
        QTest::newRow("surrounding space") << " 310122393500003" << false;
        QTest::newRow("trailing line break") << "310122393500003\n" << false;
        QTest::newRow("letter inside") << "3101223935O0003" << false;
        QTest::newRow("empty") << "" << false;
    }

    void vatNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(validVatNumber(text), valid);
    }

    void vatSplit_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("vat");
        QTest::addColumn<qint64>("net");
        QTest::newRow("one riyal") << qint64(100) << qint64(13) << qint64(87);
        QTest::newRow("price of 100 plus VAT") << qint64(115) << qint64(15) << qint64(100);
        QTest::newRow("rounds up") << qint64(4) << qint64(1) << qint64(3);
        QTest::newRow("rounds down") << qint64(3) << qint64(0) << qint64(3);
        QTest::newRow("zero") << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("odd amount") << qint64(12345) << qint64(1610) << qint64(10735);
        QTest::newRow("large round amount") << qint64(115000000000) << qint64(15000000000) << qint64(100000000000);
        // total × 3000 no longer fits in 64 bits from here on.
        QTest::newRow("beyond the plain product") << qint64(3074457345618259) << qint64(401016175515425)
                                                 << qint64(2673441170102834);
        QTest::newRow("largest total") << std::numeric_limits<qint64>::max() << qint64(1203048526546275105)
                                       << qint64(8020323510308500702);
    }

    void vatSplit()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, vat);
        QFETCH(qint64, net);
        const VatSplit s = splitVat(total);
        QCOMPARE(s.vat, vat);
        QCOMPARE(s.net, net);
    }

    void vatSplitIsTheNearestHalala()
    {
        // |vat - total × 1500 / 11500| < 1/2, checked without division.
        for (qint64 total = 0; total <= 50000; ++total) {
            const VatSplit s = splitVat(total);
            QCOMPARE(s.vat + s.net, total);
            const qint64 error = 2 * (s.vat * 11500 - total * 1500);
            if (error >= 11500 || error <= -11500)
                QFAIL(qPrintable(QStringLiteral("total %1 gives vat %2").arg(total).arg(s.vat)));
        }
    }

    void vatLabel_data()
    {
        QTest::addColumn<int>("bp");
        QTest::addColumn<QString>("label");
        QTest::newRow("standard rate") << 1500 << "ضريبة القيمة المضافة 15%";
        QTest::newRow("fraction dropped") << 1575 << "ضريبة القيمة المضافة 15%";
        QTest::newRow("single digit") << 500 << "ضريبة القيمة المضافة 5%";
        QTest::newRow("zero") << 0 << "ضريبة القيمة المضافة 0%";
    }

    void vatLabel()
    {
        QFETCH(int, bp);
        QFETCH(QString, label);
        QCOMPARE(vatLineLabel(bp), label);
    }

    void invoiceTitles_data()
    {
        QTest::addColumn<qint64>("noteNo"); // -1 = no credit note
        QTest::addColumn<bool>("creditNote");
        QTest::addColumn<QString>("title");
        QTest::newRow("simplified invoice") << qint64(-1) << false << "فاتورة ضريبية مبسطة";
        QTest::newRow("first credit note") << qint64(1) << true << "إشعار دائن رقم 1";
        QTest::newRow("later credit note") << qint64(1042) << true << "إشعار دائن رقم 1042";
    }

    void invoiceTitles()
    {
        QFETCH(qint64, noteNo);
        QFETCH(bool, creditNote);
        QFETCH(QString, title);
        InvoiceTax t;
        t.vatAmount = 15;
        t.netAmount = 100;
        t.vatRateBp = 1500;
        if (noteNo >= 0) {
            t.noteNo = noteNo;
            t.noteCreatedAt = 1700000000000;
        }
        QCOMPARE(t.isCreditNote(), creditNote);
        QCOMPARE(invoiceTitle(t), title);
    }
};

QTEST_GUILESS_MAIN(TestTax)
#include "test_tax.moc"
