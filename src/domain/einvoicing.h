#pragma once
// The shop's e-invoice generation unit and its chain of signed documents, as the
// books hold them: reads usable on any connection, and the names of the report
// states. The writes are the engine's (engine_einvoice.cpp).

#include "einvoice/stamp.h"
#include "storage/db.h"

#include <QList>
#include <QString>

#include <optional>

namespace EInvoiceStatus {
inline const QString notSent = QStringLiteral("not_sent");
inline const QString reported = QStringLiteral("reported");
inline const QString reportedWithWarnings = QStringLiteral("reported_warnings");
inline const QString rejected = QStringLiteral("rejected");
} // namespace EInvoiceStatus

// The unit as onboarding left it.
struct EInvoiceUnit {
    QString environment; // "sandbox", "simulation", "production"
    QString unitSerial;  // "1-<solution>|2-<version>|3-<unit id>"
    QString crNumber;
    QString branch;
    QString industry;
    QByteArray privateKeyPem;
    QByteArray csrPem;
    QByteArray complianceToken;
    QString complianceSecret;
    QString complianceRequestId;
    bool checksPassed = false;
    QByteArray productionToken;
    QString productionSecret;
    SigningUnit signing; // filled once the production certificate is in
    std::optional<qint64> expiresAt;

    // Documents are signed from the moment the production certificate is in.
    bool signs() const { return !signing.certificate.isEmpty() && !productionToken.isEmpty(); }
};
std::optional<EInvoiceUnit> einvoiceUnit(Db &db);

struct EDocument {
    qint64 id = 0;
    qint64 icv = 0;
    qint64 orderId = 0;
    std::optional<qint64> creditNoteId;
    QString typeCode; // "388" or "381"
    QString number;
    QString uuid;
    qint64 issuedAt = 0;
    QString hash;
    QString previousHash;
    QByteArray xml;
    QString qr;
    QString status;
    QString messages;
    qint64 attempts = 0;
    qint64 nextAttemptAt = 0;
};

// The documents waiting for their report whose time has come, oldest first (the
// chain's order), up to the first whose next attempt is after `now`: a document
// that has to wait keeps the later ones waiting too.
QList<EDocument> documentsToReport(Db &db, qint64 now, int limit);
// Every document not reported or rejected, oldest first, for the owner's list.
QList<EDocument> unsettledDocuments(Db &db);
// The order's latest document (its credit note once cancelled).
std::optional<EDocument> latestDocumentOf(Db &db, qint64 orderId);
// The chain's last link: its counter and hash; nothing before the first document.
struct ChainTip {
    qint64 icv = 0;
    QString hash;
};
std::optional<ChainTip> chainTip(Db &db);
