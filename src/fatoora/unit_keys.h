#pragma once
// The e-invoice generation unit's keys and certificates for ZATCA's Fatoora
// platform (phase 2): the unit's secp256k1 private key, the certificate signing
// request (CSR) that onboarding sends with the owner's OTP, and the reading of the
// certificate the platform returns (the CSID's binarySecurityToken).
//
// Everything here throws DomainError (vocabulary/domain_error.h) with a
// "fatoora_..." code on bad input; fatooraKeysErrorText gives the Arabic text.
// Nothing here logs: a private key never leaves the caller's hands.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// A new secp256k1 private key as PEM in the SEC1 form ("-----BEGIN EC PRIVATE
// KEY-----", named curve), the form `openssl ecparam -genkey` writes and
// `openssl ec` reads.
QByteArray makeUnitPrivateKey();

// The public half of a PEM private key (SEC1 or PKCS#8, unencrypted) as DER
// SubjectPublicKeyInfo. Throws fatoora_key_unreadable for anything else, and
// fatoora_key_wrong_curve for an EC key on another curve than secp256k1 (or a
// key that is not EC).
QByteArray publicKeyDer(const QByteArray &privateKeyPem);

// Who the unit is, as the CSR says it. Texts may be Arabic (UTF-8 in the CSR).
struct UnitIdentity {
    QString commonName;             // the unit's name
    QString serialNumber;           // "1-<solution>|2-<version>|3-<unit uuid>"
    QString organizationIdentifier; // the 15-digit VAT number, 3...3
    QString organizationUnitName;   // the branch
    QString organizationName;       // the legal name
    QString countryName = QStringLiteral("SA");
    QString invoiceType; // 4 digits of 0/1: standard, simplified, 2 reserved; "0100" simplified only
    QString location;    // the registered address
    QString industry;    // the business category
};

enum class FatooraEnvironment { sandbox, simulation, production };

// The certificate template name the CSR asks for in each environment:
// "TSTZATCA-Code-Signing", "PREZATCA-Code-Signing", "ZATCA-Code-Signing".
QString certificateTemplateName(FatooraEnvironment env);

// Throws DomainError with the first broken rule, checked in this order:
// fatoora_common_name_missing, fatoora_serial_invalid (three "|"-separated
// parts "1-…", "2-…", "3-…", none empty), fatoora_vat_number_invalid (15 digits,
// first and last 3), fatoora_branch_missing, fatoora_organization_missing,
// fatoora_country_invalid (two capital letters), fatoora_invoice_type_invalid
// (4 digits of 0 or 1, standard or simplified or both), fatoora_location_missing,
// fatoora_industry_missing. A text of only spaces counts as missing.
void checkUnitIdentity(const UnitIdentity &id);

// The CSR as PEM ("-----BEGIN CERTIFICATE REQUEST-----"), signed with the key
// (ECDSA with SHA-256). Subject C, OU, O, CN (in that order); extensions: the
// certificate template name (1.3.6.1.4.1.311.20.2, a PrintableString) and
// subjectAltName holding one directoryName with SN = serialNumber, UID = VAT
// number, title = invoiceType, registeredAddress = location, businessCategory =
// industry. Texts are UTF-8 strings, the country a PrintableString. Checks the
// identity first (checkUnitIdentity) and the key (as publicKeyDer does).
QByteArray makeCsr(const QByteArray &privateKeyPem, const UnitIdentity &id, FatooraEnvironment env);

// The compliance API's JSON "csr" field: base64 of the PEM text as written (header,
// footer and line breaks included), on one line. Throws fatoora_csr_invalid when
// the text is not a PEM certificate request.
QByteArray csrForApi(const QByteArray &csrPem);

// A certificate the platform issued, read.
struct UnitCertificate {
    QByteArray der;
    QByteArray base64Text;   // base64 of der on one line (the XML signature's X509Certificate)
    QString issuerName;      // "CN=..., DC=..., DC=...": last RDN first, ", " between them
    QString serialDecimal;   // the serial number in decimal digits
    QByteArray publicKeyDer; // SubjectPublicKeyInfo
    QByteArray signatureDer; // the certificate's signatureValue bytes (an ECDSA-Sig-Value for ECDSA)
    QDateTime notBefore;     // UTC
    QDateTime notAfter;      // UTC
};

// A certificate from PEM text or from base64 of its DER (line breaks and spaces
// allowed); nothing for anything else (bad base64, not a certificate, trailing
// bytes after the DER).
std::optional<UnitCertificate> readCertificate(const QByteArray &base64OrPem);

// The platform's binarySecurityToken is base64 of the certificate's base64 text:
// decodes it once and reads the certificate. Nothing when either step fails.
std::optional<UnitCertificate> certificateFromToken(const QByteArray &token);

// The Arabic text of a "fatoora_..." code of this header (the owner's words);
// a general text for an unknown code.
QString fatooraKeysErrorText(const QString &code);
