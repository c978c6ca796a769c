// ZATCA's Fatoora API client (fatoora/fatoora_client.h) against a loopback fake
// of the platform: what each call sends, how every kind of answer (and no answer)
// is read, and what is refused here without a request.
#include "fakes/fake_fatoora.h"
#include "fatoora/fatoora_client.h"
#include "support/log_watch.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

namespace {

const QByteArray kToken = QByteArrayLiteral("TUlJQ3pEQ0NBbk9nQXdJQkFnSUdBWTFlT3Rva0NBWUlLb1pJemowRUF3SXdG");
const QByteArray kSecret = QByteArrayLiteral("Dehvg1fc6ZMjX8aD4jhsM5+Yh/Znk+TMCCAZ2y0mD1I=");
const QString kOtp = QStringLiteral("482913");
const QByteArray kXml = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Invoice>مغسلة</Invoice>");
const QByteArray kHash = QByteArrayLiteral("IHaa7EiNGwHiTF+/qj2hEylSoczFIo/1xVrzUfXCGvg=");
const QString kUuid = QStringLiteral("8e6000cf-1a98-4174-b3e7-b5d5954bc10d");

QByteArray fixtureCsr()
{
    UnitIdentity id;
    id.commonName = QStringLiteral("EGS1");
    id.serialNumber = QStringLiteral("1-Lumara|2-1.4|3-ed22f1d8-e6a2-1118-9b58-d9a8f11e445f");
    id.organizationIdentifier = QStringLiteral("399999999900003");
    id.organizationUnitName = QStringLiteral("فرع الرياض");
    id.organizationName = QStringLiteral("مغسلة لومارا");
    id.invoiceType = QStringLiteral("0100");
    id.location = QStringLiteral("الرياض");
    id.industry = QStringLiteral("مغاسل");
    return makeCsr(makeUnitPrivateKey(), id, FatooraEnvironment::sandbox);
}

InvoiceSubmission fixtureInvoice()
{
    return {kHash, kUuid, kXml};
}

// ZATCA's answer bodies as its documentation and forum show them.
QByteArray validationBody(const QByteArray &status, const QByteArray &warnings, const QByteArray &errors,
                          const QByteArray &reportingStatus)
{
    return "{\"validationResults\":{\"infoMessages\":[{\"type\":\"INFO\",\"code\":\"XSD_ZATCA_VALID\",\"category\":"
           "\"XSD validation\",\"message\":\"Complied with UBL 2.1 standards\",\"status\":\"PASS\"}],"
           "\"warningMessages\":["
           + warnings + "],\"errorMessages\":[" + errors + "],\"status\":\"" + status + "\"},\"reportingStatus\":\""
           + reportingStatus + "\",\"clearanceStatus\":null}";
}

const QByteArray kWarning = QByteArrayLiteral(
    "{\"type\":\"WARNING\",\"code\":\"BR-KSA-08\",\"category\":\"KSA\",\"message\":\"The seller identification\","
    "\"status\":\"WARNING\"}");
const QByteArray kHashError = QByteArrayLiteral(
    "{\"type\":\"ERROR\",\"code\":\"invalid-invoice-hash\",\"category\":\"INVOICE_HASHING_ERRORS\",\"message\":"
    "\"The invoice hash API body does not match the (calculated) Hash of the XML\",\"status\":\"ERROR\"}");
const QByteArray kQrError = QByteArrayLiteral(
    "{\"type\":\"ERROR\",\"code\":\"QRCODE_INVALID\",\"category\":\"QRCODE_VALIDATION\",\"message\":\"Invalid QR code "
    "format\",\"status\":\"ERROR\"}");
const QByteArray kDuplicate = QByteArrayLiteral(
    "{\"type\":\"ERROR\",\"code\":\"Invoice-Errors\",\"category\":\"Duplicate-Invoice\",\"message\":\"Invoice was "
    "already Reported successfully earlier.\",\"status\":\"ERROR\"}");

QByteArray csidBody(const QByteArray &token, const QByteArray &secret)
{
    return "{\"requestID\":1234567890123,\"tokenType\":\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-x509-token-profile-1.0#X509v3\",\"dispositionMessage\":\"ISSUED\","
           "\"binarySecurityToken\":\""
           + token + "\",\"secret\":\"" + secret + "\",\"errors\":null}";
}

QStringList codes(const QList<FatooraMessage> &messages)
{
    QStringList out;
    for (const FatooraMessage &m : messages)
        out << m.code;
    return out;
}

// A loopback address where nothing listens.
QString refusingAddress()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QString();
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/e-invoicing/core").arg(port);
}

} // namespace

Q_DECLARE_METATYPE(FatooraOutcome)

class TestFatooraClient : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeFatoora> fake;
    std::unique_ptr<FatooraClient> client;

    template <typename T>
    bool finish(QFuture<T> &future, int ms = 15000)
    {
        QDeadlineTimer deadline(ms);
        while (!future.isFinished() && !deadline.hasExpired())
            QTest::qWait(10);
        return future.isFinished();
    }

    // Runs one of the five calls with the fixture's values.
    QFuture<CsidAnswer> csidCall(const QString &call)
    {
        if (call == QLatin1String("compliance CSID"))
            return client->requestComplianceCsid(fixtureCsr(), kOtp);
        if (call == QLatin1String("production CSID"))
            return client->requestProductionCsid({kToken, kSecret}, QStringLiteral("1234567890123"));
        return client->renewProductionCsid({kToken, kSecret}, fixtureCsr(), kOtp);
    }
    QFuture<InvoiceAnswer> invoiceCall(const QString &call)
    {
        if (call == QLatin1String("compliance check"))
            return client->checkCompliance({kToken, kSecret}, fixtureInvoice());
        return client->reportInvoice({kToken, kSecret}, fixtureInvoice());
    }

private Q_SLOTS:
    void init()
    {
        fake = std::make_unique<FakeFatoora>();
        QVERIFY(fake->listen());
        client = std::make_unique<FatooraClient>(fake->baseUrl());
        client->setTimeLimits({3000, 3000, 600});
    }

    void cleanup()
    {
        client.reset();
        fake.reset();
    }

    // Method, path below the base, the headers and the JSON body of each call.
    void requestsAsSent_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("otp");
        QTest::addColumn<bool>("basic");
        QTest::addColumn<QByteArray>("clearanceStatus"); // "" for none
        QTest::addColumn<QStringList>("keys");           // the body's keys
        QTest::newRow("compliance CSID") << "compliance CSID" << QByteArray("POST") << QByteArray("/compliance") << true
                                         << false << QByteArray() << QStringList{"csr"};
        QTest::newRow("compliance check")
            << "compliance check" << QByteArray("POST") << QByteArray("/compliance/invoices") << false << true
            << QByteArray() << QStringList{"invoice", "invoiceHash", "uuid"};
        QTest::newRow("production CSID") << "production CSID" << QByteArray("POST") << QByteArray("/production/csids")
                                         << false << true << QByteArray() << QStringList{"compliance_request_id"};
        QTest::newRow("renewal") << "renewal" << QByteArray("PATCH") << QByteArray("/production/csids") << true << true
                                 << QByteArray() << QStringList{"csr"};
        QTest::newRow("reporting") << "reporting" << QByteArray("POST") << QByteArray("/invoices/reporting/single")
                                   << false << true << QByteArray("0") << QStringList{"invoice", "invoiceHash", "uuid"};
    }

    void requestsAsSent()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(bool, otp);
        QFETCH(bool, basic);
        QFETCH(QByteArray, clearanceStatus);
        QFETCH(QStringList, keys);
        fake->answer(method, path, {200, csidBody(kToken, kSecret)});

        const bool invoice = keys.contains(QLatin1String("invoice"));
        QFuture<CsidAnswer> csid;
        QFuture<InvoiceAnswer> checked;
        if (invoice) {
            checked = invoiceCall(call);
            QVERIFY(finish(checked));
        } else {
            csid = csidCall(call);
            QVERIFY(finish(csid));
        }
        QCOMPARE(fake->requests.size(), 1);
        const FatooraRequest r = fake->requests.first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, path);
        QCOMPARE(r.header("Accept-Version"), QByteArray("V2"));
        QCOMPARE(r.header("Accept-Language"), QByteArray("en"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.hasHeader("OTP"), otp);
        if (otp)
            QCOMPARE(r.header("OTP"), kOtp.toLatin1());
        QCOMPARE(r.hasHeader("Authorization"), basic);
        if (basic) {
            const QByteArray auth = r.header("Authorization");
            QVERIFY(auth.startsWith("Basic "));
            QCOMPARE(QByteArray::fromBase64(auth.mid(6)), kToken + ':' + kSecret);
        }
        QCOMPARE(r.hasHeader("Clearance-Status"), !clearanceStatus.isEmpty());
        QCOMPARE(r.header("Clearance-Status"), clearanceStatus);

        QJsonParseError error;
        const QJsonObject body = QJsonDocument::fromJson(r.body, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(body.keys(), keys);
        if (keys.contains(QLatin1String("csr"))) {
            // base64 of the PEM text itself, which must be a CSR.
            const QByteArray pem = QByteArray::fromBase64(body.value(QLatin1String("csr")).toString().toLatin1());
            QVERIFY(pem.startsWith("-----BEGIN CERTIFICATE REQUEST-----\n"));
            QVERIFY(pem.trimmed().endsWith("-----END CERTIFICATE REQUEST-----"));
        }
        if (invoice) {
            QCOMPARE(body.value(QLatin1String("invoiceHash")).toString(), QString::fromLatin1(kHash));
            QCOMPARE(body.value(QLatin1String("uuid")).toString(), kUuid);
            QCOMPARE(QByteArray::fromBase64(body.value(QLatin1String("invoice")).toString().toLatin1()), kXml);
        }
        if (keys.contains(QLatin1String("compliance_request_id")))
            QCOMPARE(body.value(QLatin1String("compliance_request_id")).toString(), QStringLiteral("1234567890123"));
    }

    // The CSID answer's fields as the platform sends them (requestID a number).
    void csidAnswerRead()
    {
        fake->answer("POST", "/compliance", {200, csidBody(kToken, kSecret)});
        QFuture<CsidAnswer> future = client->requestComplianceCsid(fixtureCsr(), kOtp);
        QVERIFY(finish(future));
        const CsidAnswer a = future.result();
        QCOMPARE(a.outcome, FatooraOutcome::reported);
        QCOMPARE(a.httpStatus, std::optional<int>(200));
        QCOMPARE(a.requestId, QStringLiteral("1234567890123"));
        QCOMPARE(a.dispositionMessage, QStringLiteral("ISSUED"));
        QCOMPARE(a.credentials().binarySecurityToken, kToken);
        QCOMPARE(a.credentials().secret, kSecret);
        QVERIFY(a.errors.isEmpty());
    }

    // Every way an invoice call can end, for the compliance check and reporting alike.
    void invoiceOutcomes_data()
    {
        QTest::addColumn<int>("status"); // 0: no server at all
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs"); // -1: never answers
        QTest::addColumn<FatooraOutcome>("outcome");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("warnings");
        using O = FatooraOutcome;
        const QByteArray pass = validationBody("PASS", "", "", "REPORTED");
        QTest::newRow("200 reported") << 200 << pass << 0 << O::reported << QStringList() << QStringList();
        QTest::newRow("200 late, in time") << 200 << pass << 200 << O::reported << QStringList() << QStringList();
        QTest::newRow("202 warnings") << 202 << validationBody("WARNING", kWarning, "", "REPORTED") << 0
                                      << O::reportedWithWarnings << QStringList() << QStringList{"BR-KSA-08"};
        QTest::newRow("400 errors") << 400
                                    << validationBody("ERROR", kWarning, kHashError + ',' + kQrError, "NOT_REPORTED")
                                    << 0 << O::rejected << QStringList{"invalid-invoice-hash", "QRCODE_INVALID"}
                                    << QStringList{"BR-KSA-08"};
        QTest::newRow("409 already") << 409 << validationBody("ERROR", "", kDuplicate, "NOT_REPORTED") << 0
                                     << O::alreadyReported << QStringList{"Invoice-Errors"} << QStringList();
        QTest::newRow("409 bare") << 409 << QByteArray() << 0 << O::alreadyReported << QStringList() << QStringList();
        QTest::newRow("400 duplicate") << 400 << validationBody("ERROR", "", kDuplicate, "NOT_REPORTED") << 0
                                       << O::alreadyReported << QStringList{"Invoice-Errors"} << QStringList();
        QTest::newRow("200 not reported") << 200 << validationBody("ERROR", "", kHashError, "NOT_REPORTED") << 0
                                          << O::badAnswer << QStringList{"invalid-invoice-hash"} << QStringList();
        QTest::newRow("401") << 401 << QByteArray("{\"status\":401,\"error\":\"Unauthorized\"}") << 0 << O::unauthorized
                             << QStringList() << QStringList();
        QTest::newRow("500") << 500 << QByteArray("{\"code\":\"Server-Error\",\"message\":\"Something went wrong\"}")
                             << 0 << O::tryLater << QStringList{"Server-Error"} << QStringList();
        QTest::newRow("503 not JSON") << 503 << QByteArray("<html>down</html>") << 0 << O::tryLater << QStringList()
                                      << QStringList();
        QTest::newRow("429") << 429 << QByteArray() << 0 << O::tryLater << QStringList() << QStringList();
        QTest::newRow("time-out") << 200 << pass << -1 << O::tryLater << QStringList() << QStringList();
        QTest::newRow("too late") << 200 << pass << 2000 << O::tryLater << QStringList() << QStringList();
        QTest::newRow("connection refused") << 0 << QByteArray() << 0 << O::tryLater << QStringList() << QStringList();
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>ok</html>") << 0 << O::badAnswer << QStringList()
                                      << QStringList();
        QTest::newRow("404") << 404 << QByteArray("{}") << 0 << O::badAnswer << QStringList() << QStringList();
    }

    void invoiceOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(FatooraOutcome, outcome);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, warnings);
        if (status == 0)
            client = std::make_unique<FatooraClient>(refusingAddress());
        client->setTimeLimits({3000, 3000, 600});
        const FatooraReply reply{status, body, delayMs < 0 ? 0 : delayMs, delayMs < 0};
        fake->answer("POST", "/compliance/invoices", reply);
        fake->answer("POST", "/invoices/reporting/single", reply);

        for (const QString &call : {QStringLiteral("compliance check"), QStringLiteral("reporting")}) {
            QFuture<InvoiceAnswer> future = invoiceCall(call);
            QVERIFY2(finish(future), qPrintable(call));
            const InvoiceAnswer a = future.result();
            QCOMPARE(a.outcome, outcome);
            QCOMPARE(codes(a.errors), errors);
            QCOMPARE(codes(a.warnings), warnings);
            if (status == 0 || delayMs < 0 || delayMs > 600)
                QVERIFY(!a.httpStatus);
            else
                QCOMPARE(a.httpStatus, std::optional<int>(status));
        }
        QCOMPARE(fake->requests.size(), status == 0 ? 0 : 2);
    }

    // Every way a CSID call can end, and the owner's explanation of it.
    void csidOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<FatooraOutcome>("outcome");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("explanationMentions");
        using O = FatooraOutcome;
        QTest::newRow("issued") << 200 << csidBody(kToken, kSecret) << 0 << O::reported << QStringList()
                                << QStringLiteral("أصدرت");
        QTest::newRow("issued without secret")
            << 200 << csidBody(kToken, "") << 0 << O::badAnswer << QStringList() << QStringLiteral("غير مفهوم");
        QTest::newRow("wrong OTP") << 400
                                   << QByteArray("{\"errors\":[{\"code\":\"Invalid-OTP\",\"message\":\"The provided "
                                                 "OTP is invalid\"}]}")
                                   << 0 << O::rejected << QStringList{"Invalid-OTP"} << QStringLiteral("OTP");
        QTest::newRow("CSR refused") << 400
                                     << QByteArray("{\"errorCode\":\"400\",\"errorCategory\":\"Invalid-CSR\","
                                                   "\"errorMessage\":\"The provided Certificate Signing Request "
                                                   "(CSR) is invalid.\"}")
                                     << 0 << O::rejected << QStringList{"Invalid-CSR"} << QStringLiteral("طلب الشهادة");
        QTest::newRow("steps missing") << 400
                                       << QByteArray("{\"code\":\"Missing-ComplianceSteps\",\"message\":\"The "
                                                     "compliance certificate is not done\"}")
                                       << 0 << O::rejected << QStringList{"Missing-ComplianceSteps"}
                                       << QStringLiteral("فحوص الامتثال");
        QTest::newRow("not compliant, text errors")
            << 400
            << QByteArray("{\"requestID\":-2,\"dispositionMessage\":\"NOT_COMPLIANT\",\"binarySecurityToken\":null,"
                          "\"errors\":[\"unable to submit and sign the csr\"]}")
            << 0 << O::rejected << QStringList{QString()} << QStringLiteral("رفضت");
        QTest::newRow("401") << 401 << QByteArray() << 0 << O::unauthorized << QStringList()
                             << QStringLiteral("بيانات الدخول");
        QTest::newRow("500") << 500 << QByteArray() << 0 << O::tryLater << QStringList()
                             << QStringLiteral("تعذر الوصول");
        QTest::newRow("time-out") << 200 << csidBody(kToken, kSecret) << -1 << O::tryLater << QStringList()
                                  << QStringLiteral("تعذر الوصول");
        QTest::newRow("connection refused")
            << 0 << QByteArray() << 0 << O::tryLater << QStringList() << QStringLiteral("تعذر الوصول");
        QTest::newRow("not JSON") << 200 << QByteArray("ISSUED") << 0 << O::badAnswer << QStringList()
                                  << QStringLiteral("غير مفهوم");
    }

    void csidOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(FatooraOutcome, outcome);
        QFETCH(QStringList, errors);
        QFETCH(QString, explanationMentions);
        if (status == 0)
            client = std::make_unique<FatooraClient>(refusingAddress());
        client->setTimeLimits({3000, 3000, 600});
        const FatooraReply reply{status, body, delayMs < 0 ? 0 : delayMs, delayMs < 0};
        fake->answer("POST", "/compliance", reply);
        fake->answer("POST", "/production/csids", reply);
        fake->answer("PATCH", "/production/csids", reply);

        for (const QString &call :
             {QStringLiteral("compliance CSID"), QStringLiteral("production CSID"), QStringLiteral("renewal")}) {
            QFuture<CsidAnswer> future = csidCall(call);
            QVERIFY2(finish(future), qPrintable(call));
            const CsidAnswer a = future.result();
            QCOMPARE(a.outcome, outcome);
            QCOMPARE(codes(a.errors), errors);
            const QString text = onboardingText(a);
            QVERIFY2(text.contains(explanationMentions), qPrintable(text));
        }
    }

    // Each reporting outcome has its own explanation; the owner never sees the
    // same words for "reported" and "not reported".
    void reportingTextsDiffer()
    {
        QSet<QString> seen;
        for (FatooraOutcome o : {FatooraOutcome::reported, FatooraOutcome::reportedWithWarnings,
                                 FatooraOutcome::rejected, FatooraOutcome::alreadyReported,
                                 FatooraOutcome::unauthorized, FatooraOutcome::tryLater, FatooraOutcome::badAnswer}) {
            InvoiceAnswer a;
            a.outcome = o;
            seen.insert(reportingText(a));
            seen.insert(QStringLiteral("check:") + complianceCheckText(a));
        }
        QCOMPARE(seen.size(), 14);
    }

    // An address that is neither https nor loopback http is never used: every call
    // finishes at once, and 0.0.0.0 (which would reach the fake) sees nothing.
    void unsafeAddressSendsNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("http to another host") << QStringLiteral("http://0.0.0.0:%1/e-invoicing/core");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1:%1/e-invoicing/core");
        QTest::newRow("empty") << QString();
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:%1/e-invoicing/core");
    }

    void unsafeAddressSendsNothing()
    {
        QFETCH(QString, address);
        if (address.contains(QLatin1String("%1")))
            address = address.arg(fake->port());
        client = std::make_unique<FatooraClient>(address);
        QVERIFY(!client->usable());
        const QString code = QStringLiteral("fatoora_unsafe_address");
        QList<QFuture<CsidAnswer>> csids;
        QList<QFuture<InvoiceAnswer>> invoices;
        for (const QString &call :
             {QStringLiteral("compliance CSID"), QStringLiteral("production CSID"), QStringLiteral("renewal")})
            csids << csidCall(call);
        for (const QString &call : {QStringLiteral("compliance check"), QStringLiteral("reporting")})
            invoices << invoiceCall(call);
        bool allAtOnce = true;
        for (const QFuture<CsidAnswer> &f : csids)
            allAtOnce = allAtOnce && f.isFinished();
        for (const QFuture<InvoiceAnswer> &f : invoices)
            allAtOnce = allAtOnce && f.isFinished();
        QTest::qWait(300);
        QCOMPARE(fake->requests.size(), 0);
        QVERIFY(allAtOnce);
        for (QFuture<CsidAnswer> &f : csids) {
            QCOMPARE(f.result().outcome, FatooraOutcome::notSent);
            QCOMPARE(codes(f.result().errors), QStringList{code});
            QVERIFY(onboardingText(f.result()).contains(QLatin1String("https")));
        }
        for (QFuture<InvoiceAnswer> &f : invoices) {
            QCOMPARE(f.result().outcome, FatooraOutcome::notSent);
            QCOMPARE(codes(f.result().errors), QStringList{code});
        }
    }

    // Input that cannot be right is refused here with its reason, nothing sent.
    void badInputSendsNothing_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("otp");
        QTest::addColumn<QByteArray>("csr"); // "good" for the fixture's
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QByteArray>("hash");
        QTest::addColumn<QString>("code");
        const QByteArray good("good");
        QTest::newRow("OTP of 5") << "compliance CSID"
                                  << "48291" << good << kToken << kHash << "fatoora_otp_invalid";
        QTest::newRow("OTP of letters") << "compliance CSID"
                                        << "48291a" << good << kToken << kHash << "fatoora_otp_invalid";
        QTest::newRow("no OTP") << "renewal"
                                << "" << good << kToken << kHash << "fatoora_otp_invalid";
        QTest::newRow("no CSR") << "compliance CSID"
                                << "482913" << QByteArray("MIIB") << kToken << kHash << "fatoora_csr_invalid";
        QTest::newRow("renewal without CSID")
            << "renewal"
            << "482913" << good << QByteArray() << kHash << "fatoora_credentials_missing";
        QTest::newRow("production CSID without CSID")
            << "production CSID"
            << "" << good << QByteArray(" ") << kHash << "fatoora_credentials_missing";
        QTest::newRow("reporting without CSID") << "reporting"
                                                << "" << good << QByteArray() << kHash << "fatoora_credentials_missing";
        QTest::newRow("reporting without hash") << "reporting"
                                                << "" << good << kToken << QByteArray() << "fatoora_invoice_incomplete";
        QTest::newRow("check without hash") << "compliance check"
                                            << "" << good << kToken << QByteArray() << "fatoora_invoice_incomplete";
    }

    void badInputSendsNothing()
    {
        QFETCH(QString, call);
        QFETCH(QString, otp);
        QFETCH(QByteArray, csr);
        QFETCH(QByteArray, token);
        QFETCH(QByteArray, hash);
        QFETCH(QString, code);
        const QByteArray csrPem = csr == "good" ? fixtureCsr() : csr;
        const FatooraCredentials credentials{token, kSecret};
        InvoiceSubmission invoice = fixtureInvoice();
        invoice.invoiceHash = hash;
        FatooraOutcome outcome = FatooraOutcome::reported;
        QStringList errors;
        QString text;
        if (call == QLatin1String("compliance CSID") || call == QLatin1String("renewal")
            || call == QLatin1String("production CSID")) {
            QFuture<CsidAnswer> f =
                call == QLatin1String("compliance CSID") ? client->requestComplianceCsid(csrPem, otp)
                : call == QLatin1String("renewal")       ? client->renewProductionCsid(credentials, csrPem, otp)
                                                   : client->requestProductionCsid(credentials, QStringLiteral("1"));
            QVERIFY(f.isFinished());
            outcome = f.result().outcome;
            errors = codes(f.result().errors);
            text = onboardingText(f.result());
        } else {
            QFuture<InvoiceAnswer> f = call == QLatin1String("reporting")
                                           ? client->reportInvoice(credentials, invoice)
                                           : client->checkCompliance(credentials, invoice);
            QVERIFY(f.isFinished());
            outcome = f.result().outcome;
            errors = codes(f.result().errors);
            text = reportingText(f.result());
        }
        QCOMPARE(outcome, FatooraOutcome::notSent);
        QCOMPARE(errors, QStringList{code});
        QVERIFY(text.contains(QChar(0x0627))); // Arabic words for the owner
        QTest::qWait(100);
        QCOMPARE(fake->requests.size(), 0);
    }

    // Whatever the answer, the log names the call and its outcome but never the
    // OTP, the token, the secret, the Basic credentials or the CSR.
    void secretsNeverLogged()
    {
        LogWatch log(LogWatch::Everything);
        const QByteArray csr = fixtureCsr();
        for (int status : {200, 400, 500}) {
            fake->answer("POST", "/compliance", {status, csidBody(kToken, kSecret)});
            fake->answer("PATCH", "/production/csids", {status, csidBody(kToken, kSecret)});
            fake->answer("POST", "/invoices/reporting/single", {status, validationBody("PASS", "", "", "REPORTED")});
            QFuture<CsidAnswer> a = client->requestComplianceCsid(csr, kOtp);
            QFuture<CsidAnswer> b = client->renewProductionCsid({kToken, kSecret}, csr, kOtp);
            QFuture<InvoiceAnswer> c = client->reportInvoice({kToken, kSecret}, fixtureInvoice());
            QVERIFY(finish(a) && finish(b) && finish(c));
        }
        const QString text = log.text();
        QVERIFY2(text.contains(QLatin1String("/invoices/reporting/single")), qPrintable(text)); // the watch saw us
        for (const QByteArray &secret : {kOtp.toLatin1(), kToken, kSecret, (kToken + ':' + kSecret).toBase64(),
                                         csrForApi(csr).left(40), csr.mid(40, 40)})
            QVERIFY2(!text.contains(QString::fromLatin1(secret)), secret.constData());
    }
};

QTEST_GUILESS_MAIN(TestFatooraClient)
#include "test_fatoora_client.moc"
