// Scan interpretation: normalising codes, every outcome the clerk can see, the
// repeat suppression on the monotonic clock, and tax QR codes found again.
#include "domain/repository.h"
#include "vocabulary/settings.h"
#include "scanning/scan_service.h"
#include "support/app_fixture.h"
#include "tax/zatca_qr.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The order id stays empty unless the test expects an order to open. The optional return type
// matches what process() gives, so both sides of a comparison go through describe().
std::optional<ScanOutcome> fail(const QString &message, std::optional<qint64> open = std::nullopt)
{
    return ScanOutcome{false, message, open};
}

std::optional<ScanOutcome> ok(const QString &message, std::optional<qint64> open = std::nullopt)
{
    return ScanOutcome{true, message, open};
}

// Flattens an outcome to one line, such as "ok | text | 12", with "-" when no order is to be
// opened. A failed QCOMPARE then prints the flag, the message and the id together, and an ignored
// scan has a text of its own.
QString describe(const std::optional<ScanOutcome> &o)
{
    if (!o)
        return QStringLiteral("<nothing>");
    return QStringLiteral("%1 | %2 | %3")
        .arg(o->ok ? "ok" : "fail", o->message, o->openOrderId ? QString::number(*o->openOrderId) : QStringLiteral("-"));
}

} // namespace

// Each test gets its own fixture, so orders, queued messages and the last scanned code do not
// carry over. Time passes only where a test adds to app->monotonic.
class TestScanService : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> app;
    // Id of the customer init() adds for every test, one who accepts messages; it belongs to the
    // current fixture's database.
    qint64 customer = 0;

    // Asked for again on each call, because init() replaces the fixture that owns the service.
    ScanService &scanner() { return app->state.scanner(); }
    QString status(qint64 id) { return app->engine().order(id).text(u"status"); }
    qint64 orderNo(qint64 id) { return app->engine().order(id).integer(u"order_no"); }

    // Has to run before an order is created: an order made without these settings stays a plain
    // invoice, as taxQrsWithoutOneMatch shows.
    void provisionTax()
    {
        Engine &e = app->engine();
        e.setSetting("tax_plan", "vat");
        e.setSetting("tax_vat_number", "310122393500003");
        e.setSetting("tax_legal_name", QStringLiteral("مؤسسة لومارا للغسيل"));
        // The five parts become keys such as "tax_addr_building" and "tax_addr_postal".
        for (const auto &[part, value] : QList<QPair<QString, QString>>{
                 {"building", "1234"}, {"street", "طريق الملك فهد"}, {"district", "العليا"}, {"city", "الرياض"},
                 {"postal", "12345"}})
            e.setSetting("tax_addr_" + part, value);
    }

    // Rebuilds the invoice's QR text from the stored order, so time and total agree with what the
    // lookup finds. The order must exist and carry tax data, since both are dereferenced here.
    QString qrOf(qint64 id)
    {
        const auto detail = app->state.repo().orderDetail(id);
        return invoiceQr(*detail->tax, detail->row.createdAt, detail->row.total);
    }

private Q_SLOTS:
    void init()
    {
        app = std::make_unique<AppFixture>();
        // Fifty seconds in microseconds. Tests move this value by hand, so none has to wait for
        // the repeat window in real time.
        app->monotonic = 50'000'000;
        customer = app->addCustomer(QStringLiteral("محمد العلي"), QStringLiteral("501234567"));
    }

    // Dropping the fixture also drops the scan service and the code it remembers.
    void cleanup() { app.reset(); }

    // The rows fix the rule: outer blanks and the TK1: prefix go first, then hyphens and spaces
    // are removed only if what remains is otherwise ASCII digits. So " 12-34 " becomes "1234",
    // while "AB-12 C" keeps both.
    void normalize_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("hyphen and spaces around") << " 12-34 " << "1234";
        QTest::newRow("leading zeros stay") << "0012" << "0012";
        QTest::newRow("spaced digits") << "12 34\t56" << "123456";
        // The blank after the prefix is trimmed too, leaving the ten digits a bare token would
        // have.
        QTest::newRow("prefix with a space") << "TK1: 1234567890" << "1234567890";
        QTest::newRow("prefix keeps inner text") << " TK1:AB-1 2 " << "AB-1 2";
        QTest::newRow("letters keep hyphens and spaces") << "  AB-12 C " << "AB-12 C";
        QTest::newRow("Arabic-Indic digits are not joined") << QStringLiteral("١٢ ٣") << QStringLiteral("١٢ ٣");
        // With no digit present nothing is joined, so the text is only trimmed and does not become
        // empty.
        QTest::newRow("only separators") << " - - " << "- -";
        QTest::newRow("blank") << "   " << "";
    }

    void normalize()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(ScanService::normalize(in), out);
    }

    // These inputs have at most nine digits and are taken as order numbers. Ten digits are handled
    // as a token, as the "ten digits" row of unknownCodes shows.
    void orderNumbersOpenTheOrderWithoutChangingIt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("found");
        QTest::newRow("typed with hyphen and spaces") << " 12-34 " << "1234" << true;
        // The order is found by value but the message repeats the normalised text: "001234" opens
        // order 1234 and shows #001234.
        QTest::newRow("leading zeros") << "001234" << "001234" << true;
        QTest::newRow("nine digits, unknown") << "123456789" << "123456789" << false;
        QTest::newRow("unknown") << "77" << "77" << false;
    }

    void orderNumbersOpenTheOrderWithoutChangingIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, found);
        const qint64 id = app->thobeOrder(customer, 1);
        // Forces a known number, so that the rows can name the order in advance.
        app->db().run("update orders set order_no = 1234 where id = ?", {id});
        // Opening by number must only look, so no change signal may arrive.
        QSignalSpy changed(&app->state, &AppState::changed);
        const auto expected = found ? ok(QStringLiteral("فتح الطلب #") + shown, id)
                                    : fail(QStringLiteral("لا يوجد طلب برقم ") + shown);
        // Never suppressed as a repeat.
        QCOMPARE(describe(scanner().process(typed)), describe(expected));
        // The clock has not moved since the first call; a token processed twice like this would
        // give nothing the second time.
        QCOMPARE(describe(scanner().process(typed)), describe(expected));
        QCOMPARE(status(id), QStringLiteral("in_progress"));
        QCOMPARE(changed.size(), 0);
    }

    // A prefix with nothing behind it normalises to an empty text, so it yields no outcome at all
    // and not the unknown code failure.
    void blankInputIsIgnored()
    {
        QCOMPARE(describe(scanner().process(QString())), describe(std::nullopt));
        QCOMPARE(describe(scanner().process(" \t ")), describe(std::nullopt));
        QCOMPARE(describe(scanner().process("TK1:  ")), describe(std::nullopt));
    }

    // The same token means two things depending on status. In progress, it marks the order ready
    // and queues the message; once ready, it only asks for the invoice to be opened. That is why
    // the order id appears in the second outcome and not in the first.
    void aTokenMakesTheOrderReadyThenOpensIt()
    {
        const qint64 id = app->thobeOrder(customer, 1);
        const QString token = app->scanToken(id);
        const QString n = QString::number(orderNo(id));
        QSignalSpy changed(&app->state, &AppState::changed);
        QSignalSpy flushed(&app->state, &AppState::flushFinished);

        QCOMPARE(describe(scanner().process(token)),
                 describe(ok(QStringLiteral("الطلب #") + n + QStringLiteral(": أصبح جاهزاً وجُدولت رسالة لـ محمد العلي"))));
        QCOMPARE(status(id), QStringLiteral("ready"));
        QCOMPARE(app->count("message_outbox", "template = 'order_ready'"), 1);
        QVERIFY(changed.size() >= 1);
        QCOMPARE(flushed.size(), 1); // the flush started (and, without a relay, ended at once)
        // The failed flush does not affect the scan, which has already reported success.
        QCOMPARE(app->state.lastFlushError(), QStringLiteral("not_configured"));

        // The reader seeing the same barcode again is ignored for three seconds.
        app->monotonic += ScanService::kRepeatWindowUs - 1;
        // One microsecond before the window ends. The prefixed form counts as the same code
        // because the comparison works on the normalised text.
        QCOMPARE(describe(scanner().process(" TK1:" + token)), describe(std::nullopt));
        app->monotonic += 1;
        // Exactly one full window after the acceptance, so the end of the window is already
        // outside it.
        QCOMPARE(describe(scanner().process(token)),
                 describe(ok(QStringLiteral("الطلب #") + n + QStringLiteral(": فتح الفاتورة للتسليم"), id)));
        QCOMPARE(status(id), QStringLiteral("ready"));
    }

    // Accepted at 0 s, ignored at 2.5 s, accepted at 3.0 s. If the ignored scan restarted the
    // window, the third would come only 0.5 s after it and be dropped.
    void aSuppressedRepeatDoesNotExtendTheWindow()
    {
        const qint64 id = app->thobeOrder(customer, 1);
        const QString token = app->scanToken(id);
        QVERIFY(scanner().process(token));
        app->monotonic += 2'500'000;
        QVERIFY(!scanner().process(token));
        app->monotonic += 500'000; // three seconds after the first acceptance
        QVERIFY(scanner().process(token));
        // Another code in between is not a repeat, and resets the last code.
        app->monotonic += 10;
        // QVERIFY only asks whether there is an outcome; an unknown code is a failure, but it
        // still counts as one.
        QVERIFY(scanner().process("NOPE"));
        QVERIFY(scanner().process(token));
    }

    // The last code lives in the service object. Two separate services would each accept the
    // token, and one scan seen by both callers would act twice.
    void theServiceIsSharedByAllCallers()
    {
        const qint64 id = app->thobeOrder(customer, 1);
        ScanService &fromListener = app->state.scanner();
        ScanService &fromScanScreen = app->state.scanner();
        QCOMPARE(&fromListener, &fromScanScreen);
        QVERIFY(fromListener.process(app->scanToken(id)));
        QVERIFY(!fromScanScreen.process(app->scanToken(id)));
    }

    // The tail of the message and the number of queued rows must agree, so the clerk is told of a
    // message only when one was queued.
    void readyTextsByCustomer_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<int>("queued");
        QTest::newRow("registered, accepts messages") << "opted-in" << QStringLiteral(" وجُدولت رسالة لـ محمد العلي") << 1;
        QTest::newRow("walk-in") << "walk-in" << QStringLiteral(" (عميل عابر: بدون رسالة)") << 0;
        QTest::newRow("registered, messages off") << "opted-out" << QStringLiteral(" (العميل لا يستقبل رسائل واتساب)") << 0;
    }

    void readyTextsByCustomer()
    {
        QFETCH(QString, who);
        QFETCH(QString, tail);
        QFETCH(int, queued);
        // Left empty for the walk-in row, which creates an order without a customer.
        std::optional<qint64> owner;
        if (who == QLatin1String("opted-in"))
            owner = customer;
        else if (who == QLatin1String("opted-out"))
            owner = app->addCustomer(QStringLiteral("هادئ"), QStringLiteral("509999999"), false);
        const qint64 id = app->thobeOrder(owner, 1);
        QCOMPARE(describe(scanner().process(app->scanToken(id))),
                 describe(ok(QStringLiteral("الطلب #%1: أصبح جاهزاً").arg(orderNo(id)) + tail)));
        QCOMPARE(app->count("message_outbox"), queued);
    }

    void readyAgainAfterUndoClaimsNoNewMessage()
    {
        const qint64 id = app->thobeOrder(customer, 1);
        const QString token = app->scanToken(id);
        const QString ready = QStringLiteral("الطلب #%1: أصبح جاهزاً").arg(orderNo(id));
        QCOMPARE(describe(scanner().process(token)), describe(ok(ready + QStringLiteral(" وجُدولت رسالة لـ محمد العلي"))));
        // Takes the order out of ready, so the next scan marks it ready again and does not open
        // it.
        app->engine().undoReady(id);
        // The same token was just accepted; without this step the second scan would be ignored as
        // a repeat.
        app->monotonic += ScanService::kRepeatWindowUs;
        // The first ready message still stands; none was added, so none is announced.
        QCOMPARE(describe(scanner().process(token)), describe(ok(ready)));
        QCOMPARE(status(id), QStringLiteral("ready"));
        QCOMPARE(app->count("message_outbox"), 1);
    }

    void finishedOrdersAreReported()
    {
        const qint64 delivered = app->thobeOrder(customer, 1);
        // Goes straight to the engine, so the scan service has not seen this token and the check
        // below is not suppressed.
        app->engine().scanOrder(app->scanToken(delivered));
        app->engine().confirmDelivery(delivered, {.payAmount = app->engine().order(delivered).integer(u"total")});
        const qint64 cancelled = app->thobeOrder(customer, 1);
        app->engine().cancelOrder(cancelled);

        // A delivered order still opens; a cancelled one does not.
        QCOMPARE(describe(scanner().process(app->scanToken(delivered))),
                 describe(fail(QStringLiteral("الطلب #%1 مُسلَّم سابقاً").arg(orderNo(delivered)), delivered)));
        // No clock step is needed here, since this token differs from the one before.
        QCOMPARE(describe(scanner().process(app->scanToken(cancelled))),
                 describe(fail(QStringLiteral("الطلب #%1 ملغي").arg(orderNo(cancelled)))));
    }

    void unknownCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("letters") << "ABC";
        QTest::newRow("ten digits") << "9999999999";
        QTest::newRow("letters and digits") << "AB-12";
    }

    // Failures take part in the repeat suppression as well, unlike order numbers, which answer
    // every time.
    void unknownCodes()
    {
        QFETCH(QString, code);
        const auto unknown = fail(QStringLiteral("رمز غير معروف في هذه المغسلة"));
        QCOMPARE(describe(scanner().process(code)), describe(unknown));
        // It became the last code, so the same code right away shows nothing.
        QCOMPARE(describe(scanner().process(code)), describe(std::nullopt));
        app->monotonic += ScanService::kRepeatWindowUs;
        QCOMPARE(describe(scanner().process(code)), describe(unknown));
    }

    // The QR text holds no token, so the order is found by the invoice's data. Since scanning the
    // QR also silences the barcode, what is remembered must be common to both and cannot be the
    // raw text.
    void aTaxQrActsLikeTheInvoiceBarcode()
    {
        provisionTax();
        const qint64 id = app->thobeOrder(customer, 3);
        const QString qr = qrOf(id);
        QVERIFY(looksLikeZatcaQr(qr));
        QCOMPARE(describe(scanner().process("  " + qr + "\n")),
                 describe(ok(QStringLiteral("الطلب #%1: أصبح جاهزاً وجُدولت رسالة لـ محمد العلي").arg(orderNo(id)))));
        // The QR and the barcode share the repeat suppression.
        QCOMPARE(describe(scanner().process(app->scanToken(id))), describe(std::nullopt));
        app->monotonic += ScanService::kRepeatWindowUs;
        QCOMPARE(describe(scanner().process(qr)),
                 describe(ok(QStringLiteral("الطلب #%1: فتح الفاتورة للتسليم").arg(orderNo(id)), id)));
    }

    // A QR must lead to exactly one tax invoice. With no match or with several, the scan fails
    // with its own message and no order is touched.
    void taxQrsWithoutOneMatch()
    {
        // A plain invoice of the same second and total is never matched.
        const qint64 plain = app->thobeOrder(customer, 2);
        // Set only now, so the order above stays plain and the next one becomes a tax invoice.
        provisionTax();
        const qint64 first = app->thobeOrder(customer, 2);
        const QString qr = qrOf(first);
        QCOMPARE(app->engine().order(plain).text(u"invoice_kind"), QStringLiteral("plain"));

        const auto detail = app->state.repo().orderDetail(first);
        // Everything but the total is copied from the real invoice, so the total alone must
        // prevent the match.
        const QString otherTotal = zatcaQr(detail->row.createdAt, detail->tax->sellerName, detail->row.total + 100,
                                           detail->tax->vatAmount, detail->tax->sellerVat);
        QCOMPARE(describe(scanner().process(otherTotal)),
                 describe(fail(QStringLiteral("لا توجد فاتورة ضريبية مطابقة لهذا الرمز في هذا الجهاز"))));

        app->thobeOrder(customer, 2); // the same second, the same total
        // Two invoices now fit the same QR, and picking either could mark the wrong order ready,
        // so the clerk is sent to the order list.
        QCOMPARE(describe(scanner().process(qr)),
                 describe(fail(QStringLiteral("تطابقت عدة فواتير في الثانية نفسها: افتحها من قائمة الطلبات برقم الطلب"))));
        QCOMPARE(status(first), QStringLiteral("in_progress"));
    }
};

// Runs on QCoreApplication, so no display is needed. The include after it is required because a
// Q_OBJECT class defined in a .cpp file needs its moc output compiled in here.
QTEST_GUILESS_MAIN(TestScanService)
#include "test_scan_service.moc"
