// Reporting the chain to ZATCA, against a fake Fatoora platform on loopback: in
// the chain's order with the production credentials, each answer moving its
// document (reported, with warnings, already reported, rejected), and every
// failure holding the document for a later pass without sending the ones after it.

#include "domain/einvoicing.h"
#include "einvoicing/einvoice_reporter.h"
#include "fakes/fake_fatoora.h"
#include "support/shop.h"
#include "support/signing_unit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(ReportPass)

namespace {

const QByteArray kPath = "/invoices/reporting/single";

QByteArray validation(const char *status, const QByteArray &warnings = "[]", const QByteArray &errors = "[]",
                      const char *reporting = "REPORTED")
{
    return "{\"validationResults\":{\"infoMessages\":[],\"warningMessages\":" + warnings + ",\"errorMessages\":" + errors
        + ",\"status\":\"" + status + "\"},\"reportingStatus\":\"" + reporting + "\",\"clearanceStatus\":null}";
}

QByteArray message(const char *type, const char *code, const char *text)
{
    return QByteArray("[{\"type\":\"") + type + "\",\"code\":\"" + code + "\",\"category\":\"KSA\",\"message\":\"" + text
        + "\",\"status\":\"" + type + "\"}]";
}

struct Reporting {
    Shop s;
    FakeFatoora fake;
    EInvoiceReporter reporter{s.engine};
    QList<qint64> documents; // ids in chain order

    explicit Reporting(int orders)
    {
        s.enableTax();
        testsupport::onboardUnit(s.engine);
        for (int i = 0; i < orders; ++i)
            s.thobeOrder(std::nullopt, i + 1);
        for (const EDocument &d : documentsToReport(s.db(), s.now, 100))
            documents << d.id;
        fake.listen();
        reporter.setBaseUrlFor([this](FatooraEnvironment) { return fake.baseUrl(); });
        reporter.setTimeLimits({2000, 2000, 1500});
    }

    ReportPass pass()
    {
        QSignalSpy done(&reporter, &EInvoiceReporter::finished);
        reporter.report();
        if (done.isEmpty() && !done.wait(10000))
            return ReportPass{-1, -1, -1, QStringLiteral("no end")};
        return done.first().first().value<ReportPass>();
    }

    Row row(int i)
    {
        return *s.db().first(QStringLiteral("select status, messages, attempts, next_attempt_at from einvoice_documents "
                                            "where id = ?"),
                             {documents.at(i)});
    }
};

} // namespace

class TestEInvoiceReporter : public QObject {
    Q_OBJECT

private slots:
    void answersMoveEachDocumentInChainOrder();
    void failuresHoldTheDocumentAndTheOnesAfterIt_data();
    void failuresHoldTheDocumentAndTheOnesAfterIt();
    void nothingIsSentWithoutAProductionCertificate();
};

void TestEInvoiceReporter::answersMoveEachDocumentInChainOrder()
{
    Reporting r(4);
    r.fake.answer("POST", kPath, {200, validation("PASS")});
    r.fake.answer("POST", kPath, {202, validation("WARNING", message("WARNING", "BR-KSA-98", "late"))});
    r.fake.answer("POST", kPath, {400, validation("ERROR", "[]", message("ERROR", "BR-KSA-08", "seller id"), "NOT_REPORTED")});
    r.fake.answer("POST", kPath, {409, validation("ERROR", "[]", message("ERROR", "Invoice-Hash-Duplicated", "already"), "NOT_REPORTED")});

    QCOMPARE(r.pass(), (ReportPass{3, 1, 0, QString()}));
    QCOMPARE(r.row(0).text(u"status"), EInvoiceStatus::reported);
    QCOMPARE(r.row(1).text(u"status"), EInvoiceStatus::reportedWithWarnings);
    QCOMPARE(r.row(1).text(u"messages"), QStringLiteral("BR-KSA-98: late"));
    QCOMPARE(r.row(2).text(u"status"), EInvoiceStatus::rejected);
    QCOMPARE(r.row(2).text(u"messages"), QStringLiteral("BR-KSA-08: seller id"));
    QCOMPARE(r.row(3).text(u"status"), EInvoiceStatus::reported);

    // Each request: the production credentials, reporting not clearance, the document as stored, in chain order.
    QCOMPARE(r.fake.requests.size(), 4);
    const QList<EDocument> unsettled = unsettledDocuments(r.s.db());
    for (int i = 0; i < 4; ++i) {
        const FatooraRequest &q = r.fake.requests.at(i);
        QCOMPARE(q.header("Authorization"), "Basic " + QByteArray("production-token:production-secret").toBase64());
        QCOMPARE(q.header("Clearance-Status"), QByteArray("0"));
        const QJsonObject body = QJsonDocument::fromJson(q.body).object();
        const Row doc = *r.s.db().first(QStringLiteral("select uuid, invoice_hash, xml from einvoice_documents where id = ?"),
                                        {r.documents.at(i)});
        QCOMPARE(body.value(QStringLiteral("uuid")).toString(), doc.text(u"uuid"));
        QCOMPARE(body.value(QStringLiteral("invoiceHash")).toString(), doc.text(u"invoice_hash"));
        QCOMPARE(QByteArray::fromBase64(body.value(QStringLiteral("invoice")).toString().toLatin1()),
                 doc.value(u"xml").toByteArray());
    }
    // Nothing more to send; the rejected one waits for the owner.
    QCOMPARE(r.pass(), (ReportPass{0, 0, 0, QString()}));
    QCOMPARE(r.fake.requests.size(), 4);
    QCOMPARE(unsettled.size(), 1);
}

void TestEInvoiceReporter::failuresHoldTheDocumentAndTheOnesAfterIt_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("hang");
    QTest::newRow("server error") << 500 << false;
    QTest::newRow("too many requests") << 429 << false;
    QTest::newRow("credentials refused") << 401 << false;
    QTest::newRow("no answer") << 200 << true;
    QTest::newRow("an answer that does not read") << 200 << false;
}

void TestEInvoiceReporter::failuresHoldTheDocumentAndTheOnesAfterIt()
{
    QFETCH(int, status);
    QFETCH(bool, hang);
    Reporting r(2);
    r.fake.answer("POST", kPath, {status, status == 200 && !hang ? QByteArray("<html>") : validation("ERROR"), 0, hang});

    const ReportPass pass = r.pass();
    QCOMPARE(pass.deferred, 1);
    QCOMPARE(pass.reported + pass.rejected, 0);
    QVERIFY(!pass.problem.isEmpty());
    QCOMPARE(r.fake.requests.size(), 1); // the second waits behind the first
    QCOMPARE(r.row(0).text(u"status"), EInvoiceStatus::notSent);
    QCOMPARE(r.row(0).integer(u"attempts"), 1);
    QCOMPARE(r.row(0).integer(u"next_attempt_at"), r.s.now + EInvoiceReporter::kFirstWaitMs);
    QCOMPARE(r.row(1).text(u"status"), EInvoiceStatus::notSent);

    // Before its time nothing goes; after it, the platform answers and both are reported.
    QCOMPARE(r.pass(), (ReportPass{0, 0, 0, QString()}));
    QCOMPARE(r.fake.requests.size(), 1);
    r.s.now += EInvoiceReporter::kFirstWaitMs;
    r.fake.answer("POST", kPath, {200, validation("PASS")});
    QCOMPARE(r.pass(), (ReportPass{2, 0, 0, QString()}));
    QCOMPARE(r.row(0).text(u"status"), EInvoiceStatus::reported);
    QCOMPARE(r.row(1).text(u"status"), EInvoiceStatus::reported);
}

void TestEInvoiceReporter::nothingIsSentWithoutAProductionCertificate()
{
    Shop s;
    s.enableTax();
    s.thobeOrder(std::nullopt, 1);
    FakeFatoora fake;
    QVERIFY(fake.listen());
    EInvoiceReporter reporter(s.engine);
    reporter.setBaseUrlFor([&](FatooraEnvironment) { return fake.baseUrl(); });
    QSignalSpy done(&reporter, &EInvoiceReporter::finished);
    reporter.report();
    QCOMPARE(done.size(), 1);
    QVERIFY(fake.requests.isEmpty());
}

QTEST_GUILESS_MAIN(TestEInvoiceReporter)
#include "test_einvoice_reporter.moc"
