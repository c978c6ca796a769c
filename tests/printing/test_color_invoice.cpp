// The colour invoice: header band, cards, pills, chips, shaded lines and the
// code box, read from the layout; size of the image; codes read back from it.
#define LAUNDRY_TEST_BARCODES
#include "invoice_shop.h"

#include "vocabulary/vocabulary.h"
#include "printing/color_invoice.h"
#include "tax/zatca_qr.h"

#include <QTest>

#include <cmath>

using Part = ColorItem::Part;
namespace C = InvoiceColours;

namespace {

// Keeps the layout's order, which is also the painting order, so tests can compare whole lists and
// match items by index.
QList<ColorItem> partsOf(const ColorInvoiceLayout &layout, Part part)
{
    QList<ColorItem> out;
    for (const ColorItem &item : layout.items)
        if (item.part == part)
            out << item;
    return out;
}

// Lets a test check the texts and their order in a single comparison.
QStringList textsOf(const ColorInvoiceLayout &layout, Part part)
{
    QStringList out;
    for (const ColorItem &item : partsOf(layout, part))
        out << item.text.text();
    return out;
}

// The value drawn beside a key; "" when the key is not there.
QString valueOf(const ColorInvoiceLayout &layout, const QString &key)
{
    // Relies on the layout putting a value directly after its key, and stops one item early so
    // that a next item exists. Keys must match in full and the first match wins, so a short key is
    // not found inside a longer one.
    for (qsizetype i = 0; i + 1 < layout.items.size(); ++i)
        if (layout.items.at(i).part == Part::Key && layout.items.at(i).text.text() == key)
            return layout.items.at(i + 1).text.text();
    return QString();
}

// The position in the list tells what is painted first: a lower index lies behind a higher one. A
// result of -1 means that no item has this part and box.
qsizetype indexOf(const ColorInvoiceLayout &layout, Part part, const QRectF &box)
{
    for (qsizetype i = 0; i < layout.items.size(); ++i)
        if (layout.items.at(i).part == part && layout.items.at(i).box == box)
            return i;
    return -1;
}

// Returns the item and at the same time asserts that it is the only one of its part. A wrong count
// ends the whole test program, not just the current row, because QCOMPARE cannot be used in a
// function that returns a value.
ColorItem only(const ColorInvoiceLayout &layout, Part part)
{
    const QList<ColorItem> items = partsOf(layout, part);
    if (items.size() != 1)
        qFatal("expected one item of part %d, found %lld", int(part), qlonglong(items.size()));
    return items.first();
}

} // namespace

// Every test but the last reads positions, texts and colours from layoutColorInvoice() without
// painting anything; the last renders a PNG and reads its code back. The layout is 420 units wide
// with 18 at each side, so content runs from 18 to 402, and being right-to-left it starts at 402.
// Each test builds its own InvoiceShop, and some edit the InvoiceData before laying it out to
// reach a case without setting up the shop for it.
class TestColorInvoice : public QObject {
    Q_OBJECT

private slots:
    void headerBand_data()
    {
        QTest::addColumn<QString>("laundryName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("taller");
        // Plain literals become QString values as they are streamed into the row, which is what
        // QFETCH needs to find. An empty laundry name falls back to the word for invoice.
        QTest::newRow("short name") << "مغسلة الندى" << "مغسلة الندى" << false;
        QTest::newRow("no name") << "" << "فاتورة" << false;
        // The title stays empty because the taller branch checks line count and height, not the
        // text.
        QTest::newRow("long name wraps")
            << "مغسلة الندى الحديثة للغسيل والكوي والتنظيف الجاف وخدمات البخار السريعة" << "" << true;
    }
    void headerBand()
    {
        QFETCH(QString, laundryName);
        QFETCH(QString, title);
        QFETCH(bool, taller);
        InvoiceShop shop;
        InvoiceData d = shop.data(shop.plainOrder());
        d.laundryName = laundryName;
        // Without place and phone there are no lines under the name, so the title and the mark
        // alone decide the band's height.
        d.locationText.clear();
        d.shopPhone.clear();
        const ColorInvoiceLayout layout = layoutColorInvoice(d);
        const ColorItem band = only(layout, Part::Band);
        QCOMPARE(band.box, QRectF(0, 0, 420, layout.bandHeight));
        QCOMPARE(band.fill, C::navy);
        if (taller) {
            QVERIFY(only(layout, Part::Title).text.lineCount() >= 2);
            QVERIFY(layout.bandHeight > 96);
            // 20 above the title and 22 below it: once the title is taller than the mark, the band
            // grows with it.
            QCOMPARE(layout.bandHeight, 20 + only(layout, Part::Title).text.height() + 22);
        } else {
            QCOMPARE(only(layout, Part::Title).text.text(), title);
            // The least height: 20 above the mark, its 54 units and 22 below make 96.
            QCOMPARE(layout.bandHeight, 96.0);
            // Centred in the mark's 54 units.
            const ColorItem t = only(layout, Part::Title);
            QCOMPARE(t.box.top() + t.box.height() / 2, 20 + 27.0);
        }
        const ColorItem logo = only(layout, Part::Logo);
        // The mark ends at 348 + 54 = 402, the right margin. The title's right edge at 336 leaves
        // a gap of 12 before it.
        QCOMPARE(logo.box, QRectF(348, 20, 54, 54));
        QCOMPARE(only(layout, Part::Title).text.style().colour, C::headerText);
        // The title ends where the mark's gap begins.
        QCOMPARE(only(layout, Part::Title).box.right(), 336.0);
    }

    void subLinesAndNumberPill()
    {
        InvoiceShop shop;
        const InvoiceData d = shop.data(shop.plainOrder());
        const ColorInvoiceLayout layout = layoutColorInvoice(d);
        // Place and phone form one text item with a line break between them, not two items.
        QCOMPARE(only(layout, Part::SubLines).text.text(),
                 QStringLiteral("الرياض، حي النخيل\nللتواصل: 0112223344"));
        QCOMPARE(only(layout, Part::SubLines).text.lineCount(), 2);
        QCOMPARE(only(layout, Part::SubLines).text.style().colour, C::headerSubText);
        const ColorItem number = only(layout, Part::Number);
        QCOMPARE(number.text.text(), QStringLiteral("#%1").arg(d.orderNo));
        // The text sits 12 in and 1 down from the pill's corner at (18, 22).
        QCOMPARE(number.box.topLeft(), QPointF(30, 23));
        const ColorItem pill = only(layout, Part::NumberPill);
        // Sized from the measured text, with 12 units on either side and 1 above and below, so a
        // longer order number widens the pill.
        QCOMPARE(pill.box, QRectF(18, 22, number.text.width() + 24, number.text.height() + 2));
        const ColorItem kind = only(layout, Part::InvoiceKind);
        QCOMPARE(kind.box.center().x(), pill.box.center().x());
        // The pill ends at 22 + text height + 2, so the kind starts 2 units beneath it.
        QCOMPARE(kind.box.top(), 22 + number.text.height() + 4);
    }

    void invoiceKindAndInfoCard_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("keys");
        // The keys grow with the case: a known customer adds the phone, a tax invoice adds the
        // seller and its tax number, and a credit note adds its own number and that of the invoice
        // it cancels.
        QTest::newRow("walk-in plain") << "plain" << "فاتورة رقم" << QStringList{"العميل", "التاريخ"};
        QTest::newRow("customer") << "customer" << "فاتورة رقم" << QStringList{"العميل", "الجوال", "التاريخ"};
        QTest::newRow("tax invoice") << "tax" << "فاتورة ضريبية"
                                     << QStringList{"العميل", "التاريخ", "المنشأة", "الرقم الضريبي"};
        QTest::newRow("credit note") << "credit-note" << "إشعار دائن"
                                     << QStringList{"العميل", "التاريخ", "المنشأة", "الرقم الضريبي", "إشعار دائن رقم",
                                                    "عن الفاتورة رقم"};
    }
    void invoiceKindAndInfoCard()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, kind);
        QFETCH(QStringList, keys);
        InvoiceShop shop;
        // Any name other than the first three selects the credit note. The customer is the first
        // field of the order request, so the braces need no field name.
        const qint64 id = scenario == "plain"    ? shop.plainOrder()
                          : scenario == "customer" ? shop.order({shop.addCustomer("ريم", "566666666")})
                          : scenario == "tax"      ? shop.taxOrder()
                                                   : shop.creditNoteOrder();
        const InvoiceData d = shop.data(id);
        const ColorInvoiceLayout layout = layoutColorInvoice(d);
        QCOMPARE(only(layout, Part::InvoiceKind).text.text(), kind);

        // The info card holds exactly these keys, in this order, and sits 14 below the band.
        const ColorItem card = only(layout, Part::InfoCard);
        // Measured from the band's actual height, because the band can grow with a long name.
        QCOMPARE(card.box.top(), layout.bandHeight + 14);
        QStringList inCard;
        // The totals use the same part for their keys, so only keys whose centre lies in this card
        // are collected.
        for (const ColorItem &key : partsOf(layout, Part::Key))
            if (card.box.contains(key.box.center()))
                inCard << key.text.text();
        QCOMPARE(inCard, keys);
        // An order without a customer shows the wording for a walk-in customer.
        QCOMPARE(valueOf(layout, "العميل"), d.customerName.value_or(QStringLiteral("عميل عابر")));
        QCOMPARE(valueOf(layout, "التاريخ"), dateTime(d.createdAt));
        // Tax data is present for the credit note as well, so both tax rows run these checks.
        if (d.tax) {
            QCOMPARE(valueOf(layout, "الرقم الضريبي"), QStringLiteral("310122393500003"));
            // The address is a part of its own, not a key with a value, which is why the list of
            // keys above does not mention it.
            QCOMPARE(only(layout, Part::Address).text.text(), QStringLiteral("العنوان الوطني: ") + d.tax->sellerAddress);
            QVERIFY(card.box.contains(only(layout, Part::Address).box.center()));
        }
        if (d.isCreditNote()) {
            // The note has its own number; the order's number appears as the invoice it refers to.
            // Reading the tax data is fine here because a credit note carries it.
            QCOMPARE(valueOf(layout, "إشعار دائن رقم"), QStringLiteral("#%1").arg(*d.tax->noteNo));
            QCOMPARE(valueOf(layout, "عن الفاتورة رقم"), QStringLiteral("#%1").arg(d.orderNo));
        }
    }

    void statusPill_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // The default order is one thobe at 4 riyals, all of it still due.
        QTest::newRow("unpaid") << "unpaid" << "المتبقي للدفع 4 ر.س" << C::dueAmber;
        QTest::newRow("paid") << "paid" << "مدفوعة" << C::paidGreen;
        // Neither cancelled order was paid, so these two rows also show that cancellation takes
        // precedence over the amount due.
        QTest::newRow("cancelled unpaid") << "cancelled" << "ملغاة" << C::cancelledRed;
        QTest::newRow("credit note") << "credit-note" << "ملغاة" << C::cancelledRed;
    }
    void statusPill()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        InvoiceShop shop;
        // The values in the paid case are customer, lines, discount and payNow; the empty list of
        // lines makes the shop order its default thobe.
        const qint64 id = scenario == "unpaid"    ? shop.plainOrder()
                          : scenario == "paid"    ? shop.order({std::nullopt, {}, 0, true})
                          : scenario == "cancelled" ? shop.cancelledPlainOrder()
                                                    : shop.creditNoteOrder();
        const ColorInvoiceLayout layout = layoutColorInvoice(shop.data(id));
        const ColorItem status = only(layout, Part::Status);
        QCOMPARE(status.text.text(), text);
        QCOMPARE(status.text.style().colour, colour);
        QVERIFY(status.text.style().bold);
        const ColorItem pill = only(layout, Part::StatusPill);
        QCOMPARE(pill.box.right(), 402.0);
        // 12 units on either side of the text and, in the next check, 2 above and below, so the
        // pill follows the length of the status.
        QCOMPARE(pill.box.width(), status.text.width() + 24);
        QCOMPARE(pill.box.height(), status.text.height() + 4);
        QCOMPARE(pill.fill, C::pill);
        // 13 × 1.35 = 17.55, so heights in this layout need not be whole numbers.
        QCOMPARE(status.text.height(), 13 * 1.35); // one line, 1.35 times the size
    }

    void chipsWrapFromTheRight_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("lines");
        QTest::newRow("none") << QStringList{} << 0;
        QTest::newRow("two") << QStringList{"نشاء خفيف", "تعليق"} << 1;
        // Too wide together for the 384 units between the margins, so a second line is needed.
        QTest::newRow("six short ones")
            << QStringList{"نشاء ثقيل", "نيلة مكثفة", "تصفيط", "الشماغ: مربع مرزام", "بدون عطر", "كوي بالبخار"} << 2;
    }
    void chipsWrapFromTheRight()
    {
        QFETCH(QStringList, options);
        QFETCH(int, lines);
        InvoiceShop shop;
        InvoiceData d = shop.data(shop.plainOrder());
        // Sets the option texts directly, so their number and wording do not depend on how an
        // order's options are worded.
        d.specialLines = options;
        const ColorInvoiceLayout layout = layoutColorInvoice(d);
        const QList<ColorItem> chips = partsOf(layout, Part::Chip);
        QCOMPARE(chips.size(), options.size());
        QCOMPARE(textsOf(layout, Part::ChipText), options);
        // Chips on one line share their top, so the number of distinct tops is the number of
        // lines.
        QSet<double> tops;
        for (qsizetype i = 0; i < chips.size(); ++i) {
            const QRectF box = chips.at(i).box;
            tops.insert(box.top());
            QVERIFY(box.left() >= 18);
            // 10 units on either side of the text.
            QCOMPARE(box.width(), partsOf(layout, Part::ChipText).at(i).text.width() + 20);
            // The first chip of a line starts at the right edge; the next ones 6 units further left.
            if (i == 0 || chips.at(i - 1).box.top() != box.top())
                QCOMPARE(box.right(), 402.0);
            else
                QCOMPARE(box.right(), chips.at(i - 1).box.left() - 6);
        }
        QCOMPARE(tops.size(), lines);
        if (lines == 2) {
            // A QSet has no order, so the two tops are sorted before the upper one can be told
            // from the lower.
            const QList<double> sorted = [&] { QList<double> t(tops.begin(), tops.end()); std::sort(t.begin(), t.end()); return t; }();
            // Lines are one chip height plus 6 apart, the same gap as between chips in a line.
            QCOMPARE(sorted.at(1), sorted.at(0) + chips.first().box.height() + 6);
        }
        // The first section bar lies 12 units below the last chip line.
        if (lines > 0) {
            // Guarded by the line count, as last() must not be called on an empty list.
            const double lastBottom = chips.last().box.bottom();
            QCOMPARE(partsOf(layout, Part::SectionBar).first().box.top(), lastBottom + 12);
        }
    }

    void everySecondLineIsShaded_data()
    {
        QTest::addColumn<int>("lines");
        // Zero-based positions of the shaded lines: the second and the fourth, never the first.
        QTest::addColumn<QList<int>>("shaded");
        QTest::newRow("one") << 1 << QList<int>{};
        QTest::newRow("three") << 3 << QList<int>{1};
        QTest::newRow("four") << 4 << QList<int>{1, 3};
    }
    void everySecondLineIsShaded()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, shaded);
        InvoiceShop shop;
        // Different items under one service, so all the lines fall into a single section and the
        // shading is counted there.
        const QStringList items = {"ثوب", "بشت", "عباية", "بلوزة"};
        QList<LineInput> cart;
        for (int i = 0; i < lines; ++i)
            cart << shop.line(items.at(i), "wash_iron", 1);
        const ColorInvoiceLayout layout = layoutColorInvoice(shop.data(shop.order({std::nullopt, cart})));
        const QList<ColorItem> texts = partsOf(layout, Part::LineText);
        const QList<ColorItem> stripes = partsOf(layout, Part::Stripe);
        QCOMPARE(texts.size(), lines);
        QCOMPARE(stripes.size(), shaded.size());
        for (int i = 0; i < stripes.size(); ++i) {
            const ColorItem line = texts.at(shaded.at(i));
            // The stripe begins one unit above its line's text.
            QCOMPARE(stripes.at(i).box.top(), line.box.top() - 1);
            QCOMPARE(stripes.at(i).fill, C::cardFill);
            QCOMPARE(stripes.at(i).box.left(), 18.0);
            // 18 + 384 = 402, so the stripe spans the full content width, while the text ends 10
            // units inside it at 392.
            QCOMPARE(stripes.at(i).box.width(), 384.0);
            // Painted behind the line.
            QVERIFY(indexOf(layout, Part::Stripe, stripes.at(i).box) < indexOf(layout, Part::LineText, line.box));
        }
        for (const ColorItem &line : texts)
            QCOMPARE(line.box.right(), 392.0);
    }

    void sectionsTotalsAndSubscription()
    {
        InvoiceShop shop;
        const qint64 customer = shop.addCustomer("نورة", "577777777");
        // Amounts are in hundredths of a riyal: this lot holds 10 riyals and runs for 30 days.
        shop.addLot(customer, 1000, 30);
        // After the lines come a discount of 1 riyal, payNow off and useCredit on.
        const InvoiceData d = shop.data(shop.order(
            {customer, {shop.line("ثوب", "express", 2), shop.line("سجاد", "wash_iron", 3)}, 100, false, true}));
        const ColorInvoiceLayout layout = layoutColorInvoice(d);
        // The express line was added first, yet its section comes second, so sections do not
        // follow the order of the cart.
        QCOMPARE(textsOf(layout, Part::SectionTitle), (QStringList{"غسيل وكوي", "مستعجل"}));
        QCOMPARE(textsOf(layout, Part::LineText), (QStringList{"سجاد × 3 م", "ثوب × 2"}));
        QCOMPARE(textsOf(layout, Part::SectionSum),
                 (QStringList{"مجموع غسيل وكوي  24 ر.س", "مجموع مستعجل  12 ر.س"}));
        // 24 riyals of carpet and 12 of express thobes make 36; the discount of 1 leaves 35.
        QCOMPARE(valueOf(layout, "المجموع"), money(3600));
        QCOMPARE(valueOf(layout, "الخصم"), QStringLiteral("-1 ر.س"));
        QCOMPARE(valueOf(layout, "الإجمالي"), money(3500));
        // The credit has a row of its own and does not lower the total above. The order takes the
        // whole lot of 10 riyals, leaving 25 to pay.
        QCOMPARE(valueOf(layout, "مخصوم من الاشتراك"), money(1000));
        // Nothing was paid in money, so the row for paid amounts is left out, not shown as zero.
        QVERIFY(valueOf(layout, "المدفوع").isEmpty());
        // All the credit went into this order and no lot holds any: no box.
        QStringList subscription = textsOf(layout, Part::SubscriptionText);
        QVERIFY(subscription.isEmpty());
        QVERIFY(partsOf(layout, Part::SubscriptionBox).isEmpty());

        // With credit left, the expiry shows beneath it.
        shop.addLot(customer, 2000, 60);
        // This order does not ask to use credit, so the new lot stays whole and 20 riyals remain.
        const ColorInvoiceLayout again = layoutColorInvoice(shop.data(shop.order({customer})));
        subscription = textsOf(again, Part::SubscriptionText);
        QCOMPARE(subscription.size(), 2);
        QCOMPARE(subscription.at(0), QStringLiteral("المتبقي من الاشتراك: 20 ر.س"));
        QVERIFY(subscription.at(1).endsWith(dateOnly(shop.now + 60 * Shop::kDay)));
        QVERIFY(subscription.at(1).startsWith(QStringLiteral("ينتهي في ")));
    }

    void totalsOfATaxInvoice()
    {
        InvoiceShop shop;
        const InvoiceData d = shop.data(shop.taxOrder());
        const ColorInvoiceLayout layout = layoutColorInvoice(d);
        // One thobe: 4 riyals holding 0.52 of VAT.
        QCOMPARE(valueOf(layout, "الإجمالي قبل الضريبة"), QStringLiteral("3.48 ر.س"));
        QCOMPARE(valueOf(layout, "ضريبة القيمة المضافة 15%"), QStringLiteral("0.52 ر.س"));
        QCOMPARE(valueOf(layout, "الإجمالي شامل الضريبة"), QStringLiteral("4 ر.س"));
        // The plain total gives way to the two tax-specific ones. Their labels begin with the same
        // word, but valueOf() matches whole keys only.
        QVERIFY(valueOf(layout, "الإجمالي").isEmpty());
        // A tax invoice carries the QR code in place of the barcode, not next to it.
        QVERIFY(partsOf(layout, Part::Barcode).isEmpty());
        const ColorItem qr = only(layout, Part::QrCode);
        QCOMPARE(qr.box.size(), QSizeF(120, 120));
        // Centred: (420 - 120) / 2 = 150.
        QCOMPARE(qr.box.left(), 150.0);
        // Compares the decoded elements, so a mismatch shows which field is wrong instead of two
        // long strings.
        QCOMPARE(testsupport::qrElements(qr.payload), thobeQr(kOrderUtc));
    }

    void codeBoxNotesAndFooter()
    {
        InvoiceShop shop;
        InvoiceData d = shop.data(shop.order({std::nullopt, {}, 0, false, false, {}, "بدون نشاء"}));
        ColorInvoiceLayout layout = layoutColorInvoice(d);
        QCOMPARE(only(layout, Part::Notes).text.text(), QStringLiteral("ملاحظات: بدون نشاء"));
        const ColorItem box = only(layout, Part::CodeBox);
        QCOMPARE(box.box.height(), 126.0);
        const ColorItem bars = only(layout, Part::Barcode);
        // Centred as well: 60.24 on either side of 299.52 makes 420. The bars end 76 units into
        // the box, leaving 50 for the token and the caption.
        QCOMPARE(bars.box, QRectF(60.24, box.box.top() + 12, 299.52, 64));
        QCOMPARE(bars.payload, d.scanToken);
        // People read the formatted code, but the bars hold the bare token.
        QCOMPARE(only(layout, Part::Token).text.text(), formatCode(d.scanToken));
        // The token has to run left to right even though the invoice around it runs the other way.
        QVERIFY(!only(layout, Part::Token).text.style().rightToLeft);
        QCOMPARE(only(layout, Part::Caption).text.text(), QStringLiteral("أبرز هذا الرمز عند استلام ملابسك"));
        QCOMPARE(only(layout, Part::Footer).text.text(), QStringLiteral("شكراً لثقتكم"));
        // The image ends 18 units below the footer, so whatever is added above it makes the layout
        // taller.
        QCOMPARE(layout.height, only(layout, Part::Footer).box.bottom() + 18);

        // The same data laid out again with a footer of its own, which replaces the default
        // thanks, and without notes, which removes their item altogether.
        d.footer = QStringLiteral("نسعد بخدمتكم");
        d.notes.reset();
        layout = layoutColorInvoice(d);
        QCOMPARE(only(layout, Part::Footer).text.text(), QStringLiteral("نسعد بخدمتكم"));
        QVERIFY(partsOf(layout, Part::Notes).isEmpty());
    }

    void cardsArePaintedBehindTheirContent()
    {
        InvoiceShop shop;
        // The tax order is used because its info card also holds the seller's details and the
        // address.
        const ColorInvoiceLayout layout = layoutColorInvoice(shop.data(shop.taxOrder()));
        // The background has to come first, since it covers the full area and would hide anything
        // painted before it.
        QCOMPARE(layout.items.first().part, Part::Background);
        QCOMPARE(layout.items.first().box, QRectF(0, 0, 420, layout.height));
        for (Part card : {Part::InfoCard, Part::TotalsCard}) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < layout.items.size(); ++i)
                if (layout.items.at(i).part == card)
                    at = i;
            const QRectF box = layout.items.at(at).box;
            QCOMPARE(layout.items.at(at).edge, C::cardEdge);
            // Looks at the items painted before the card. A text among them whose centre lies in
            // the card's box would be covered by the card's fill.
            for (qsizetype i = 0; i < at; ++i)
                QVERIFY2(!layout.items.at(i).isText() || !box.contains(layout.items.at(i).box.center()),
                         "text inside a card painted before the card");
        }
    }

    void imageIsThreeTimesTheLayout_data()
    {
        QTest::addColumn<QString>("kind");
        // One row for each kind of invoice the shop prints, so both code types are read from real
        // images.
        for (const char *kind : {"plain", "tax", "credit-note", "cancelled"})
            QTest::addRow("%s", kind) << kind;
    }
    void imageIsThreeTimesTheLayout()
    {
        QFETCH(QString, kind);
        InvoiceShop shop;
        const qint64 id = kind == "plain" ? shop.plainOrder()
                          : kind == "tax" ? shop.taxOrder()
                          : kind == "credit-note" ? shop.creditNoteOrder()
                                                  : shop.cancelledPlainOrder();
        const InvoiceData d = shop.data(id);
        const RenderedReceipt r = renderColorInvoice(d);
        QCOMPARE(r.width, 1260);
        // Rounds up because the layout's height can be fractional; rounding down could cut off the
        // last row of pixels.
        QCOMPARE(r.height, int(std::ceil(layoutColorInvoice(d).height * 3)));
        // Checks the PNG itself, not just the size reported beside it.
        QCOMPARE(QImage::fromData(r.png, "PNG").size(), QSize(r.width, r.height));

        if (d.tax) {
            const ReadCode code = readCode(r.png, ZXing::BarcodeFormat::QRCode);
            QVERIFY(code.found);
            // The credit note is stamped with the time of cancellation, one minute after the
            // order, so its expected time differs.
            QCOMPARE(testsupport::qrElements(code.text), thobeQr(d.isCreditNote() ? kNoteUtc : kOrderUtc));
            // Also looks for the other kind of code, to show that it was not drawn.
            QVERIFY(!readCode(r.png, ZXing::BarcodeFormat::Code128).found);
        } else {
            const ReadCode code = readCode(r.png, ZXing::BarcodeFormat::Code128);
            QVERIFY(code.found);
            // The scanner gets the bare token, without the grouping used in the text beneath the
            // bars.
            QCOMPARE(code.text, d.scanToken);
        }
    }
};

// With Qt GUI linked, the generated main creates the application object before any test runs;
// measuring and painting text needs it.
QTEST_MAIN(TestColorInvoice)
#include "test_color_invoice.moc"
