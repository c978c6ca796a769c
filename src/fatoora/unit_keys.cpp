#include "fatoora/unit_keys.h"

#include "vocabulary/domain_error.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

namespace {

template <typename T, void (*Free)(T *)>
struct Freer {
    void operator()(T *p) const { Free(p); }
};
template <typename T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

void freeBio(BIO *b)
{
    BIO_free(b);
}
using BioPtr = Owned<BIO, freeBio>;
using KeyPtr = Owned<EVP_PKEY, EVP_PKEY_free>;
using ReqPtr = Owned<X509_REQ, X509_REQ_free>;
using NamePtr = Owned<X509_NAME, X509_NAME_free>;
using CertPtr = Owned<X509, X509_free>;
using ExtPtr = Owned<X509_EXTENSION, X509_EXTENSION_free>;
using ObjPtr = Owned<ASN1_OBJECT, ASN1_OBJECT_free>;
using StringPtr = Owned<ASN1_STRING, ASN1_STRING_free>;
using GenNamesPtr = Owned<GENERAL_NAMES, GENERAL_NAMES_free>;
using BnPtr = Owned<BIGNUM, BN_free>;

constexpr int kShortTextMax = 64; // CN, O, OU: X.520's upper bound, which OpenSSL enforces
constexpr int kLongTextMax = 128; // the address and the business category

// A memory BIO reading `data` (kept alive by the caller).
BioPtr readBio(const QByteArray &data)
{
    return BioPtr(BIO_new_mem_buf(data.constData(), int(data.size())));
}

QByteArray bioBytes(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? QByteArray(data, size) : QByteArray();
}

// A password callback that gives none, so an encrypted PEM fails instead of
// asking on the terminal.
int noPassword(char *, int, int, void *)
{
    return 0;
}

[[noreturn]] void fail(const char *code)
{
    throw DomainError(QString::fromLatin1(code));
}

KeyPtr readUnitKey(const QByteArray &privateKeyPem)
{
    BioPtr bio = readBio(privateKeyPem);
    KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr) : nullptr);
    if (!key)
        fail("fatoora_key_unreadable");
    char group[64] = {};
    size_t length = 0;
    if (!EVP_PKEY_is_a(key.get(), "EC")
        || !EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length)
        || QByteArray(group, qsizetype(length)) != "secp256k1")
        fail("fatoora_key_wrong_curve");
    return key;
}

QByteArray pemText(BIO *bio)
{
    return bioBytes(bio);
}

void addText(X509_NAME *name, int nid, const QString &text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (!X509_NAME_add_entry_by_NID(name, nid, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(utf8.constData()),
                                    int(utf8.size()), -1, 0))
        fail("fatoora_csr_failed");
}

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

bool tooLong(const QString &text, int max)
{
    // Characters as X.520 counts them (code points), not UTF-16 units.
    return text.trimmed().toUcs4().size() > max;
}

X509_EXTENSION *templateExtension(FatooraEnvironment env)
{
    const QByteArray templateName = certificateTemplateName(env).toLatin1();
    ObjPtr oid(OBJ_txt2obj("1.3.6.1.4.1.311.20.2", 1));
    StringPtr printable(ASN1_STRING_type_new(V_ASN1_PRINTABLESTRING));
    if (!oid || !printable || !ASN1_STRING_set(printable.get(), templateName.constData(), int(templateName.size())))
        fail("fatoora_csr_failed");
    unsigned char *der = nullptr;
    const int derLength = i2d_ASN1_PRINTABLESTRING(printable.get(), &der);
    if (derLength <= 0)
        fail("fatoora_csr_failed");
    StringPtr value(ASN1_OCTET_STRING_new());
    const bool set = value && ASN1_OCTET_STRING_set(value.get(), der, derLength);
    OPENSSL_free(der);
    X509_EXTENSION *extension = set ? X509_EXTENSION_create_by_OBJ(nullptr, oid.get(), 0, value.get()) : nullptr;
    if (!extension)
        fail("fatoora_csr_failed");
    return extension;
}

X509_EXTENSION *altNameExtension(const UnitIdentity &id)
{
    X509_NAME *dirName = X509_NAME_new();
    GENERAL_NAME *general = GENERAL_NAME_new();
    GenNamesPtr names(GENERAL_NAMES_new());
    if (!dirName || !general || !names) {
        X509_NAME_free(dirName);
        GENERAL_NAME_free(general);
        fail("fatoora_csr_failed");
    }
    GENERAL_NAME_set0_value(general, GEN_DIRNAME, dirName); // general owns dirName now
    if (!sk_GENERAL_NAME_push(names.get(), general)) {
        GENERAL_NAME_free(general);
        fail("fatoora_csr_failed");
    }
    addText(dirName, NID_surname, id.serialNumber);
    addText(dirName, NID_userId, id.organizationIdentifier);
    addText(dirName, NID_title, id.invoiceType);
    addText(dirName, NID_registeredAddress, id.location);
    addText(dirName, NID_businessCategory, id.industry);
    X509_EXTENSION *extension = X509V3_EXT_i2d(NID_subject_alt_name, 0, names.get());
    if (!extension)
        fail("fatoora_csr_failed");
    return extension;
}

QDateTime utcTime(const ASN1_TIME *time)
{
    struct tm parts = {};
    if (!time || !ASN1_TIME_to_tm(time, &parts))
        return QDateTime();
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC);
}

QString issuerText(X509 *cert)
{
    BioPtr out(BIO_new(BIO_s_mem()));
    // RFC 2253 (last RDN first), but ", " between the parts and UTF-8 kept as it is.
    const unsigned long flags = (XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC;
    if (!out || X509_NAME_print_ex(out.get(), X509_get_issuer_name(cert), 0, flags) < 0)
        return QString();
    return QString::fromUtf8(bioBytes(out.get()));
}

QString serialText(X509 *cert)
{
    BnPtr number(ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr));
    char *digits = number ? BN_bn2dec(number.get()) : nullptr;
    if (!digits)
        return QString();
    const QString text = QString::fromLatin1(digits);
    OPENSSL_free(digits);
    return text;
}

template <typename T, int (*Encode)(const T *, unsigned char **)>
QByteArray derOf(const T *value)
{
    unsigned char *der = nullptr;
    const int length = Encode(value, &der);
    if (length <= 0)
        return QByteArray();
    QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return bytes;
}

std::optional<UnitCertificate> describe(CertPtr cert)
{
    UnitCertificate out;
    out.der = derOf<X509, i2d_X509>(cert.get());
    out.base64Text = out.der.toBase64();
    out.issuerName = issuerText(cert.get());
    out.serialDecimal = serialText(cert.get());
    out.publicKeyDer = derOf<X509_PUBKEY, i2d_X509_PUBKEY>(X509_get_X509_PUBKEY(cert.get()));
    const ASN1_BIT_STRING *signature = nullptr;
    const X509_ALGOR *algorithm = nullptr;
    X509_get0_signature(&signature, &algorithm, cert.get());
    if (signature)
        out.signatureDer =
            QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(signature)), ASN1_STRING_length(signature));
    out.notBefore = utcTime(X509_get0_notBefore(cert.get()));
    out.notAfter = utcTime(X509_get0_notAfter(cert.get()));
    if (out.der.isEmpty() || out.publicKeyDer.isEmpty() || out.serialDecimal.isEmpty() || !out.notBefore.isValid()
        || !out.notAfter.isValid())
        return std::nullopt;
    return out;
}

// Base64 with any spaces and line breaks in it, strictly: nothing on a stray character.
std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            compact += c;
    if (compact.isEmpty())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

QByteArray makeUnitPrivateKey()
{
    KeyPtr key(EVP_EC_gen("secp256k1"));
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!key || !out
        || !PEM_write_bio_PrivateKey_traditional(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        fail("fatoora_key_failed");
    return pemText(out.get());
}

QByteArray publicKeyDer(const QByteArray &privateKeyPem)
{
    KeyPtr key = readUnitKey(privateKeyPem);
    const QByteArray der = derOf<EVP_PKEY, i2d_PUBKEY>(key.get());
    if (der.isEmpty())
        fail("fatoora_key_unreadable");
    return der;
}

QString certificateTemplateName(FatooraEnvironment env)
{
    switch (env) {
    case FatooraEnvironment::sandbox:
        return QStringLiteral("TSTZATCA-Code-Signing");
    case FatooraEnvironment::simulation:
        return QStringLiteral("PREZATCA-Code-Signing");
    case FatooraEnvironment::production:
        break;
    }
    return QStringLiteral("ZATCA-Code-Signing");
}

void checkUnitIdentity(const UnitIdentity &id)
{
    static const QRegularExpression serial(QStringLiteral("^1-[^|]+\\|2-[^|]+\\|3-[^|]+$"));
    static const QRegularExpression vat(QStringLiteral("^3[0-9]{13}3$"));
    static const QRegularExpression country(QStringLiteral("^[A-Z]{2}$"));
    static const QRegularExpression invoiceType(QStringLiteral("^(10|01|11)[01]{2}$"));
    if (blank(id.commonName))
        fail("fatoora_common_name_missing");
    const QString serialNumber = id.serialNumber.trimmed();
    if (!serial.match(serialNumber).hasMatch() || tooLong(serialNumber, kLongTextMax))
        fail("fatoora_serial_invalid");
    for (const QString &part : serialNumber.split(QLatin1Char('|')))
        if (part.mid(2).trimmed().isEmpty()) // "1- |2-..." names nothing
            fail("fatoora_serial_invalid");
    if (!vat.match(id.organizationIdentifier.trimmed()).hasMatch())
        fail("fatoora_vat_number_invalid");
    if (blank(id.organizationUnitName))
        fail("fatoora_branch_missing");
    if (blank(id.organizationName))
        fail("fatoora_organization_missing");
    if (!country.match(id.countryName.trimmed()).hasMatch())
        fail("fatoora_country_invalid");
    if (!invoiceType.match(id.invoiceType.trimmed()).hasMatch())
        fail("fatoora_invoice_type_invalid");
    if (blank(id.location))
        fail("fatoora_location_missing");
    if (blank(id.industry))
        fail("fatoora_industry_missing");
    if (tooLong(id.commonName, kShortTextMax) || tooLong(id.organizationUnitName, kShortTextMax)
        || tooLong(id.organizationName, kShortTextMax) || tooLong(id.location, kLongTextMax)
        || tooLong(id.industry, kLongTextMax))
        fail("fatoora_text_too_long");
}

QByteArray makeCsr(const QByteArray &privateKeyPem, const UnitIdentity &id, FatooraEnvironment env)
{
    checkUnitIdentity(id);
    KeyPtr key = readUnitKey(privateKeyPem);

    ReqPtr request(X509_REQ_new());
    if (!request || !X509_REQ_set_version(request.get(), 0))
        fail("fatoora_csr_failed");
    X509_NAME *subject = X509_REQ_get_subject_name(request.get());
    addText(subject, NID_countryName, id.countryName);
    addText(subject, NID_organizationalUnitName, id.organizationUnitName);
    addText(subject, NID_organizationName, id.organizationName);
    addText(subject, NID_commonName, id.commonName);

    STACK_OF(X509_EXTENSION) *extensions = sk_X509_EXTENSION_new_null();
    if (!extensions)
        fail("fatoora_csr_failed");
    bool added = false;
    try {
        ExtPtr templateName(templateExtension(env));
        ExtPtr altName(altNameExtension(id));
        added = sk_X509_EXTENSION_push(extensions, templateName.get()) > 0;
        if (added)
            templateName.release();
        added = added && sk_X509_EXTENSION_push(extensions, altName.get()) > 0;
        if (added)
            altName.release();
        added = added && X509_REQ_add_extensions(request.get(), extensions);
    } catch (...) {
        sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
        throw;
    }
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    if (!added)
        fail("fatoora_csr_failed");

    BioPtr out(BIO_new(BIO_s_mem()));
    if (!X509_REQ_set_pubkey(request.get(), key.get()) || X509_REQ_sign(request.get(), key.get(), EVP_sha256()) <= 0
        || !out || !PEM_write_bio_X509_REQ(out.get(), request.get()))
        fail("fatoora_csr_failed");
    return pemText(out.get());
}

QByteArray csrForApi(const QByteArray &csrPem)
{
    BioPtr bio = readBio(csrPem);
    ReqPtr request(bio ? PEM_read_bio_X509_REQ(bio.get(), nullptr, noPassword, nullptr) : nullptr);
    if (!request)
        fail("fatoora_csr_invalid");
    return csrPem.toBase64();
}

std::optional<UnitCertificate> readCertificate(const QByteArray &base64OrPem)
{
    const QByteArray text = base64OrPem.trimmed();
    if (text.startsWith("-----BEGIN")) {
        BioPtr bio = readBio(text);
        CertPtr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, noPassword, nullptr) : nullptr);
        if (!cert)
            return std::nullopt;
        return describe(std::move(cert));
    }
    const std::optional<QByteArray> der = strictBase64(text);
    if (!der)
        return std::nullopt;
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der->constData());
    CertPtr cert(d2i_X509(nullptr, &cursor, long(der->size())));
    if (!cert || cursor != reinterpret_cast<const unsigned char *>(der->constData()) + der->size())
        return std::nullopt;
    return describe(std::move(cert));
}

std::optional<UnitCertificate> certificateFromToken(const QByteArray &token)
{
    const std::optional<QByteArray> certificateText = strictBase64(token.trimmed());
    if (!certificateText)
        return std::nullopt;
    return readCertificate(*certificateText);
}

QString fatooraKeysErrorText(const QString &code)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("fatoora_key_unreadable"), QStringLiteral("مفتاح جهاز الفوترة غير مقروء أو تالف.")},
        {QStringLiteral("fatoora_key_wrong_curve"),
         QStringLiteral("مفتاح جهاز الفوترة ليس من النوع الذي تطلبه الهيئة (secp256k1).")},
        {QStringLiteral("fatoora_key_failed"), QStringLiteral("تعذر إنشاء مفتاح جهاز الفوترة.")},
        {QStringLiteral("fatoora_csr_failed"), QStringLiteral("تعذر إنشاء طلب شهادة جهاز الفوترة.")},
        {QStringLiteral("fatoora_csr_invalid"), QStringLiteral("طلب شهادة جهاز الفوترة غير صالح.")},
        {QStringLiteral("fatoora_common_name_missing"), QStringLiteral("اكتب اسم جهاز الفوترة.")},
        {QStringLiteral("fatoora_serial_invalid"),
         QStringLiteral("الرقم التسلسلي لجهاز الفوترة غير صحيح: يجب أن يكون بالشكل 1-الحل|2-الإصدار|3-رقم الجهاز.")},
        {QStringLiteral("fatoora_vat_number_invalid"),
         QStringLiteral("الرقم الضريبي غير صحيح: 15 رقماً تبدأ بـ 3 وتنتهي بـ 3.")},
        {QStringLiteral("fatoora_branch_missing"), QStringLiteral("اكتب اسم الفرع.")},
        {QStringLiteral("fatoora_organization_missing"), QStringLiteral("اكتب الاسم النظامي للمنشأة.")},
        {QStringLiteral("fatoora_country_invalid"), QStringLiteral("رمز الدولة غير صحيح (حرفان، مثل SA).")},
        {QStringLiteral("fatoora_invoice_type_invalid"),
         QStringLiteral("نوع الفواتير غير صحيح: أربعة أرقام من 0 و1، مثل 0100 للفواتير المبسطة.")},
        {QStringLiteral("fatoora_location_missing"), QStringLiteral("اكتب العنوان المسجل للمنشأة.")},
        {QStringLiteral("fatoora_industry_missing"), QStringLiteral("اكتب نشاط المنشأة.")},
        {QStringLiteral("fatoora_text_too_long"),
         QStringLiteral("أحد الحقول أطول من المسموح: الاسم والفرع والمنشأة حتى 64 حرفاً، والعنوان والنشاط حتى 128.")},
    };
    return texts.value(code, QStringLiteral("تعذر إعداد شهادة جهاز الفوترة."));
}
