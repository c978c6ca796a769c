#include "fatoora/fatoora_client.h"

#include "protocol/json_reading.h"
#include "vocabulary/domain_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

Q_LOGGING_CATEGORY(lcFatoora, "laundry.fatoora")

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

QString fatooraCodeText(const QString &code);

// Every call's headers; the caller adds OTP, Authorization and Clearance-Status.
HeaderList commonHeaders()
{
    return {
        {QByteArrayLiteral("Accept"), kJson},
        {QByteArrayLiteral("Accept-Version"), QByteArrayLiteral("V2")},
        {QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("en")},
        {QByteArrayLiteral("Content-Type"), kJson},
    };
}

QPair<QByteArray, QByteArray> basicAuth(const FatooraCredentials &credentials)
{
    return {QByteArrayLiteral("Authorization"),
            "Basic " + (credentials.binarySecurityToken + ':' + credentials.secret).toBase64()};
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return jsonNumberText(value.toDouble());
    return QString();
}

FatooraMessage messageOf(const QJsonValue &value)
{
    if (value.isString())
        return {QString(), QString(), value.toString()};
    const QJsonObject o = value.toObject();
    return {textOf(o.value(QLatin1String("code"))), textOf(o.value(QLatin1String("category"))),
            textOf(o.value(QLatin1String("message")))};
}

QList<FatooraMessage> messagesOf(const QJsonValue &list)
{
    QList<FatooraMessage> out;
    for (const QJsonValue &item : list.toArray())
        if (item.isString() || item.isObject())
            out << messageOf(item);
    return out;
}

// The platform's error shapes outside validationResults: {"errors": [...]} (objects
// or texts), {"errorCategory", "errorMessage"} and {"code", "message"}.
QList<FatooraMessage> errorsOf(const QJsonObject &o)
{
    QList<FatooraMessage> out = messagesOf(o.value(QLatin1String("errors")));
    const QString category = textOf(o.value(QLatin1String("errorCategory")));
    const QString errorMessage = textOf(o.value(QLatin1String("errorMessage")));
    if (!category.isEmpty() || !errorMessage.isEmpty())
        out << FatooraMessage{category.isEmpty() ? textOf(o.value(QLatin1String("errorCode"))) : category, category,
                              errorMessage};
    const QString code = textOf(o.value(QLatin1String("code")));
    if (!code.isEmpty())
        out << FatooraMessage{code, QString(), textOf(o.value(QLatin1String("message")))};
    return out;
}

bool isTryLater(int status)
{
    return status == 429 || status >= 500;
}

QList<FatooraMessage> localError(const char *code)
{
    const QString c = QString::fromLatin1(code);
    return {FatooraMessage{c, QStringLiteral("local"), fatooraCodeText(c)}};
}

CsidAnswer csidNotSent(const char *code)
{
    CsidAnswer a;
    a.outcome = FatooraOutcome::notSent;
    a.errors = localError(code);
    return a;
}

InvoiceAnswer invoiceNotSent(const char *code)
{
    InvoiceAnswer a;
    a.outcome = FatooraOutcome::notSent;
    a.errors = localError(code);
    return a;
}

const char *otpProblem(const QString &otp)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return sixDigits.match(otp.trimmed()).hasMatch() ? nullptr : "fatoora_otp_invalid";
}

const char *csrProblem(const QByteArray &csrPem, QByteArray *apiForm)
{
    try {
        *apiForm = csrForApi(csrPem);
        return nullptr;
    } catch (const DomainError &) {
        return "fatoora_csr_invalid";
    }
}

bool missing(const FatooraCredentials &c)
{
    return c.binarySecurityToken.trimmed().isEmpty() || c.secret.trimmed().isEmpty();
}

bool incomplete(const InvoiceSubmission &invoice)
{
    return invoice.invoiceHash.trimmed().isEmpty() || invoice.uuid.trimmed().isEmpty()
           || invoice.invoiceXml.trimmed().isEmpty();
}

QByteArray invoiceBody(const InvoiceSubmission &invoice)
{
    return compact(QJsonObject{
        {QStringLiteral("invoiceHash"), QString::fromLatin1(invoice.invoiceHash.trimmed())},
        {QStringLiteral("uuid"), invoice.uuid.trimmed()},
        {QStringLiteral("invoice"), QString::fromLatin1(invoice.invoiceXml.toBase64())},
    });
}

bool anyMentions(const QList<FatooraMessage> &messages, const QString &word)
{
    for (const FatooraMessage &m : messages)
        if (m.code.contains(word, Qt::CaseInsensitive) || m.category.contains(word, Qt::CaseInsensitive)
            || m.message.contains(word, Qt::CaseInsensitive))
            return true;
    return false;
}

const char *outcomeName(FatooraOutcome outcome)
{
    switch (outcome) {
    case FatooraOutcome::reported:
        return "reported";
    case FatooraOutcome::reportedWithWarnings:
        return "reported with warnings";
    case FatooraOutcome::rejected:
        return "rejected";
    case FatooraOutcome::alreadyReported:
        return "already reported";
    case FatooraOutcome::unauthorized:
        return "unauthorized";
    case FatooraOutcome::tryLater:
        return "try later";
    case FatooraOutcome::badAnswer:
        return "bad answer";
    case FatooraOutcome::notSent:
        return "not sent";
    }
    return "?";
}

const QString kNoConnection =
    QStringLiteral("تعذر الوصول إلى منصة فاتورة الآن (لا اتصال بالإنترنت، أو المنصة مشغولة أو لم ترد في الوقت). "
                   "لم يضع شيء، وستُعاد المحاولة لاحقاً.");
const QString kBadAnswer = QStringLiteral(
    "وصل من منصة فاتورة رد غير مفهوم، فلم يُعرف ما تم. لم يضع شيء؛ حاول لاحقاً، وإن تكرر فتواصل مع الدعم.");

QString fatooraCodeText(const QString &code)
{
    if (code == QLatin1String("fatoora_unsafe_address"))
        return QStringLiteral("عنوان منصة فاتورة غير آمن (يجب أن يبدأ بـ https)، فلم يُرسل شيء.");
    if (code == QLatin1String("fatoora_otp_invalid"))
        return QStringLiteral("رمز التحقق (OTP) يجب أن يكون 6 أرقام كما يظهر في بوابة فاتورة.");
    if (code == QLatin1String("fatoora_credentials_missing"))
        return QStringLiteral("لا توجد شهادة لجهاز الفوترة بعد؛ أكمل ربط الجهاز بمنصة فاتورة أولاً.");
    if (code == QLatin1String("fatoora_request_id_missing"))
        return QStringLiteral("رقم طلب شهادة الامتثال مفقود؛ أعد ربط الجهاز من البداية.");
    if (code == QLatin1String("fatoora_invoice_incomplete"))
        return QStringLiteral("الفاتورة الإلكترونية ناقصة (البصمة أو المعرّف أو المحتوى)، فلم تُرسل.");
    return fatooraKeysErrorText(code);
}

} // namespace

QString fatooraBaseUrl(FatooraEnvironment env)
{
    switch (env) {
    case FatooraEnvironment::sandbox:
        return QStringLiteral("https://gw-fatoora.zatca.gov.sa/e-invoicing/developer-portal");
    case FatooraEnvironment::simulation:
        return QStringLiteral("https://gw-fatoora.zatca.gov.sa/e-invoicing/simulation");
    case FatooraEnvironment::production:
        break;
    }
    return QStringLiteral("https://gw-fatoora.zatca.gov.sa/e-invoicing/core");
}

CsidAnswer readCsidAnswer(const HttpAnswer &http)
{
    CsidAnswer a;
    a.httpStatus = http.status;
    if (!http.status) {
        a.outcome = FatooraOutcome::tryLater;
        return a;
    }
    const std::optional<QJsonObject> body = jsonObject(http.body);
    if (body) {
        a.requestId = textOf(body->value(QLatin1String("requestID")));
        a.dispositionMessage = textOf(body->value(QLatin1String("dispositionMessage")));
        a.binarySecurityToken = body->value(QLatin1String("binarySecurityToken")).toString().toLatin1();
        a.secret = body->value(QLatin1String("secret")).toString().toLatin1();
        a.errors = errorsOf(*body);
    }
    const int status = *http.status;
    if (status == 200)
        a.outcome = body && !a.binarySecurityToken.isEmpty() && !a.secret.isEmpty() && !a.requestId.isEmpty()
                        ? FatooraOutcome::reported
                        : FatooraOutcome::badAnswer;
    else if (status == 400)
        a.outcome = FatooraOutcome::rejected;
    else if (status == 401 || status == 403)
        a.outcome = FatooraOutcome::unauthorized;
    else if (isTryLater(status))
        a.outcome = FatooraOutcome::tryLater;
    else
        a.outcome = FatooraOutcome::badAnswer;
    return a;
}

InvoiceAnswer readInvoiceAnswer(const HttpAnswer &http)
{
    InvoiceAnswer a;
    a.httpStatus = http.status;
    if (!http.status) {
        a.outcome = FatooraOutcome::tryLater;
        return a;
    }
    const std::optional<QJsonObject> body = jsonObject(http.body);
    if (body) {
        const QJsonObject results = body->value(QLatin1String("validationResults")).toObject();
        a.validationStatus = textOf(results.value(QLatin1String("status")));
        a.infos = messagesOf(results.value(QLatin1String("infoMessages")));
        a.warnings = messagesOf(results.value(QLatin1String("warningMessages")));
        a.errors = messagesOf(results.value(QLatin1String("errorMessages"))) + errorsOf(*body);
        a.reportingStatus = textOf(body->value(QLatin1String("reportingStatus")));
        a.clearanceStatus = textOf(body->value(QLatin1String("clearanceStatus")));
    }
    const int status = *http.status;
    // A success that says it did not report (or clear) means nothing known.
    const bool contradicts =
        a.reportingStatus == QLatin1String("NOT_REPORTED") || a.clearanceStatus == QLatin1String("NOT_CLEARED");
    // ZATCA answers a document it already took with 409 (reporting) or 208
    // (clearance), the error's category "Duplicate-Invoice"; the body still says
    // NOT_REPORTED, so the status and the category decide, not reportingStatus.
    bool duplicate = false;
    for (const FatooraMessage &m : a.errors)
        duplicate = duplicate || m.category.compare(QLatin1String("Duplicate-Invoice"), Qt::CaseInsensitive) == 0;
    if (status == 409 || status == 208)
        a.outcome = FatooraOutcome::alreadyReported;
    else if (status == 200)
        a.outcome = body && !contradicts ? FatooraOutcome::reported : FatooraOutcome::badAnswer;
    else if (status == 202)
        a.outcome = body && !contradicts ? FatooraOutcome::reportedWithWarnings : FatooraOutcome::badAnswer;
    else if (status == 400)
        a.outcome = duplicate ? FatooraOutcome::alreadyReported : FatooraOutcome::rejected;
    else if (status == 401 || status == 403)
        a.outcome = FatooraOutcome::unauthorized;
    else if (isTryLater(status))
        a.outcome = FatooraOutcome::tryLater;
    else
        a.outcome = FatooraOutcome::badAnswer;
    return a;
}

QString onboardingText(const CsidAnswer &answer)
{
    switch (answer.outcome) {
    case FatooraOutcome::reported:
    case FatooraOutcome::reportedWithWarnings:
        return QStringLiteral("أصدرت هيئة الزكاة والضريبة والجمارك شهادة جهاز الفوترة.");
    case FatooraOutcome::rejected:
        if (anyMentions(answer.errors, QStringLiteral("OTP")))
            return QStringLiteral("رمز التحقق (OTP) خاطئ أو انتهت صلاحيته (صالح ساعة واحدة). "
                                  "أنشئ رمزاً جديداً من بوابة فاتورة وأدخله.");
        if (anyMentions(answer.errors, QStringLiteral("ComplianceSteps")))
            return QStringLiteral("لم تكتمل فحوص الامتثال لجهاز الفوترة بعد؛ أكملها ثم اطلب الشهادة.");
        if (anyMentions(answer.errors, QStringLiteral("CSR")))
            return QStringLiteral("رفضت الهيئة طلب الشهادة: راجع بيانات المنشأة والجهاز (الرقم الضريبي، الاسم، "
                                  "الفرع، العنوان) ثم أعد المحاولة.");
        return QStringLiteral("رفضت الهيئة طلب شهادة جهاز الفوترة.");
    case FatooraOutcome::unauthorized:
        return QStringLiteral("لم تقبل الهيئة بيانات الدخول: رمز التحقق (OTP) أو شهادة الجهاز غير صالحة أو "
                              "منتهية. أنشئ رمزاً جديداً من بوابة فاتورة.");
    case FatooraOutcome::alreadyReported:
    case FatooraOutcome::badAnswer:
        return kBadAnswer;
    case FatooraOutcome::tryLater:
        return kNoConnection;
    case FatooraOutcome::notSent:
        break;
    }
    return fatooraCodeText(answer.errors.value(0).code);
}

QString complianceCheckText(const InvoiceAnswer &answer)
{
    switch (answer.outcome) {
    case FatooraOutcome::reported:
        return QStringLiteral("اجتازت الفاتورة فحص الامتثال.");
    case FatooraOutcome::reportedWithWarnings:
        return QStringLiteral("اجتازت الفاتورة فحص الامتثال مع ملاحظات.");
    case FatooraOutcome::rejected:
        return QStringLiteral("لم تجتز الفاتورة فحص الامتثال؛ الأخطاء مذكورة في التفاصيل.");
    case FatooraOutcome::alreadyReported:
        return QStringLiteral("سبق فحص هذه الفاتورة.");
    case FatooraOutcome::unauthorized:
        return QStringLiteral("لم تقبل الهيئة شهادة الامتثال: قد تكون انتهت. أعد ربط الجهاز برمز تحقق جديد.");
    case FatooraOutcome::tryLater:
        return kNoConnection;
    case FatooraOutcome::badAnswer:
        return kBadAnswer;
    case FatooraOutcome::notSent:
        break;
    }
    return fatooraCodeText(answer.errors.value(0).code);
}

QString reportingText(const InvoiceAnswer &answer)
{
    switch (answer.outcome) {
    case FatooraOutcome::reported:
        return QStringLiteral("أُبلغت الهيئة بالفاتورة.");
    case FatooraOutcome::reportedWithWarnings:
        return QStringLiteral("أُبلغت الهيئة بالفاتورة، مع ملاحظات منها.");
    case FatooraOutcome::rejected:
        return QStringLiteral("رفضت الهيئة الفاتورة. بقيت محفوظة كما هي، والأخطاء مذكورة في التفاصيل.");
    case FatooraOutcome::alreadyReported:
        return QStringLiteral("سبق إبلاغ الهيئة بهذه الفاتورة.");
    case FatooraOutcome::unauthorized:
        return QStringLiteral("لم تقبل الهيئة شهادة جهاز الفوترة: قد تكون انتهت أو أُلغيت. جدّد الشهادة "
                              "برمز تحقق جديد؛ الفواتير محفوظة وستُرسل بعد التجديد.");
    case FatooraOutcome::tryLater:
        return kNoConnection;
    case FatooraOutcome::badAnswer:
        return kBadAnswer;
    case FatooraOutcome::notSent:
        break;
    }
    return fatooraCodeText(answer.errors.value(0).code);
}

FatooraClient::FatooraClient(const QString &baseUrl, QObject *parent)
    : QObject(parent), base_(baseUrl.trimmed()), nam_(new QNetworkAccessManager(this))
{
    while (base_.endsWith(QLatin1Char('/')))
        base_.chop(1);
}

bool FatooraClient::usable() const
{
    return isSafeRelayAddress(base_);
}

template <typename Answer>
QFuture<Answer> FatooraClient::send(const QByteArray &method, const QString &path, const HeaderList &headers,
                                    const QByteArray &body, Answer (*read)(const HttpAnswer &))
{
    auto promise = std::make_shared<QPromise<Answer>>();
    promise->start();
    const QNetworkRequest request = serviceRequest(QUrl(base_ + path), headers);
    QNetworkReply *reply =
        method == "POST" ? nam_->post(request, body) : nam_->sendCustomRequest(request, method, body);
    watchTimeLimits(reply, limits_);
    connect(reply, &QNetworkReply::finished, this, [reply, promise, read, method, path] {
        reply->deleteLater();
        const HttpAnswer http = readAnswer(reply);
        const Answer answer = read(http);
        // The path, the status and the outcome only: never a header or a body.
        const QString status = http.status ? QString::number(*http.status) : QStringLiteral("none");
        if (answer.outcome == FatooraOutcome::tryLater || answer.outcome == FatooraOutcome::badAnswer)
            qCWarning(lcFatoora).noquote()
                << "fatoora request failed:" << method << path << "status" << status << outcomeName(answer.outcome);
        else
            qCInfo(lcFatoora).noquote() << "fatoora answer:" << method << path << "status" << status
                                        << outcomeName(answer.outcome);
        promise->addResult(answer);
        promise->finish();
    });
    return promise->future();
}

QFuture<CsidAnswer> FatooraClient::requestComplianceCsid(const QByteArray &csrPem, const QString &otp)
{
    QByteArray csr;
    if (!usable())
        return QtFuture::makeReadyFuture(csidNotSent("fatoora_unsafe_address"));
    if (const char *problem = otpProblem(otp))
        return QtFuture::makeReadyFuture(csidNotSent(problem));
    if (const char *problem = csrProblem(csrPem, &csr))
        return QtFuture::makeReadyFuture(csidNotSent(problem));
    HeaderList headers = commonHeaders();
    headers.append({QByteArrayLiteral("OTP"), otp.trimmed().toLatin1()});
    return send<CsidAnswer>("POST", QStringLiteral("/compliance"), headers,
                            compact(QJsonObject{{QStringLiteral("csr"), QString::fromLatin1(csr)}}), readCsidAnswer);
}

QFuture<InvoiceAnswer> FatooraClient::checkCompliance(const FatooraCredentials &compliance,
                                                      const InvoiceSubmission &invoice)
{
    if (!usable())
        return QtFuture::makeReadyFuture(invoiceNotSent("fatoora_unsafe_address"));
    if (missing(compliance))
        return QtFuture::makeReadyFuture(invoiceNotSent("fatoora_credentials_missing"));
    if (incomplete(invoice))
        return QtFuture::makeReadyFuture(invoiceNotSent("fatoora_invoice_incomplete"));
    HeaderList headers = commonHeaders();
    headers.append(basicAuth(compliance));
    return send<InvoiceAnswer>("POST", QStringLiteral("/compliance/invoices"), headers, invoiceBody(invoice),
                               readInvoiceAnswer);
}

QFuture<CsidAnswer> FatooraClient::requestProductionCsid(const FatooraCredentials &compliance,
                                                         const QString &complianceRequestId)
{
    if (!usable())
        return QtFuture::makeReadyFuture(csidNotSent("fatoora_unsafe_address"));
    if (missing(compliance))
        return QtFuture::makeReadyFuture(csidNotSent("fatoora_credentials_missing"));
    if (complianceRequestId.trimmed().isEmpty())
        return QtFuture::makeReadyFuture(csidNotSent("fatoora_request_id_missing"));
    HeaderList headers = commonHeaders();
    headers.append(basicAuth(compliance));
    return send<CsidAnswer>(
        "POST", QStringLiteral("/production/csids"), headers,
        compact(QJsonObject{{QStringLiteral("compliance_request_id"), complianceRequestId.trimmed()}}), readCsidAnswer);
}

QFuture<CsidAnswer> FatooraClient::renewProductionCsid(const FatooraCredentials &production, const QByteArray &csrPem,
                                                       const QString &otp)
{
    QByteArray csr;
    if (!usable())
        return QtFuture::makeReadyFuture(csidNotSent("fatoora_unsafe_address"));
    if (missing(production))
        return QtFuture::makeReadyFuture(csidNotSent("fatoora_credentials_missing"));
    if (const char *problem = otpProblem(otp))
        return QtFuture::makeReadyFuture(csidNotSent(problem));
    if (const char *problem = csrProblem(csrPem, &csr))
        return QtFuture::makeReadyFuture(csidNotSent(problem));
    HeaderList headers = commonHeaders();
    headers.append({QByteArrayLiteral("OTP"), otp.trimmed().toLatin1()});
    headers.append(basicAuth(production));
    return send<CsidAnswer>("PATCH", QStringLiteral("/production/csids"), headers,
                            compact(QJsonObject{{QStringLiteral("csr"), QString::fromLatin1(csr)}}), readCsidAnswer);
}

QFuture<InvoiceAnswer> FatooraClient::reportInvoice(const FatooraCredentials &production,
                                                    const InvoiceSubmission &invoice)
{
    if (!usable())
        return QtFuture::makeReadyFuture(invoiceNotSent("fatoora_unsafe_address"));
    if (missing(production))
        return QtFuture::makeReadyFuture(invoiceNotSent("fatoora_credentials_missing"));
    if (incomplete(invoice))
        return QtFuture::makeReadyFuture(invoiceNotSent("fatoora_invoice_incomplete"));
    HeaderList headers = commonHeaders();
    headers.append({QByteArrayLiteral("Clearance-Status"), QByteArrayLiteral("0")});
    headers.append(basicAuth(production));
    return send<InvoiceAnswer>("POST", QStringLiteral("/invoices/reporting/single"), headers, invoiceBody(invoice),
                               readInvoiceAnswer);
}
