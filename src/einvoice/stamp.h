#pragma once
// The cryptographic stamp of a tax document: its invoice hash, the unit's ECDSA
// (secp256k1) signature, the XAdES signed properties naming the unit's
// certificate, and the QR that carries them. Everything here is local: a document
// is stamped inside the transaction that creates it, with no network.

#include "einvoice/tax_document.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

// What the unit signs with, as kept after onboarding: the private key and the
// certificate with the parts of it the stamp names, read once when it was issued.
struct SigningUnit {
    QByteArray privateKeyPem;
    QByteArray certificate;          // base64 DER, as ZATCA issued it
    QString issuerName;              // "CN=..., DC=..."
    QString serialNumber;            // decimal
    QByteArray publicKeyDer;         // SubjectPublicKeyInfo
    QByteArray certificateSignature; // the certificate's own signature, DER
};

struct StampedDocument {
    QByteArray xml;       // the whole signed document
    QByteArray hash;      // base64 of its SHA-256 invoice hash
    QByteArray signature; // base64 of the DER ECDSA signature
    QString qr;           // the QR text printed on it
};

// The hash that starts a unit's chain: base64 of the hex SHA-256 of "0".
QByteArray firstPreviousHash();

// The digest naming the certificate in the signed properties: base64 of the hex
// SHA-256 of the certificate's base64 text.
QByteArray certificateDigest(const QByteArray &certificateBase64);

// The digest of the signed properties as ZATCA's validator takes it: the element
// as it stands in the document, serialised on its own, so that it declares its
// namespaces itself (xades on the element before its Id, ds on every ds element)
// and writes an empty element as one tag; base64 of the hex SHA-256.
QByteArray signedPropertiesDigest(const QByteArray &written);

// base64(SHA-256(canonical document without its stamp)).
QByteArray invoiceHash(const QByteArray &canonical);

class DocumentStamper {
public:
    // Throws DomainError("einvoice_key_unusable") when the key does not load.
    explicit DocumentStamper(const SigningUnit &unit);
    ~DocumentStamper();
    DocumentStamper(const DocumentStamper &) = delete;
    DocumentStamper &operator=(const DocumentStamper &) = delete;

    StampedDocument stamp(const TaxDocument &doc, const QDateTime &signingTime) const;

    const SigningUnit &unit() const { return unit_; }

private:
    struct Key;
    SigningUnit unit_;
    std::unique_ptr<Key> key_;
};

// The QR's time for a document issued at `at` (the shop's local time).
QString qrTime(const QDateTime &at);

// Checks a DER ECDSA signature over SHA-256 of `message` with a
// SubjectPublicKeyInfo. Never throws.
bool verifySignature(const QByteArray &publicKeyDer, const QByteArray &message, const QByteArray &signatureDer);
