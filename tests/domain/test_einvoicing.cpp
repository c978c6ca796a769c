// The chain of signed tax documents in the books: every invoice and credit note
// signed in the transaction that makes it, one counter with no gaps, each naming
// the hash of the one before, nothing left by a failed order, signed documents
// kept as signed, and the report states ZATCA's answers move them through.

#include "domain/einvoicing.h"
#include "domain/repository.h"
#include "support/shop.h"
#include "support/signing_unit.h"
#include "support/test_support.h"
#include "tax/zatca_qr.h"

#include <QCryptographicHash>
#include <QtTest>

using testsupport::domainCode;

namespace {

QList<EDocument> chain(Db &db)
{
    QList<EDocument> out;
    for (const Row &r : db.query(QStringLiteral("select id from einvoice_documents order by icv")))
        out.append(*latestDocumentOf(db, db.scalar(QStringLiteral("select order_id from einvoice_documents where id = ?"),
                                                   {r.at(0)}).toLongLong()));
    return out;
}

} // namespace

class TestEInvoicing : public QObject {
    Q_OBJECT

private slots:
    void invoicesAndCreditNotesFormOneChain();
    void invoicesBeforeTheUnitKeepTheirNumbers();
    void aFailedOrderLeavesNoLink();
    void signedDocumentsAreKeptAsSigned();
    void reportStates();
};

void TestEInvoicing::invoicesAndCreditNotesFormOneChain()
{
    Shop s;
    s.enableTax();
    const SigningUnit signing = testsupport::onboardUnit(s.engine);
    const qint64 first = s.thobeOrder(std::nullopt, 2);
    s.now += 60000;
    const qint64 second = s.thobeOrder(std::nullopt, 3);
    s.now += 60000;
    s.engine.cancelOrder(second);
    s.now += 60000;
    const qint64 third = s.thobeOrder(std::nullopt, 1);

    const QList<Row> rows = s.db().query(QStringLiteral(
        "select icv, order_id, type_code, number, invoice_hash, prev_hash, xml, qr from einvoice_documents order by icv"));
    QCOMPARE(rows.size(), 4);
    const QList<qint64> orders{first, second, second, third};
    const QStringList types{QStringLiteral("388"), QStringLiteral("388"), QStringLiteral("381"), QStringLiteral("388")};
    QByteArray previous = firstPreviousHash();
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows.at(i);
        QCOMPARE(r.integer(u"icv"), i + 1);
        QCOMPARE(r.integer(u"order_id"), orders.at(i));
        QCOMPARE(r.text(u"type_code"), types.at(i));
        QCOMPARE(r.text(u"prev_hash").toLatin1(), previous);
        const QByteArray xml = r.value(u"xml").toByteArray();
        QVERIFY(xml.contains("<cbc:UUID>" + QByteArray::number(i + 1) + "</cbc:UUID>"));
        QVERIFY(xml.contains(previous));
        // The hash is signed with the unit's key, and the QR carries both.
        const QByteArray hash = r.text(u"invoice_hash").toLatin1();
        const auto qr = parseZatcaQr(r.text(u"qr"));
        QVERIFY(qr && qr->stamp);
        QCOMPARE(qr->stamp->hash, hash);
        QCOMPARE(qr->stamp->publicKey, signing.publicKeyDer);
        QVERIFY(verifySignature(signing.publicKeyDer, QByteArray::fromBase64(hash),
                                QByteArray::fromBase64(qr->stamp->signature)));
        previous = hash;
    }
    // The credit note names its invoice and the reason; the order keeps its invoice's link.
    const QByteArray note = rows.at(2).value(u"xml").toByteArray();
    QVERIFY(note.contains("<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>"
                          + rows.at(1).text(u"number").toUtf8() + "</cbc:ID>"));
    QVERIFY(note.contains(QStringLiteral("<cbc:InstructionNote>إلغاء الطلب</cbc:InstructionNote>").toUtf8()));
    QCOMPARE(rows.at(2).text(u"number"), QStringLiteral("CN-1"));
    const Row order = s.orderRow(second);
    QCOMPARE(order.integer(u"icv"), 2);
    QCOMPARE(order.text(u"invoice_hash"), rows.at(1).text(u"invoice_hash"));
    QCOMPARE(latestDocumentOf(s.db(), second)->typeCode, QStringLiteral("381"));
    QCOMPARE(chainTip(s.db())->icv, 4);

    // The scanner finds an order again from its signed QR (its time and total).
    const auto scanned = parseZatcaQr(rows.at(3).text(u"qr"));
    QVERIFY(scanned);
    QCOMPARE(Repository(s.engine).orderIdsByTaxQr(scanned->issuedAt, scanned->totalHalalas), QList<qint64>{third});
}

void TestEInvoicing::invoicesBeforeTheUnitKeepTheirNumbers()
{
    Shop s;
    s.enableTax();
    const qint64 before = s.thobeOrder(std::nullopt, 1); // a phase-one invoice, number 1
    QCOMPARE(s.orderRow(before).integer(u"icv"), 1);
    testsupport::onboardUnit(s.engine);
    const qint64 after = s.thobeOrder(std::nullopt, 1);
    const auto doc = latestDocumentOf(s.db(), after);
    QVERIFY(doc);
    QCOMPARE(doc->icv, 2);
    QCOMPARE(doc->previousHash.toLatin1(), firstPreviousHash());
    // Cancelling the earlier invoice keeps its phase-one credit note: nothing signed.
    s.engine.cancelOrder(before);
    QCOMPARE(s.count(QStringLiteral("credit_notes")), 1);
    QCOMPARE(s.count(QStringLiteral("einvoice_documents")), 1);
    // A plain order (tax off) is never signed.
    s.disableTax();
    s.thobeOrder(std::nullopt, 1);
    QCOMPARE(s.count(QStringLiteral("einvoice_documents")), 1);
}

void TestEInvoicing::aFailedOrderLeavesNoLink()
{
    Shop s;
    s.enableTax();
    testsupport::onboardUnit(s.engine);
    s.thobeOrder(std::nullopt, 1);
    const QString tip = chainTip(s.db())->hash;
    // The payment is written after the document is signed: make it fail.
    s.db().exec(QStringLiteral("create temp trigger no_payments before insert on payments "
                               "begin select raise(abort, 'refused by the test'); end"));
    const qint64 thobe = s.itemId(QStringLiteral("ثوب"));
    bool failed = false;
    try {
        s.engine.createOrder({.lines = {{thobe, QStringLiteral("wash_iron"), 1}}, .payNow = true});
    } catch (const DbError &) {
        failed = true;
    }
    QVERIFY(failed);
    QCOMPARE(s.count(QStringLiteral("einvoice_documents")), 1);
    QCOMPARE(s.count(QStringLiteral("orders")), 1);
    QCOMPARE(chainTip(s.db())->hash, tip);
    s.db().exec(QStringLiteral("drop trigger no_payments"));
    const qint64 next = s.engine.createOrder({.lines = {{thobe, QStringLiteral("wash_iron"), 1}}, .payNow = true}).orderId;
    const auto doc = latestDocumentOf(s.db(), next);
    QCOMPARE(doc->icv, 2);
    QCOMPARE(doc->previousHash, tip);
    QVERIFY(doc->xml.contains("<cbc:PaymentMeansCode>10</cbc:PaymentMeansCode>"));
}

void TestEInvoicing::signedDocumentsAreKeptAsSigned()
{
    Shop s;
    s.enableTax();
    testsupport::onboardUnit(s.engine);
    s.thobeOrder(std::nullopt, 1);
    const auto refused = [&](const QString &sql) {
        try {
            s.db().exec(sql);
        } catch (const DbError &) {
            return true;
        }
        return false;
    };
    QVERIFY(refused(QStringLiteral("update einvoice_documents set xml = 'x'")));
    QVERIFY(refused(QStringLiteral("update einvoice_documents set invoice_hash = 'x'")));
    QVERIFY(refused(QStringLiteral("update einvoice_documents set icv = 9")));
    QVERIFY(refused(QStringLiteral("delete from einvoice_documents")));
    QVERIFY(!refused(QStringLiteral("update einvoice_documents set status = 'reported'")));
}

void TestEInvoicing::reportStates()
{
    Shop s;
    s.enableTax();
    testsupport::onboardUnit(s.engine);
    for (int i = 0; i < 3; ++i)
        s.thobeOrder(std::nullopt, 1);
    QList<EDocument> due = documentsToReport(s.db(), s.now, 10);
    QCOMPARE(due.size(), 3);
    QCOMPARE(due.at(0).icv, 1);
    QCOMPARE(due.at(2).icv, 3);

    s.engine.recordReport(due.at(0).id, EInvoiceStatus::reported, QString());
    s.engine.deferReport(due.at(1).id, s.now + 60000, QStringLiteral("no connection"));
    s.engine.recordReport(due.at(2).id, EInvoiceStatus::rejected, QStringLiteral("BR-KSA-08: seller id"));
    QCOMPARE(documentsToReport(s.db(), s.now, 10).size(), 0);
    QCOMPARE(documentsToReport(s.db(), s.now + 60000, 10).size(), 1);
    QCOMPARE(unsettledDocuments(s.db()).size(), 2);

    // Reported stays reported whatever comes late; a rejected one goes again when the owner resends it.
    s.engine.deferReport(due.at(0).id, s.now + 99999, QStringLiteral("late"));
    QCOMPARE(s.db().scalar(QStringLiteral("select status from einvoice_documents where id = ?"), {due.at(0).id}).toString(),
             EInvoiceStatus::reported);
    // It goes again in its place in the chain: after the one still waiting before it.
    s.engine.resendDocument(due.at(2).id);
    QCOMPARE(documentsToReport(s.db(), s.now, 10).size(), 0);
    QCOMPARE(documentsToReport(s.db(), s.now + 60000, 10).size(), 2);
    QCOMPARE(domainCode([&] { s.engine.recordReport(due.at(1).id, QStringLiteral("maybe"), QString()); }),
             QStringLiteral("invalid_status"));
}

QTEST_GUILESS_MAIN(TestEInvoicing)
#include "test_einvoicing.moc"
