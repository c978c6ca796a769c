// Messages written into the outbox: the ready notice and the invoice PDF.
#include "domain/outbox.h"
#include "support/shop.h"

#include <QTest>

// Checks what the engine writes into message_outbox: orders are made and scanned through the
// engine, then the rows are read back with plain SQL. Each test gets a fresh Shop from init, so
// order numbers and row counts start over. Time is the field s->now, which a test moves by hand,
// so timestamps can be compared exactly.
class TestMessages : public QObject {
    Q_OBJECT

    std::unique_ptr<Shop> s;
    qint64 customer = 0;

    // Scanning the token of a new order marks it ready, and that queues the message read here by
    // order id. If no row was queued the result is a null string, which the opt-out test relies
    // on.
    QString readyParamsAfterScan(qint64 who)
    {
        const qint64 id = s->thobeOrder(who, 1);
        s->engine.scanOrder(s->orderRow(id).text(u"scan_token"));
        return s->db().scalar("select params from message_outbox where order_id = ?", {id}).toString();
    }

private Q_SLOTS:
    // Qt Test calls this before every test and data row. Both names hold stray blanks on purpose,
    // so the expected texts further down also prove that they are collapsed.
    void init()
    {
        s = std::make_unique<Shop>();
        customer = s->addCustomer(QStringLiteral("  محمد\t\nالعلي  "), QStringLiteral("501234567"));
        s->engine.setSetting("laundry_name", QStringLiteral("مغسلة   النور"));
    }

    void cleanTexts_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("runs and ends") << "  a \t\n b  " << "a b";
        // No-break, em and ideographic spaces count as blanks too: the two in the middle become
        // one plain space and the last is dropped.
        QTest::newRow("unicode spaces") << QStringLiteral("a\u00a0\u2003b\u3000") << "a b";
    }

    void cleanTexts()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(cleanText(in), out);
    }

    // The label is built from the settings at the time of the call, so the same outbox gives a new
    // text once a phone is set.
    void laundryLabelAddsThePhone()
    {
        QCOMPARE(s->engine.outbox().laundryLabel(), QStringLiteral("مغسلة النور"));
        s->engine.setSetting("phone", QStringLiteral(" 0112345678 "));
        QCOMPARE(s->engine.outbox().laundryLabel(), QStringLiteral("مغسلة النور (للتواصل 0112345678)"));
    }

    void readyMessageParams()
    {
        s->engine.setSetting("location_text", QStringLiteral("حي  الملقا"));
        // The whole JSON text is compared, so the order of the keys matters as well as their
        // values.
        QCOMPARE(readyParamsAfterScan(customer),
                 QStringLiteral("{\"customer_name\":\"محمد العلي\",\"laundry_name\":\"مغسلة النور\",\"location\":\"حي الملقا\",\"order_no\":1}"));
        // The stored number 501234567 is addressed with the country code 966 in front.
        QCOMPARE(s->db().first("select to_phone, template, status, customer_id, created_at from message_outbox")->values(),
                 QVariantList({"966501234567", "order_ready", "queued", customer, s->now}));
        // An existing map link wins even when it is empty.
        s->engine.setSetting("location_url", QString());
        QVERIFY(readyParamsAfterScan(customer).contains(QLatin1String("\"location\":\"\"")));
        s->engine.setSetting("location_url", QStringLiteral("https://maps.example/x"));
        QVERIFY(readyParamsAfterScan(customer).contains(QLatin1String("\"location\":\"https://maps.example/x\"")));
    }

    void noMessageForWalkInsOrOptedOutCustomers()
    {
        const qint64 quiet = s->addCustomer(QStringLiteral("هادئ"), QStringLiteral("509999999"), false);
        QVERIFY(readyParamsAfterScan(quiet).isNull());
        const qint64 walkIn = s->thobeOrder(std::nullopt, 1);
        s->engine.scanOrder(s->orderRow(walkIn).text(u"scan_token"));
        QCOMPARE(s->count("message_outbox"), 0);
        // For these orders the call returns false instead of throwing, and writes no row.
        QVERIFY(!s->engine.queueInvoiceMessage(walkIn, "%PDF", "0", "-", "4"));
        QVERIFY(!s->engine.queueInvoiceMessage(s->thobeOrder(quiet, 1), "%PDF", "0", "-", "4"));
        QCOMPARE(s->count("message_outbox"), 0);
    }

    void invoiceMessagesReplaceUnsentOnesOnly()
    {
        const qint64 id = s->thobeOrder(customer, 1);
        QVERIFY(s->engine.queueInvoiceMessage(id, "%PDF-1", "4 ر.س", "-", "4 ر.س"));
        const Row first = *s->db().first("select * from message_outbox");
        QCOMPARE(first.text(u"params"),
                 QStringLiteral("{\"customer_name\":\"محمد العلي\",\"laundry_name\":\"مغسلة النور\",\"order_no\":1,"
                                "\"total\":\"4 ر.س\",\"due\":\"4 ر.س\",\"subscription\":\"-\"}"));
        QCOMPARE(first.value(u"attachment").toByteArray(), QByteArray("%PDF-1"));
        QCOMPARE(first.text(u"attachment_name"), QStringLiteral("invoice-1.pdf"));

        // A failed earlier row is replaced by a fresh one.
        s->db().run("update message_outbox set status = 'failed', attempts = 8");
        // Moving the clock makes the new created_at differ from the old one, so a row that was
        // merely reset would be noticed.
        s->now += 60000;
        QVERIFY(s->engine.queueInvoiceMessage(id, "%PDF-2", "0 ر.س", "12 ر.س", "4 ر.س"));
        const Row second = *s->db().first("select * from message_outbox");
        QCOMPARE(s->count("message_outbox"), 1);
        QCOMPARE(second.text(u"status"), QStringLiteral("queued"));
        QCOMPARE(second.integer(u"attempts"), 0);
        QCOMPARE(second.integer(u"created_at"), s->now);
        QCOMPARE(second.value(u"attachment").toByteArray(), QByteArray("%PDF-2"));

        // Once the relay took it, a second invoice is refused and the row stays.
        s->db().run("update message_outbox set status = 'delivered'");
        // QFAIL leaves the test if nothing is thrown; otherwise the handler checks that the
        // refusal is the expected one.
        try {
            s->engine.queueInvoiceMessage(id, "%PDF-3", "0", "-", "4");
            QFAIL("sent twice");
        } catch (const DomainError &e) {
            QCOMPARE(e.code(), QStringLiteral("already_sent"));
        }
        QCOMPARE(s->db().scalar("select status from message_outbox").toString(), QStringLiteral("delivered"));
    }
};

QTEST_GUILESS_MAIN(TestMessages)
#include "test_messages.moc"
