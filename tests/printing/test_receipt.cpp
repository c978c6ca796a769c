// The printed receipt: which rows appear and where, read from the layout the
// painter follows; sizes of the images; and the codes read back from the PNG.
#define LAUNDRY_TEST_BARCODES
#include "invoice_shop.h"

#include "vocabulary/vocabulary.h"
#include "printing/receipt_renderer.h"
#include "tax/zatca_qr.h"
#include "einvoice/stamp.h"
#include "printing/barcode.h"
#include "support/signing_unit.h"

#include <QTest>

#include <cmath>

using Kind = ReceiptItem::Kind;
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QStringList rowLabels(const ReceiptLayout &layout)
{
    QStringList out;
    for (const ReceiptItem &item : layout.items)
        if (item.kind == Kind::Row)
            out << item.text.text();
    return out;
}

const ReceiptItem *rowOf(const ReceiptLayout &layout, const QString &label)
{
    for (const ReceiptItem &item : layout.items)
        if (item.kind == Kind::Row && item.text.text() == label)
            return &item;
    return nullptr;
}

QStringList lineTexts(const ReceiptLayout &layout)
{
    QStringList out;
    for (const ReceiptItem &item : layout.items)
        if (item.kind == Kind::Text)
            out << item.text.text();
    return out;
}

// A compact trace of the layout: kinds, with the label of rows and headers.
QStringList trace(const ReceiptLayout &layout)
{
    QStringList out;
    for (const ReceiptItem &item : layout.items) {
        switch (item.kind) {
        case Kind::Text: out << "text:" + item.text.text(); break;
        case Kind::Row: out << "row:" + item.text.text(); break;
        case Kind::Rule: out << "rule"; break;
        case Kind::SectionHeader: out << "header:" + item.text.text(); break;
        case Kind::Barcode: out << "barcode"; break;
        case Kind::QrCode: out << "qr"; break;
        }
    }
    return out;
}

} // namespace

class TestReceipt : public QObject {
    Q_OBJECT

private slots:
    void oneLineWalkInOrderInOrder()
    {
        InvoiceShop shop;
        const InvoiceData d = shop.data(shop.plainOrder());
        const ReceiptLayout layout = layoutReceipt(d, false);
        const QStringList expected = {
            "text:مغسلة الندى", "text:الرياض، حي النخيل", "text:0112223344", "rule",
            "row:رقم الطلب", "row:التاريخ", "row:العميل",
            "header:غسيل وكوي", "row:ثوب × 1", "row:مجموع غسيل وكوي",
            "rule", "row:الإجمالي", "row:المتبقي",
            "barcode", "text:" + formatCode(d.scanToken),
        };
        QCOMPARE(trace(layout), expected);
        QCOMPARE(rowOf(layout, "ثوب × 1")->value.text(), QStringLiteral("4 ر.س"));
        QCOMPARE(rowOf(layout, "العميل")->value.text(), QStringLiteral("عميل عابر"));
    }

    // Which rows show, scenario by scenario.
    void rowsThatShow_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList discount = {"المجموع", "الخصم"};
        const QStringList tax = {"الإجمالي قبل الضريبة", "ضريبة القيمة المضافة 15%", "الإجمالي شامل الضريبة"};
        const QStringList subscription = {"المتبقي من الاشتراك", "ينتهي في"};
        QTest::newRow("plain unpaid") << "plain" << QStringList{"رقم الطلب", "الإجمالي", "المتبقي"}
                                      << discount + tax + subscription +
                                             QStringList{"الجوال", "الحالة", "مدفوع", "مخصوم من الاشتراك", "رقم الفاتورة"};
        QTest::newRow("discount, paid") << "discount-paid" << discount + QStringList{"مدفوع", "الحالة", "الجوال"}
                                        << QStringList{"المتبقي"} + tax;
        QTest::newRow("tax invoice") << "tax" << tax + QStringList{"رقم الفاتورة"}
                                     << QStringList{"رقم الطلب", "الإجمالي"} + discount;
        QTest::newRow("credit note") << "credit-note" << tax << QStringList{"الحالة", "المتبقي"};
        QTest::newRow("cancelled") << "cancelled" << QStringList{"الإجمالي"} << QStringList{"الحالة", "المتبقي"};
        QTest::newRow("credit used") << "credit" << subscription + QStringList{"مخصوم من الاشتراك", "الحالة"}
                                     << QStringList{"المتبقي", "مدفوع"};
        QTest::newRow("customer without credit") << "customer" << QStringList{"الجوال", "المتبقي"} << subscription;
        QTest::newRow("zero credit, known expiry") << "zero-credit" << QStringList{"المتبقي من الاشتراك"}
                                                   << QStringList{"ينتهي في"};
    }
    void rowsThatShow()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        InvoiceShop shop;
        InvoiceData d;
        if (scenario == "plain") {
            d = shop.data(shop.plainOrder());
        } else if (scenario == "discount-paid") {
            d = shop.data(shop.order({shop.addCustomer("سعود", "511111111"), {shop.line("ثوب", "wash_iron", 3)}, 200, true}));
        } else if (scenario == "tax") {
            d = shop.data(shop.taxOrder());
        } else if (scenario == "credit-note") {
            d = shop.data(shop.creditNoteOrder());
        } else if (scenario == "cancelled") {
            d = shop.data(shop.cancelledPlainOrder());
        } else if (scenario == "credit") {
            const qint64 customer = shop.addCustomer("هيفاء", "522222222");
            shop.addLot(customer, 5000, 10);
            d = shop.data(shop.order({customer, {}, 0, false, true}));
        } else if (scenario == "customer") {
            d = shop.data(shop.order({shop.addCustomer("فهد", "533333333")}));
        } else {
            // Known expiry with nothing left: the repository never reports it, a
            // snapshot may still hold it.
            d = shop.data(shop.order({shop.addCustomer("فهد", "533333333")}));
            d.subscriptionCredit = 0;
        }
        for (bool a4 : {false, true}) {
            const QStringList labels = rowLabels(layoutReceipt(d, a4));
            for (const QString &label : present)
                QVERIFY2(labels.contains(label), qPrintable(label));
            for (const QString &label : absent)
                QVERIFY2(!labels.contains(label), qPrintable(label));
        }
        if (scenario == "zero-credit")
            QCOMPARE(rowOf(layoutReceipt(d, false), "المتبقي من الاشتراك")->value.text(), QStringLiteral("0 ر.س"));
    }

    // Three thobes at 4 riyals with VAT in force: 12 riyals hold 1.57 of VAT
    // ((1200 × 3000 + 11500) div 23000 = 157 halalas) on a net of 10.43.
    void taxTotalsShowTheVatContained_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::newRow("roll") << false;
        QTest::newRow("a4") << true;
    }
    void taxTotalsShowTheVatContained()
    {
        QFETCH(bool, a4);
        InvoiceShop shop;
        shop.enableTax();
        const InvoiceData d = shop.data(shop.order({std::nullopt, {shop.line("ثوب", "wash_iron", 3)}}));
        const ReceiptLayout layout = layoutReceipt(d, a4);
        QStringList totals;
        for (const QString label : {"الإجمالي قبل الضريبة", "ضريبة القيمة المضافة 15%", "الإجمالي شامل الضريبة"}) {
            const ReceiptItem *row = rowOf(layout, label);
            QVERIFY2(row, qPrintable(label));
            totals << row->value.text();
        }
        QCOMPARE(totals, (QStringList{"10.43 ر.س", "1.57 ر.س", "12 ر.س"}));
    }

    void typeSizesFollowTheRowsRole()
    {
        InvoiceShop shop;
        const qint64 paid = shop.order({std::nullopt, {}, 0, true});
        for (bool a4 : {false, true}) {
            const ReceiptLayout layout = layoutReceipt(shop.data(paid), a4);
            const double s = layout.geometry.base;
            QCOMPARE(rowOf(layout, "الإجمالي")->text.style().size, s * 1.25);
            QCOMPARE(rowOf(layout, "الحالة")->text.style().size, s * 1.15);
            QCOMPARE(rowOf(layout, "مدفوع")->text.style().size, s);
            QVERIFY(rowOf(layout, "رقم الطلب")->text.style().bold);
            QVERIFY(!rowOf(layout, "التاريخ")->text.style().bold);
            // Lines are 1.3 times the type size, whatever the font's own metrics say.
            QCOMPARE(rowOf(layout, "التاريخ")->height, s * 1.3);
            QCOMPARE(rowOf(layout, "الإجمالي")->height, s * 1.25 * 1.3);
        }
    }

    void sellerNameIsPrintedOnceWhenItIsTheShopsName_data()
    {
        QTest::addColumn<std::optional<QString>>("laundryName");
        QTest::addColumn<int>("sellerLines");
        QTest::newRow("same name") << std::optional<QString>(QStringLiteral("مؤسسة لومارا للغسيل")) << 1;
        QTest::newRow("different name") << std::optional<QString>(QStringLiteral("مغسلة الندى")) << 2;
        QTest::newRow("no shop name") << std::optional<QString>() << 1;
    }
    void sellerNameIsPrintedOnceWhenItIsTheShopsName()
    {
        QFETCH(std::optional<QString>, laundryName);
        QFETCH(int, sellerLines);
        InvoiceShop shop;
        if (laundryName)
            shop.engine.setSetting(SettingKey::laundryName, *laundryName);
        else
            shop.db().run(QStringLiteral("delete from settings where key = 'laundry_name'"));
        const QStringList texts = lineTexts(layoutReceipt(shop.data(shop.taxOrder()), false));
        const QString seller = QStringLiteral("مؤسسة لومارا للغسيل");
        QCOMPARE(texts.count(seller) + (laundryName && *laundryName != seller ? texts.count(*laundryName) : 0),
                 sellerLines);
        QVERIFY(texts.contains(seller));
        QVERIFY(texts.contains(QStringLiteral("الرقم الضريبي: 310122393500003")));
        QVERIFY(texts.contains(QStringLiteral("فاتورة ضريبية مبسطة")));
    }

    void creditNoteNamesItsInvoice()
    {
        InvoiceShop shop;
        const InvoiceData d = shop.data(shop.creditNoteOrder());
        const QStringList texts = lineTexts(layoutReceipt(d, false));
        QVERIFY(texts.contains(QStringLiteral("إشعار دائن رقم 1")));
        QVERIFY(texts.contains(QStringLiteral("عن الفاتورة رقم #%1").arg(d.orderNo)));
        QVERIFY(texts.contains(QStringLiteral("رمز الطلب والتحقق الضريبي")));
    }

    void optionsNotesAndFooterAreParagraphs()
    {
        InvoiceShop shop;
        shop.engine.setSetting(SettingKey::invoiceFooter, QStringLiteral("نسعد بخدمتكم"));
        const InvoiceData d = shop.data(
            shop.order({std::nullopt, {}, 0, false, false, {{"starch", "heavy"}, {"shemagh", "square"}}, "بدون عطر"}));
        const QStringList texts = lineTexts(layoutReceipt(d, false));
        QVERIFY(texts.contains(QStringLiteral("الخدمة الخاصة: نشاء ثقيل • الشماغ: مربع")));
        QVERIFY(texts.contains(QStringLiteral("ملاحظات: بدون عطر")));
        QCOMPARE(texts.last(), QStringLiteral("نسعد بخدمتكم"));
    }

    // A long item name wraps inside its label column; the row is as tall as its
    // taller side and the next row starts below it.
    void longItemNamesWrap_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::newRow("roll") << false;
        QTest::newRow("a4") << true;
    }
    void longItemNamesWrap()
    {
        QFETCH(bool, a4);
        InvoiceShop shop;
        InvoiceData d = shop.data(shop.plainOrder());
        d.lines.first().itemName = QStringLiteral("فستان سهرة طويل مطرز بالخرز مع طبقة داخلية من الحرير الطبيعي وحزام "
                                                  "من الساتان وأكمام من الدانتيل الفرنسي المشغول يدوياً");
        const ReceiptLayout layout = layoutReceipt(d, a4);
        const ReceiptGeometry &g = layout.geometry;
        const QString label = lineText(d.lines.first());
        const ReceiptItem *row = rowOf(layout, label);
        QVERIFY(row);
        QVERIFY(row->text.lineCount() >= 2);
        QCOMPARE(row->value.lineCount(), 1);
        QCOMPARE(row->height, row->text.height());
        QVERIFY(row->text.height() > row->value.height());
        QCOMPARE(row->text.width(), g.content() - row->value.width() - 14);
        QCOMPARE(row->textAt.x() + row->text.width(), g.width - g.margin);
        QCOMPARE(row->valueAt.x(), g.margin);
        const qsizetype next = (row - layout.items.constData()) + 1;
        QCOMPARE(layout.items.at(next).y, row->y + row->height);
    }

    // The label never gets narrower than 40, and a value never runs under it.
    void longValuesLeaveTheLabelItsMinimum()
    {
        InvoiceShop shop;
        const qint64 customer = shop.addCustomer(
            QStringLiteral("عبدالرحمن بن عبدالعزيز بن عبدالله بن محمد بن إبراهيم بن عبداللطيف بن سلطان بن "
                           "فيصل بن تركي بن سعود بن خالد آل عبداللطيف القحطاني"),
            QStringLiteral("544444444"));
        for (bool a4 : {false, true}) {
            const ReceiptLayout layout = layoutReceipt(shop.data(shop.order({customer})), a4);
            const ReceiptGeometry &g = layout.geometry;
            for (const ReceiptItem &item : layout.items) {
                if (item.kind != Kind::Row)
                    continue;
                QVERIFY(item.text.width() >= 40);
                QVERIFY2(item.valueAt.x() + item.value.width() + 14 <= item.textAt.x() + 1e-6,
                         qPrintable(item.text.text()));
                QVERIFY(item.height >= std::max(item.text.height(), item.value.height()));
                QCOMPARE(item.textAt.x() + item.text.width(), g.width - g.margin);
            }
            QVERIFY(rowOf(layout, "العميل")->value.lineCount() >= 2);
        }
    }

    // A long customer name wraps beside "العميل", which keeps its whole width on
    // one line instead of being squeezed until the word breaks in the middle.
    void longNamesWrapBesideAWholeLabel_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::addColumn<QString>("name");
        QTest::newRow("roll, 44 letters") << false
                                          << QStringLiteral("عبدالرحمن بن عبدالعزيز بن عبدالله آل عبداللطيف علي");
        QTest::newRow("a4, 61 letters")
            << true << QStringLiteral("عبدالرحمن بن عبدالعزيز بن عبدالله بن محمد بن إبراهيم بن سلطان آل القحطاني");
    }
    void longNamesWrapBesideAWholeLabel()
    {
        QFETCH(bool, a4);
        QFETCH(QString, name);
        InvoiceShop shop;
        const qint64 customer = shop.addCustomer(name, QStringLiteral("544444444"));
        const ReceiptLayout layout = layoutReceipt(shop.data(shop.order({customer})), a4);
        const ReceiptGeometry &g = layout.geometry;
        const ReceiptItem *row = rowOf(layout, QStringLiteral("العميل"));
        QVERIFY(row);
        QCOMPARE(row->value.text(), name);
        // The label: one line, as wide as the word alone, against the right margin.
        const TextBlock alone = TextBlock::natural(QStringLiteral("العميل"), row->text.style(), g.content());
        QCOMPARE(alone.lineCount(), 1);
        QCOMPARE(row->text.lineCount(), 1);
        QVERIFY2(row->text.width() >= alone.width() - 1e-6, qPrintable(QString::number(row->text.width())));
        QCOMPARE(row->textAt.x() + row->text.width(), g.width - g.margin);
        // The value: wrapped in what is left, inside the paper and clear of the label.
        QVERIFY(row->value.lineCount() >= 2);
        QCOMPARE(row->valueAt.x(), g.margin);
        QVERIFY(row->valueAt.x() + row->value.width() + 14 <= row->textAt.x() + 1e-6);
        QCOMPARE(row->height, row->value.height());
        const qsizetype next = (row - layout.items.constData()) + 1;
        QCOMPARE(layout.items.at(next).y, row->y + row->height);
    }

    // Items stack top to bottom inside the margins; nothing reaches the bottom margin.
    void itemsStayInsideTheMargins()
    {
        InvoiceShop shop;
        const qint64 customer = shop.addCustomer("نورة", "555555555");
        shop.addLot(customer, 3000, 20);
        const QList<qint64> orders = {shop.plainOrder(), shop.order({customer, {}, 0, false, true, {{"finish", "hang"}}, "x"}),
                                      shop.taxOrder(), shop.creditNoteOrder()};
        for (qint64 id : orders) {
            for (bool a4 : {false, true}) {
                const ReceiptLayout layout = layoutReceipt(shop.data(id), a4);
                const ReceiptGeometry &g = layout.geometry;
                double bottom = g.margin;
                for (const ReceiptItem &item : layout.items) {
                    QVERIFY(item.y >= bottom - 1e-6); // no overlap with what came before
                    bottom = std::max(bottom, item.y + item.height);
                    if (!item.text.isEmpty()) {
                        QVERIFY(item.textAt.x() >= g.margin - 1e-6);
                        QVERIFY(item.textAt.x() + item.text.width() <= g.width - g.margin + 1e-6);
                    }
                }
                QCOMPARE(layout.height, bottom + g.margin);
            }
        }
    }

    void symbolsAreCentredWithTheirTableSizes_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::addColumn<bool>("tax");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("roll barcode") << false << false << 548 * 0.86 << 96.0;
        QTest::newRow("a4 barcode") << true << false << 520.0 << 120.0;
        QTest::newRow("roll QR") << false << true << 274.0 << 274.0;
        QTest::newRow("a4 QR") << true << true << 260.0 << 260.0;
    }
    void symbolsAreCentredWithTheirTableSizes()
    {
        QFETCH(bool, a4);
        QFETCH(bool, tax);
        QFETCH(double, width);
        QFETCH(double, height);
        InvoiceShop shop;
        const ReceiptLayout layout = layoutReceipt(shop.data(tax ? shop.taxOrder() : shop.plainOrder()), a4);
        int symbols = 0;
        for (const ReceiptItem &item : layout.items) {
            if (item.kind != Kind::Barcode && item.kind != Kind::QrCode)
                continue;
            ++symbols;
            QCOMPARE(item.kind, tax ? Kind::QrCode : Kind::Barcode);
            QCOMPARE(item.box.width(), width);
            QCOMPARE(item.box.height(), height);
            QCOMPARE(item.box.left(), (layout.geometry.width - width) / 2);
        }
        QCOMPARE(symbols, 1);
    }

    void imageWidthDependsOnThePaperAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("a4");
        QTest::addColumn<int>("width");
        for (const char *kind : {"plain", "tax", "credit-note", "cancelled"}) {
            QTest::addRow("%s roll", kind) << kind << false << 576;
            QTest::addRow("%s a4", kind) << kind << true << 1000;
        }
    }
    void imageWidthDependsOnThePaperAlone()
    {
        QFETCH(QString, kind);
        QFETCH(bool, a4);
        QFETCH(int, width);
        InvoiceShop shop;
        const qint64 id = kind == "plain" ? shop.plainOrder()
                          : kind == "tax" ? shop.taxOrder()
                          : kind == "credit-note" ? shop.creditNoteOrder()
                                                  : shop.cancelledPlainOrder();
        const InvoiceData d = shop.data(id);
        const ReceiptLayout layout = layoutReceipt(d, a4);
        const RenderedReceipt r = renderInvoice(d, a4);
        QCOMPARE(r.width, width);
        QCOMPARE(r.height, int(std::ceil(layout.height)));
        const QImage image = QImage::fromData(r.png, "PNG");
        QCOMPARE(image.size(), QSize(r.width, r.height));
        QVERIFY(image.isGrayscale());
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        // The section header's light grey, beside its label.
        for (const ReceiptItem &item : layout.items) {
            if (item.kind == Kind::SectionHeader) {
                const QPoint inside = QPointF(item.box.left() + 4, item.box.center().y()).toPoint();
                QCOMPARE(grey.pixel(inside), qRgb(0xDD, 0xDD, 0xDD));
            }
        }
        // Nothing is drawn into the side and bottom margins: nothing is cut off.
        const int m = int(layout.geometry.margin) - 2;
        for (int y = 0; y < grey.height(); ++y) {
            const uchar *line = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                const bool inMargin = x < m || x >= grey.width() - m || y >= grey.height() - m;
                if (inMargin && line[x] != 255)
                    QFAIL(qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
            }
        }
    }

    void plainInvoiceBarcodeReadsAsTheScanToken_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::newRow("roll") << false;
        QTest::newRow("a4") << true;
    }
    void plainInvoiceBarcodeReadsAsTheScanToken()
    {
        QFETCH(bool, a4);
        InvoiceShop shop;
        for (const qint64 id : {shop.plainOrder(), shop.cancelledPlainOrder()}) {
            const InvoiceData d = shop.data(id);
            const ReadCode code = readCode(renderInvoice(d, a4).png, ZXing::BarcodeFormat::Code128);
            QVERIFY(code.found);
            QCOMPARE(code.text, d.scanToken);
            QVERIFY(!readCode(renderInvoice(d, a4).png, ZXing::BarcodeFormat::QRCode).found);
        }
    }

    void taxInvoiceQrReadsAsTheZatcaText_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::addColumn<bool>("creditNote");
        QTest::newRow("roll invoice") << false << false;
        QTest::newRow("a4 invoice") << true << false;
        QTest::newRow("roll credit note") << false << true;
        QTest::newRow("a4 credit note") << true << true;
    }
    void taxInvoiceQrReadsAsTheZatcaText()
    {
        QFETCH(bool, a4);
        QFETCH(bool, creditNote);
        InvoiceShop shop;
        const InvoiceData d = shop.data(creditNote ? shop.creditNoteOrder() : shop.taxOrder());
        const QByteArray png = renderInvoice(d, a4).png;
        const ReadCode code = readCode(png, ZXing::BarcodeFormat::QRCode);
        QVERIFY(code.found);
        QCOMPARE(testsupport::qrElements(code.text), thobeQr(creditNote ? kNoteUtc : kOrderUtc));
        QCOMPARE(code.ecLevel, QStringLiteral("L"));
        QVERIFY(!readCode(png, ZXing::BarcodeFormat::Code128).found);
    }

    // A signed invoice's QR is three times as long: on the roll it grows until a
    // module is four dots (0.5 mm), and still reads back whole from the image.
    void signedInvoiceQrGrowsAndReads_data()
    {
        QTest::addColumn<bool>("a4");
        QTest::newRow("roll") << false;
        QTest::newRow("a4") << true;
    }
    void signedInvoiceQrGrowsAndReads()
    {
        QFETCH(bool, a4);
        InvoiceShop shop;
        InvoiceData d = shop.data(shop.taxOrder());
        TaxDocument doc;
        doc.id = QStringLiteral("1");
        doc.uuid = QStringLiteral("3cf5ee18-ee25-44ea-a444-2c37ba7f28be");
        doc.issuedAt = QDateTime(QDate(2026, 12, 18), QTime(14, 5, 9), Qt::OffsetFromUTC, 3 * 3600);
        doc.seller = {d.tax->sellerName, d.tax->sellerVat, QString(), {}};
        doc.lines = {{QStringLiteral("ثوب"), 2, 800}};
        doc.total = 800;
        doc.vat = splitVat(800).vat;
        const QString qr = DocumentStamper(testsupport::makeSigningUnit()).stamp(doc, doc.issuedAt).qr;
        QVERIFY(qr.size() > 400);
        d.tax->stampedQr = qr;
        QCOMPARE(d.qrText(), qr);

        const ReceiptLayout layout = layoutReceipt(d, a4);
        const int modules = encodeSymbol(SymbolKind::Qr, qr).columns;
        for (const ReceiptItem &item : layout.items)
            if (item.kind == Kind::QrCode) {
                QVERIFY2(item.box.width() >= modules * 4.0, qPrintable(QString::number(item.box.width())));
                QVERIFY(item.box.width() <= layout.geometry.content());
            }
        const ReadCode code = readCode(renderInvoice(d, a4).png, ZXing::BarcodeFormat::QRCode);
        QVERIFY(code.found);
        QCOMPARE(code.text, qr);
    }
};

QTEST_MAIN(TestReceipt)
#include "test_receipt.moc"
