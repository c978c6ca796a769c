#pragma once
// ZATCA's Fatoora platform API, phase 2: the unit's onboarding (compliance CSID,
// compliance checks, production CSID, renewal) and the reporting of simplified
// invoices. Every call is asynchronous on the caller's event loop and finishes
// its future with an answer, never with an exception: a refusal, a time-out or an
// unreadable answer is an outcome with its Arabic explanation.
//
// The requests go through the net helpers (net/relay.h): no redirects, time
// limits per phase, "offline" for any connection failure. Nothing is logged but
// the call's path and its outcome; an OTP, a secret, a token or a key never is.

#include "fatoora/unit_keys.h"
#include "net/relay.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The platform's base address per environment (no trailing "/").
QString fatooraBaseUrl(FatooraEnvironment env);

// What one call came to.
enum class FatooraOutcome {
    reported,             // 200: reported, compliance check passed, or CSID issued
    reportedWithWarnings, // 202: reported (or passed) with warnings
    rejected,             // 400: refused with errors (the invoice, the CSR, the OTP)
    alreadyReported,      // 409 (208 for clearance), or the error category "Duplicate-Invoice"
    unauthorized,         // 401 or 403: the credentials were refused
    tryLater,             // no connection, a time-out, 429 or 5xx: nothing was decided
    badAnswer,            // an answer that does not read or means nothing known
    notSent,              // refused here before any request: an unsafe address or bad input (errors[0].code)
};

// One message of the platform (or of this side for notSent).
struct FatooraMessage {
    QString code;
    QString category;
    QString message;
    bool operator==(const FatooraMessage &) const = default;
};

// The user name and password of HTTP Basic: the CSID's binarySecurityToken as
// received, and its secret.
struct FatooraCredentials {
    QByteArray binarySecurityToken;
    QByteArray secret;
};

// The answer of the compliance CSID, production CSID and renewal calls.
struct CsidAnswer {
    FatooraOutcome outcome = FatooraOutcome::badAnswer;
    std::optional<int> httpStatus; // absent when no answer came
    QString requestId;             // "requestID" as text (the platform sends a number)
    QString dispositionMessage;    // "ISSUED", "NOT_COMPLIANT", ...
    QByteArray binarySecurityToken;
    QByteArray secret;
    QList<FatooraMessage> errors;
    FatooraCredentials credentials() const { return {binarySecurityToken, secret}; }
};

// One signed invoice as the compliance check and reporting take it.
struct InvoiceSubmission {
    QByteArray invoiceHash; // base64 of the SHA-256 of the canonical invoice
    QString uuid;
    QByteArray invoiceXml; // the signed XML; sent as base64
};

// The answer of the compliance check and of reporting.
struct InvoiceAnswer {
    FatooraOutcome outcome = FatooraOutcome::badAnswer;
    std::optional<int> httpStatus;
    QString validationStatus; // validationResults.status: "PASS", "WARNING", "ERROR"
    QString reportingStatus;  // "REPORTED", "NOT_REPORTED"
    QString clearanceStatus;
    QList<FatooraMessage> infos;
    QList<FatooraMessage> warnings;
    QList<FatooraMessage> errors; // for notSent, this side's code first
};

// The owner's Arabic explanation of an onboarding answer (the CSID calls and the
// compliance check) and of a reporting answer.
QString onboardingText(const CsidAnswer &answer);
QString complianceCheckText(const InvoiceAnswer &answer);
QString reportingText(const InvoiceAnswer &answer);

class FatooraClient : public QObject {
    Q_OBJECT

public:
    // Connect 10 s, until sent 20 s, the answer 30 s.
    static constexpr TimeLimits kLimits{10000, 20000, 30000};

    // `baseUrl` without its trailing "/"s; only https, or http to this machine
    // (isSafeRelayAddress), is ever used: with any other address every call
    // finishes at once as notSent ("fatoora_unsafe_address") without a request.
    explicit FatooraClient(const QString &baseUrl, QObject *parent = nullptr);

    QString baseUrl() const { return base_; }
    bool usable() const;
    void setTimeLimits(const TimeLimits &limits) { limits_ = limits; }

    // POST /compliance with the owner's OTP (6 digits; spaces around are dropped)
    // and the CSR (PEM; sent as csrForApi).
    QFuture<CsidAnswer> requestComplianceCsid(const QByteArray &csrPem, const QString &otp);
    // POST /compliance/invoices with the compliance CSID.
    QFuture<InvoiceAnswer> checkCompliance(const FatooraCredentials &compliance, const InvoiceSubmission &invoice);
    // POST /production/csids with the compliance CSID and its requestID.
    QFuture<CsidAnswer> requestProductionCsid(const FatooraCredentials &compliance, const QString &complianceRequestId);
    // PATCH /production/csids with the production CSID, a new OTP and a new CSR.
    QFuture<CsidAnswer> renewProductionCsid(const FatooraCredentials &production, const QByteArray &csrPem,
                                            const QString &otp);
    // POST /invoices/reporting/single with the production CSID ("Clearance-Status: 0").
    QFuture<InvoiceAnswer> reportInvoice(const FatooraCredentials &production, const InvoiceSubmission &invoice);

private:
    template <typename Answer>
    QFuture<Answer> send(const QByteArray &method, const QString &path, const HeaderList &headers,
                         const QByteArray &body, Answer (*read)(const HttpAnswer &));

    QString base_;
    TimeLimits limits_ = kLimits;
    QNetworkAccessManager *nam_;
};

// How an answer is read, for the client and its tests: the CSID calls and the
// invoice calls (compliance check and reporting).
CsidAnswer readCsidAnswer(const HttpAnswer &http);
InvoiceAnswer readInvoiceAnswer(const HttpAnswer &http);
