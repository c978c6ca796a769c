// What an invoice says, whatever its layout: sections in the fixed service
// order, line texts, the spaced code, the snapshot of an order at drawing time
// and the content rules that decide which facts show.
#include "invoice_shop.h"

#include "vocabulary/vocabulary.h"
#include "tax/zatca_qr.h"

#include <QTest>

using Role = InvoiceRow::Role;
// Qt Test keeps the cells of a data table as meta types, so the two types registered here can
// serve as columns in addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(LineView)

namespace {

// The type comes first here, while LineView takes the name first. Both are strings, so swapping
// them still compiles and puts the line in the wrong section. The defaults give one piece at 100
// with no unit.
LineView lineOf(const QString &type, const QString &name, qint64 qty = 1, qint64 price = 100,
                const QString &unit = QString())
{
    return LineView{name, type, qty, price, unit};
}

// Reduces rows to their labels in order, so that one comparison checks which rows are present,
// which are absent and how they are arranged.
QStringList labels(const QList<InvoiceRow> &rows)
{
    QStringList out;
    for (const InvoiceRow &r : rows)
        out << r.label;
    return out;
}

// Returns the first row with this label, or null. The pointer reaches into the caller's list, so
// that list has to outlive it and stay unchanged. Pass a named list, not a temporary.
const InvoiceRow *find(const QList<InvoiceRow> &rows, const QString &label)
{
    for (const InvoiceRow &r : rows)
        if (r.label == label)
            return &r;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a _data partner once per row. A
// failing QCOMPARE or QVERIFY returns from the slot at once, so later lines may rely on what
// earlier checks established.
class TestInvoiceContent : public QObject {
    Q_OBJECT

private slots:
    void sectionsFollowTheServiceOrder_data()
    {
        QTest::addColumn<QStringList>("lineTypes");
        QTest::addColumn<QStringList>("sectionTypes");
        QTest::addColumn<QList<qint64>>("subtotals");
        // Each line costs 100 × its position (1-based), so subtotals show which lines went where.
        QTest::newRow("express before wash_iron in the cart")
            << QStringList{"express", "wash_iron"} << QStringList{"wash_iron", "express"} << QList<qint64>{200, 100};
        // The cart is the exact reverse of the service order, so the sums run down from 600 to 100
        // and any pair left unsorted shows.
        QTest::newRow("every type, reversed")
            << QStringList{"steam", "wash_only", "iron_express", "iron_only", "express", "wash_iron"}
            << QStringList{"wash_iron", "express", "iron_only", "iron_express", "wash_only", "steam"}
            << QList<qint64>{600, 500, 400, 300, 200, 100};
        // The iron_only lines stand at positions 1 and 3, so their section sums to 100 + 300 =
        // 400. Steam at position 2 keeps 200.
        QTest::newRow("one type, interleaved lines gathered")
            << QStringList{"iron_only", "steam", "iron_only"} << QStringList{"iron_only", "steam"}
            << QList<qint64>{400, 200};
        // An empty cart yields an empty list, not one empty section per service. The rows above
        // show the same: a type without lines gets no section.
        QTest::newRow("no lines") << QStringList{} << QStringList{} << QList<qint64>{};
    }
    void sectionsFollowTheServiceOrder()
    {
        QFETCH(QStringList, lineTypes);
        QFETCH(QStringList, sectionTypes);
        QFETCH(QList<qint64>, subtotals);
        QList<LineView> lines;
        for (int i = 0; i < lineTypes.size(); ++i)
            lines << lineOf(lineTypes.at(i), QStringLiteral("صنف %1").arg(i + 1), 1, 100 * (i + 1));
        // Only the input order and the type vary between lines. Quantity is 1 throughout, so a
        // subtotal is purely a sum of prices.
        const QList<InvoiceSection> sections = invoiceSections(lines);
        QStringList types;
        QList<qint64> sums;
        for (const InvoiceSection &s : sections) {
            types << s.type;
            sums << s.subtotal;
        }
        QCOMPARE(types, sectionTypes);
        QCOMPARE(sums, subtotals);
    }

    // The names of the two wash_iron lines run against the alphabet and an express line sits
    // between them, so sorting by name or merely taking neighbours would fail.
    void linesKeepTheirStoredOrderInsideASection()
    {
        const QList<LineView> lines = {lineOf("wash_iron", "ب", 2, 300), lineOf("express", "س"),
                                       lineOf("wash_iron", "أ", 3, 150)};
        const QList<InvoiceSection> sections = invoiceSections(lines);
        // The count is checked first because at() below must not go past the end of the list.
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).lines, (QList<LineView>{lines.at(0), lines.at(2)}));
        // 600 + 450 = 1050: quantity times unit price, summed over this section only. The express
        // line at 100 stays out.
        QCOMPARE(sections.at(0).subtotal, 2 * 300 + 3 * 150);
    }

    // The text carries name and quantity but no price. The amount is quantity times unit price,
    // for example 3 × 400 = 1200.
    void lineTexts_data()
    {
        QTest::addColumn<LineView>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("amount");
        QTest::newRow("pieces") << lineOf("wash_iron", "ثوب", 3, 400) << QStringLiteral("ثوب × 3") << qint64(1200);
        // The stored unit "m" is printed as its Arabic letter after the quantity. An empty unit,
        // as in the other rows, adds nothing, not even a trailing space.
        QTest::newRow("metres") << lineOf("wash_iron", "سجاد", 3, 800, "m") << QStringLiteral("سجاد × 3 م")
                                << qint64(2400);
        // A three-digit quantity is printed in full, without grouping.
        QTest::newRow("large quantity") << lineOf("iron_only", "غترة", 120, 250) << QStringLiteral("غترة × 120")
                                        << qint64(30000);
    }
    void lineTexts()
    {
        QFETCH(LineView, line);
        QFETCH(QString, text);
        QFETCH(qint64, amount);
        QCOMPARE(lineText(line), text);
        QCOMPARE(lineAmount(line), amount);
    }

    // The label uses the Arabic name of the service, not the stored type key.
    void sectionSumLabelNamesTheService()
    {
        QCOMPARE(sectionSumLabel(QStringLiteral("iron_express")), QStringLiteral("مجموع كوي مستعجل"));
    }

    // Length alone decides: exactly ten characters split into five and five, whether digits or
    // letters. Anything else comes back unchanged, which is why nine and eleven are tested beside
    // ten.
    void formatCodeGroupsTenCharacters_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("scan token") << "1234567890" << "12345 67890";
        QTest::newRow("ten letters") << "ABCDEFGHIJ" << "ABCDE FGHIJ";
        QTest::newRow("nine") << "123456789" << "123456789";
        QTest::newRow("eleven") << "12345678901" << "12345678901";
        QTest::newRow("empty") << "" << "";
    }
    void formatCodeGroupsTenCharacters()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(formatCode(code), shown);
    }

    void dataSnapshotsTheOrderAndTheSettings()
    {
        // The footer is set before the order is drawn, because from() reads the settings when it
        // is called.
        InvoiceShop shop;
        shop.engine.setSetting(SettingKey::invoiceFooter, QStringLiteral("نسعد بخدمتكم"));
        const qint64 customer = shop.addCustomer(QStringLiteral("سارة"), QStringLiteral("512345678"));
        // After the lines come the discount, the paid flag and the flag for paying from credit, as
        // the other tests use them. This order is discounted by 300 and neither paid nor covered
        // by credit.
        const qint64 id = shop.order({customer,
                                      {shop.line("ثوب", "wash_iron", 2), shop.line("سجاد", "wash_iron", 3)},
                                      300,
                                      false,
                                      false,
                                      {{"finish", "fold"}, {"starch", "light"}},
                                      QStringLiteral("بدون عطر")});
        const OrderDetail detail = shop.detail(id);
        const InvoiceData d = InvoiceData::from(shop.engine, detail);
        QCOMPARE(d.laundryName, QStringLiteral("مغسلة الندى"));
        QCOMPARE(d.locationText, QStringLiteral("الرياض، حي النخيل"));
        QCOMPARE(d.shopPhone, QStringLiteral("0112223344"));
        QCOMPARE(d.footer, QStringLiteral("نسعد بخدمتكم"));
        QCOMPARE(d.orderNo, detail.row.orderNo);
        QCOMPARE(d.createdAt, shop.now);
        // 800 + 2400 = 3200 before the discount and 2900 after it. Nothing has been paid, so the
        // amount due below equals the total.
        QCOMPARE(d.subtotal, 2 * 400 + 3 * 800);
        QCOMPARE(d.discount, 300);
        QCOMPARE(d.total, 2 * 400 + 3 * 800 - 300);
        QCOMPARE(d.due, d.total);
        QVERIFY(!d.cancelled);
        QCOMPARE(d.customerName, QStringLiteral("سارة"));
        // The customer was stored as 512345678. The invoice shows the number with its leading
        // zero.
        QCOMPARE(d.customerPhone, QStringLiteral("0512345678"));
        QCOMPARE(d.notes, QStringLiteral("بدون عطر"));
        QCOMPARE(d.scanToken, detail.scanToken);
        QCOMPARE(d.lines, detail.lines);
        // Options print in group order, not picking order.
        QCOMPARE(d.specialLines, (QStringList{QStringLiteral("نشاء خفيف"), QStringLiteral("تصفيط")}));
        // Without a tax part there is nothing to encode, so the QR text is empty.
        QVERIFY(!d.tax);
        QVERIFY(d.qrText().isEmpty());
        // A customer alone does not bring up the subscription block. This one has never had a lot,
        // so there is neither credit nor an expiry to show.
        QVERIFY(!d.subscriptionCredit);
    }

    // Plain Shop is used here instead of InvoiceShop. Missing settings turn into empty strings,
    // while missing customer facts and notes stay unset, so the layout can tell them from empty
    // text.
    void dataOfAWalkInOrderInAShopWithoutSettings()
    {
        Shop shop;
        Repository repo(shop.engine);
        const InvoiceData d = InvoiceData::from(shop.engine, *repo.orderDetail(shop.thobeOrder(std::nullopt, 1)));
        QCOMPARE(d.laundryName, QString(""));
        QCOMPARE(d.footer, QString(""));
        QVERIFY(!d.customerName);
        QVERIFY(!d.customerPhone);
        QVERIFY(!d.notes);
        QVERIFY(!d.subscriptionCredit);
    }

    void dataReadsPaymentsAndCreditOfNow()
    {
        InvoiceShop shop;
        const qint64 customer = shop.addCustomer(QStringLiteral("نورة"), QStringLiteral("500000001"));
        // One lot of 1000 running 30 days. The thobe costs 400, so the first order leaves 600 and
        // the second leaves 200.
        shop.addLot(customer, 1000, 30);
        const qint64 id = shop.order({customer, {shop.line("ثوب", "wash_iron", 1)}, 0, false, true});
        const InvoiceData before = shop.data(id);
        // The order is fully covered by credit, so nothing is due even though the paid flag is
        // false.
        QCOMPARE(before.creditApplied, 400);
        QCOMPARE(before.due, 0);
        QCOMPARE(before.subscriptionCredit, 600);
        QCOMPARE(before.subscriptionExpiry, shop.now + 30 * Shop::kDay);
        // A later order spends more credit: the old invoice shows what is left now.
        shop.order({customer, {shop.line("ثوب", "wash_iron", 1)}, 0, false, true});
        // The first order is read again by its id. Its remaining credit has followed the
        // customer's balance from 600 to 200, so this figure is not frozen with the order.
        QCOMPARE(shop.data(id).subscriptionCredit, 200);
    }

    // Credit shows when the customer has some or when an expiry is known. The expiry shows only
    // beside credit above zero. A balance of 0 with a known expiry therefore prints 0 and no date.
    void subscriptionBlockRules_data()
    {
        QTest::addColumn<bool>("hasCustomer");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<std::optional<qint64>>("nextExpiry");
        QTest::addColumn<std::optional<qint64>>("shownCredit");
        QTest::addColumn<std::optional<qint64>>("shownExpiry");
        const std::optional<qint64> none;
        const std::optional<qint64> expiry = 1767000000000;
        QTest::newRow("walk-in") << false << qint64(0) << none << none << none;
        QTest::newRow("no credit, no expiry") << true << qint64(0) << none << none << none;
        QTest::newRow("no credit, known expiry") << true << qint64(0) << expiry << std::optional<qint64>(0) << none;
        QTest::newRow("credit and expiry") << true << qint64(5000) << expiry << std::optional<qint64>(5000) << expiry;
        // The smallest positive balance still shows, and an unknown expiry only drops the date
        // row.
        QTest::newRow("one halala, expiry unknown") << true << qint64(1) << none << std::optional<qint64>(1) << none;
    }
    void subscriptionBlockRules()
    {
        QFETCH(bool, hasCustomer);
        QFETCH(qint64, credit);
        QFETCH(std::optional<qint64>, nextExpiry);
        QFETCH(std::optional<qint64>, shownCredit);
        QFETCH(std::optional<qint64>, shownExpiry);
        // The order is assembled by hand, so combinations such as credit without an expiry can be
        // tested without a shop that produces them.
        OrderDetail order;
        order.scanToken = QStringLiteral("1234567890");
        if (hasCustomer)
            order.customer = CustomerView{7, QStringLiteral("ريم"), QStringLiteral("512345678"), true, credit, 0, nextExpiry};
        // from() also takes a plain lookup function in place of the engine. This one answers that
        // every setting is unset, so the result depends on the order alone.
        const InvoiceData d = InvoiceData::from([](const QString &) { return std::optional<QString>(); }, order);
        QCOMPARE(d.subscriptionCredit, shownCredit);
        QCOMPARE(d.subscriptionExpiry, shownExpiry);

        const InvoiceContent c = invoiceContent(d);
        // The rows are expected in a fixed order, credit before expiry, each present only if its
        // optional is set.
        QStringList expected;
        if (shownCredit)
            expected << QStringLiteral("المتبقي من الاشتراك");
        if (shownExpiry)
            expected << QStringLiteral("ينتهي في");
        QCOMPARE(labels(c.subscription), expected);
        // first() is valid here because the label comparison above has proved that the credit row
        // exists.
        if (shownCredit)
            QCOMPARE(c.subscription.first().value, money(*shownCredit));
    }

    void taxAndCreditNoteCarryTheZatcaCode()
    {
        InvoiceShop shop;
        const InvoiceData tax = shop.data(shop.taxOrder());
        QVERIFY(tax.isTaxInvoice() && !tax.isCreditNote());
        // The code is compared by its decoded elements. The two expected codes in this test differ
        // only in the time handed to thobeQr.
        QCOMPARE(testsupport::qrElements(tax.qrText()), thobeQr(kOrderUtc));

        // The note carries its own time and the order's total and VAT.
        const qint64 noteId = shop.creditNoteOrder();
        const InvoiceData note = shop.data(noteId);
        QVERIFY(note.isCreditNote());
        // A credit note belongs to a cancelled order, so both flags hold together.
        QVERIFY(note.cancelled);
        QCOMPARE(testsupport::qrElements(note.qrText()), thobeQr(kNoteUtc));
    }

    // The content rules, scenario by scenario: which facts show, with which labels.
    void contentRules_data()
    {
        // The scenario is a key that contentRules() turns into an order. An empty status means
        // that the invoice has no status row at all.
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("heading");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("status");
        QTest::newRow("walk-in, unpaid")
            << "walk-in" << QStringList{"رقم الطلب", "التاريخ", "العميل"} << QStringList{"الإجمالي"} << "المتبقي";
        // A discount brings in the subtotal and discount rows before the total, and a payment adds
        // its own row after it. Without a discount the subtotal is left out, as the other rows
        // show.
        QTest::newRow("customer, discount, paid")
            << "discount-paid" << QStringList{"رقم الطلب", "التاريخ", "العميل", "الجوال"}
            << QStringList{"المجموع", "الخصم", "الإجمالي", "مدفوع"} << "الحالة";
        QTest::newRow("credit covers it")
            << "credit" << QStringList{"رقم الطلب", "التاريخ", "العميل", "الجوال"}
            << QStringList{"الإجمالي", "مخصوم من الاشتراك"} << "الحالة";
        // With tax, the number row is labelled as an invoice number and the single total becomes
        // net, VAT and gross.
        QTest::newRow("tax invoice")
            << "tax" << QStringList{"رقم الفاتورة", "التاريخ", "العميل"}
            << QStringList{"الإجمالي قبل الضريبة", "ضريبة القيمة المضافة 15%", "الإجمالي شامل الضريبة"} << "المتبقي";
        // Same heading and totals as the tax invoice. Only the status goes, since a cancelled
        // order has nothing left to collect.
        QTest::newRow("credit note")
            << "credit-note" << QStringList{"رقم الفاتورة", "التاريخ", "العميل"}
            << QStringList{"الإجمالي قبل الضريبة", "ضريبة القيمة المضافة 15%", "الإجمالي شامل الضريبة"} << "";
        QTest::newRow("cancelled plain")
            << "cancelled" << QStringList{"رقم الطلب", "التاريخ", "العميل"} << QStringList{"الإجمالي"} << "";
    }
    void contentRules()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, heading);
        QFETCH(QStringList, totals);
        QFETCH(QString, status);
        InvoiceShop shop;
        qint64 id = 0;
        if (scenario == "walk-in") {
            id = shop.plainOrder();
        } else if (scenario == "discount-paid") {
            // 3 × 400 = 1200 less 200 leaves 1000. The discount row checked further down depends
            // on this 200.
            id = shop.order({shop.addCustomer("سعود", "511111111"), {shop.line("ثوب", "wash_iron", 3)}, 200, true});
        } else if (scenario == "credit") {
            const qint64 customer = shop.addCustomer("هيفاء", "522222222");
            shop.addLot(customer, 5000, 10);
            id = shop.order({customer, {}, 0, false, true});
        } else if (scenario == "tax") {
            id = shop.taxOrder();
        } else if (scenario == "credit-note") {
            id = shop.creditNoteOrder();
        } else {
            // This branch also catches any scenario name not listed above, so a new row needs its
            // own branch or it is silently tested as a cancelled order.
            id = shop.cancelledPlainOrder();
        }
        const InvoiceData d = shop.data(id);
        const InvoiceContent c = invoiceContent(d);
        QCOMPARE(labels(c.heading), heading);
        QCOMPARE(labels(c.totals), totals);
        // A missing status becomes a null string, which compares equal to the empty text in the
        // table.
        QCOMPARE(c.status ? c.status->label : QString(), status);

        // Values and emphasis that go with the labels.
        const InvoiceRow *number = find(c.heading, heading.first());
        QCOMPARE(number->value, QStringLiteral("#%1").arg(d.orderNo));
        QVERIFY(number->bold);
        QCOMPARE(find(c.heading, "التاريخ")->value, dateTime(d.createdAt));
        QCOMPARE(find(c.heading, "العميل")->value, d.customerName.value_or(QStringLiteral("عميل عابر")));
        if (d.customerPhone)
            QCOMPARE(find(c.heading, "الجوال")->value, *d.customerPhone);
        // The grand total has a different label on tax invoices. contains() looks for a whole list
        // entry, so the longer tax labels do not match the short one.
        const InvoiceRow *total = find(c.totals, totals.contains("الإجمالي") ? "الإجمالي" : "الإجمالي شامل الضريبة");
        QCOMPARE(total->value, money(d.total));
        QVERIFY(total->bold);
        if (const InvoiceRow *discount = find(c.totals, "الخصم")) {
            // 200 halalas print as 2 riyals with a minus sign. The text is fixed, so another
            // discounted scenario must use the same amount or change this check.
            QCOMPARE(discount->value, QStringLiteral("-2 ر.س"));
            QCOMPARE(find(c.totals, "المجموع")->value, money(d.subtotal));
        }
        // The role decides what the status holds: a fixed word when settled, the open amount when
        // due.
        if (c.status && c.status->role == Role::Settled)
            QCOMPARE(c.status->value, QStringLiteral("مدفوعة"));
        if (c.status && c.status->role == Role::Due)
            QCOMPARE(c.status->value, money(d.due));

        // Holds for the tax invoice and the credit note alike. The two differ in title, code time
        // and reference.
        if (d.tax) {
            QVERIFY(c.taxHeader);
            QCOMPARE(c.taxHeader->vatLine, QStringLiteral("الرقم الضريبي: 310122393500003"));
            QCOMPARE(c.taxHeader->sellerName, QStringLiteral("مؤسسة لومارا للغسيل"));
            QCOMPARE(c.taxHeader->title,
                     d.isCreditNote() ? QStringLiteral("إشعار دائن رقم 1") : QStringLiteral("فاتورة ضريبية مبسطة"));
            QCOMPARE(find(c.totals, "الإجمالي قبل الضريبة")->value, money(d.tax->netAmount));
            QCOMPARE(c.code.qr, true);
            QCOMPARE(testsupport::qrElements(c.code.payload), thobeQr(d.isCreditNote() ? kNoteUtc : kOrderUtc));
            QCOMPARE(c.code.text, QStringLiteral("رمز الطلب والتحقق الضريبي"));
            // The note points back to the invoice by its order number. On an ordinary tax invoice
            // the reference stays empty.
            QCOMPARE(c.taxHeader->noteReference,
                     d.isCreditNote() ? QStringLiteral("عن الفاتورة رقم #%1").arg(d.orderNo) : QString());
        } else {
            QVERIFY(!c.taxHeader);
            QCOMPARE(c.code.qr, false);
            // The payload keeps the token unbroken. Only the text meant for reading is spaced.
            QCOMPARE(c.code.payload, d.scanToken);
            QCOMPARE(c.code.text, formatCode(d.scanToken));
        }
    }

    void shopHeaderNotesOptionsAndFooter()
    {
        InvoiceData d;
        d.laundryName = QStringLiteral("مغسلة");
        d.shopPhone = QStringLiteral("0110000000");
        d.scanToken = QStringLiteral("1111122222");
        d.specialLines = {QStringLiteral("نشاء ثقيل"), QStringLiteral("الشماغ: مربع")};
        d.notes = QStringLiteral("كوي خفيف");
        d.footer = QStringLiteral("شكراً");
        const InvoiceContent c = invoiceContent(d);
        // An unset location leaves no blank line behind.
        QCOMPARE(c.shopLines, QStringList{QStringLiteral("0110000000")}); // no location text
        QCOMPARE(c.special, QStringLiteral("نشاء ثقيل • الشماغ: مربع"));
        QCOMPARE(c.notes, QStringLiteral("ملاحظات: كوي خفيف"));
        QCOMPARE(c.footer, QStringLiteral("شكراً"));

        // With the sources emptied, the texts must vanish completely, including the notes prefix
        // and the bullet between options.
        d.specialLines.clear();
        d.notes.reset();
        d.footer.clear();
        const InvoiceContent bare = invoiceContent(d);
        QVERIFY(bare.special.isEmpty());
        QVERIFY(bare.notes.isEmpty());
        QVERIFY(bare.footer.isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the definition.
QTEST_MAIN(TestInvoiceContent)
#include "test_invoice_content.moc"
