#include "einvoice/stamp.h"

#include "einvoice/xml_text.h"
#include "tax/zatca_qr.h"
#include "vocabulary/domain_error.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

const QString kSha256 = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
const QString kXPath = QStringLiteral("http://www.w3.org/TR/1999/REC-xpath-19991116");
const QString kC14n11 = QStringLiteral("http://www.w3.org/2006/12/xml-c14n11");

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// ZATCA's digests of the certificate and of the signed properties are written as
// base64 of the hexadecimal digest, not of its bytes.
QByteArray hexDigestBase64(const QByteArray &data)
{
    return sha256(data).toHex().toBase64();
}

struct PkeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

void digestReference(XmlText &x, const QByteArray &value)
{
    x.open("ds:DigestMethod", {{"Algorithm", kSha256}}).close();
    x.leaf("ds:DigestValue", QString::fromLatin1(value));
}

// The signed properties exactly as they stand in the document.
QByteArray signedProperties(const SigningUnit &unit, const QDateTime &signingTime)
{
    XmlText x;
    x.open("xades:SignedProperties", {{"Id", QStringLiteral("xadesSignedProperties")}});
    x.open("xades:SignedSignatureProperties");
    x.leaf("xades:SigningTime", signingTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    x.open("xades:SigningCertificate").open("xades:Cert");
    x.open("xades:CertDigest");
    digestReference(x, certificateDigest(unit.certificate));
    x.close();
    x.open("xades:IssuerSerial")
        .leaf("ds:X509IssuerName", unit.issuerName)
        .leaf("ds:X509SerialNumber", unit.serialNumber)
        .close();
    x.close().close(); // Cert, SigningCertificate
    x.close().close(); // SignedSignatureProperties, SignedProperties
    return x.bytes();
}

void transform(XmlText &x, const QString &xpath)
{
    x.open("ds:Transform", {{"Algorithm", kXPath}}).leaf("ds:XPath", xpath).close();
}

QByteArray extensions(const SigningUnit &unit, const QByteArray &hash, const QByteArray &signature,
                      const QByteArray &properties)
{
    XmlText x;
    x.open("ext:UBLExtensions").open("ext:UBLExtension");
    x.leaf("ext:ExtensionURI", QStringLiteral("urn:oasis:names:specification:ubl:dsig:enveloped:xades"));
    x.open("ext:ExtensionContent");
    x.open("sig:UBLDocumentSignatures",
           {{"xmlns:sac", QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2")},
            {"xmlns:sbc", QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2")},
            {"xmlns:sig", QStringLiteral("urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2")}});
    x.open("sac:SignatureInformation");
    x.leaf("cbc:ID", QStringLiteral("urn:oasis:names:specification:ubl:signature:1"));
    x.leaf("sbc:ReferencedSignatureID", QStringLiteral("urn:oasis:names:specification:ubl:signature:Invoice"));
    x.open("ds:Signature", {{"xmlns:ds", QStringLiteral("http://www.w3.org/2000/09/xmldsig#")},
                            {"Id", QStringLiteral("signature")}});
    x.open("ds:SignedInfo");
    x.open("ds:CanonicalizationMethod", {{"Algorithm", kC14n11}}).close();
    x.open("ds:SignatureMethod", {{"Algorithm", QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256")}})
        .close();
    x.open("ds:Reference", {{"Id", QStringLiteral("invoiceSignedData")}, {"URI", QString()}});
    x.open("ds:Transforms");
    transform(x, QStringLiteral("not(//ancestor-or-self::ext:UBLExtensions)"));
    transform(x, QStringLiteral("not(//ancestor-or-self::cac:Signature)"));
    transform(x, QStringLiteral("not(//ancestor-or-self::cac:AdditionalDocumentReference[cbc:ID='QR'])"));
    x.open("ds:Transform", {{"Algorithm", kC14n11}}).close();
    x.close(); // Transforms
    digestReference(x, hash);
    x.close(); // Reference
    x.open("ds:Reference", {{"Type", QStringLiteral("http://www.w3.org/2000/09/xmldsig#SignatureProperties")},
                            {"URI", QStringLiteral("#xadesSignedProperties")}});
    digestReference(x, signedPropertiesDigest(properties));
    x.close();
    x.close(); // SignedInfo
    x.leaf("ds:SignatureValue", QString::fromLatin1(signature));
    x.open("ds:KeyInfo").open("ds:X509Data").leaf("ds:X509Certificate", QString::fromLatin1(unit.certificate)).close().close();
    x.open("ds:Object");
    x.open("xades:QualifyingProperties", {{"xmlns:xades", QStringLiteral("http://uri.etsi.org/01903/v1.3.2#")},
                                          {"Target", QStringLiteral("signature")}});
    x.raw(properties);
    x.close().close(); // QualifyingProperties, Object
    x.close();         // Signature
    x.close().close(); // SignatureInformation, UBLDocumentSignatures
    x.close().close().close(); // ExtensionContent, UBLExtension, UBLExtensions
    return x.bytes();
}

} // namespace

struct DocumentStamper::Key {
    Pkey pkey;
};

QByteArray firstPreviousHash()
{
    return sha256(QByteArrayLiteral("0")).toHex().toBase64();
}

QByteArray certificateDigest(const QByteArray &certificateBase64)
{
    return hexDigestBase64(certificateBase64);
}

QByteArray signedPropertiesDigest(const QByteArray &written)
{
    static const QRegularExpression dsStart(QStringLiteral("<ds:([A-Za-z0-9]+)"));
    static const QRegularExpression emptyElement(QStringLiteral("<([a-z]+:[A-Za-z0-9]+)([^<>]*)></\\1>"));
    QString text = QString::fromUtf8(written);
    text.replace(emptyElement, QStringLiteral("<\\1\\2/>"));
    text.replace(dsStart, QStringLiteral("<ds:\\1 xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\""));
    text.replace(QStringLiteral("<xades:SignedProperties "),
                 QStringLiteral("<xades:SignedProperties xmlns:xades=\"http://uri.etsi.org/01903/v1.3.2#\" "));
    return hexDigestBase64(text.toUtf8());
}

QByteArray invoiceHash(const QByteArray &canonical)
{
    return sha256(canonical).toBase64();
}

QString qrTime(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

DocumentStamper::DocumentStamper(const SigningUnit &unit) : unit_(unit), key_(std::make_unique<Key>())
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(unit.privateKeyPem.constData(),
                                                                  int(unit.privateKeyPem.size())),
                                                  &BIO_free);
    if (bio)
        key_->pkey.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key_->pkey || EVP_PKEY_get_base_id(key_->pkey.get()) != EVP_PKEY_EC)
        throw DomainError("einvoice_key_unusable");
}

DocumentStamper::~DocumentStamper() = default;

StampedDocument DocumentStamper::stamp(const TaxDocument &doc, const QDateTime &signingTime) const
{
    const UblParts parts = ublParts(doc);
    StampedDocument out;
    const QByteArray digest = sha256(parts.withoutStamp());
    out.hash = digest.toBase64();

    MdCtx ctx(EVP_MD_CTX_new());
    size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key_->pkey.get()) != 1
        || EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(digest.constData()),
                          size_t(digest.size()))
            != 1)
        throw DomainError("einvoice_sign_failed");
    QByteArray der(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(der.data()), &length,
                       reinterpret_cast<const unsigned char *>(digest.constData()), size_t(digest.size()))
        != 1)
        throw DomainError("einvoice_sign_failed");
    der.truncate(qsizetype(length));
    out.signature = der.toBase64();

    out.qr = zatcaQrStamped(qrTime(doc.issuedAt), doc.seller.name, doc.total, doc.vat, doc.seller.vatNumber,
                            QrStamp{out.hash, out.signature, unit_.publicKeyDer, unit_.certificateSignature});
    const QByteArray properties = signedProperties(unit_, signingTime);
    out.xml = parts.stamped(extensions(unit_, out.hash, out.signature, properties), out.qr);
    return out;
}

bool verifySignature(const QByteArray &publicKeyDer, const QByteArray &message, const QByteArray &signatureDer)
{
    const auto *p = reinterpret_cast<const unsigned char *>(publicKeyDer.constData());
    Pkey key(d2i_PUBKEY(nullptr, &p, long(publicKeyDer.size())));
    MdCtx ctx(EVP_MD_CTX_new());
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signatureDer.constData()),
                            size_t(signatureDer.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size()))
        == 1;
}
