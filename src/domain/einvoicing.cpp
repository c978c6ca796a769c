#include "domain/einvoicing.h"

#include <algorithm>

namespace {

const QString kDocumentColumns = QStringLiteral(
    "id, icv, order_id, credit_note_id, type_code, number, uuid, issued_at, invoice_hash, prev_hash, xml, qr, status, "
    "messages, attempts, next_attempt_at");

EDocument documentOf(const Row &r)
{
    EDocument d;
    d.id = r.integer(u"id");
    d.icv = r.integer(u"icv");
    d.orderId = r.integer(u"order_id");
    d.creditNoteId = r.optInteger(u"credit_note_id");
    d.typeCode = r.text(u"type_code");
    d.number = r.text(u"number");
    d.uuid = r.text(u"uuid");
    d.issuedAt = r.integer(u"issued_at");
    d.hash = r.text(u"invoice_hash");
    d.previousHash = r.text(u"prev_hash");
    d.xml = r.value(u"xml").toByteArray();
    d.qr = r.text(u"qr");
    d.status = r.text(u"status");
    d.messages = r.text(u"messages");
    d.attempts = r.integer(u"attempts");
    d.nextAttemptAt = r.integer(u"next_attempt_at");
    return d;
}

QList<EDocument> documentsOf(const QList<Row> &rows)
{
    QList<EDocument> out;
    out.reserve(rows.size());
    for (const Row &r : rows)
        out.append(documentOf(r));
    return out;
}

} // namespace

std::optional<EInvoiceUnit> einvoiceUnit(Db &db)
{
    const auto r = db.first(QStringLiteral("select * from einvoice_unit where id = 1"));
    if (!r)
        return std::nullopt;
    EInvoiceUnit u;
    u.environment = r->text(u"environment");
    u.unitSerial = r->text(u"unit_serial");
    u.crNumber = r->text(u"cr_number");
    u.branch = r->text(u"branch");
    u.industry = r->text(u"industry");
    u.privateKeyPem = r->text(u"private_key").toLatin1();
    u.csrPem = r->text(u"csr").toLatin1();
    u.complianceToken = r->text(u"compliance_token").toLatin1();
    u.complianceSecret = r->text(u"compliance_secret");
    u.complianceRequestId = r->text(u"compliance_request_id");
    u.checksPassed = r->integer(u"checks_passed") != 0;
    u.productionToken = r->text(u"production_token").toLatin1();
    u.productionSecret = r->text(u"production_secret");
    u.signing.privateKeyPem = u.privateKeyPem;
    u.signing.certificate = r->text(u"certificate").toLatin1();
    u.signing.issuerName = r->text(u"issuer_name");
    u.signing.serialNumber = r->text(u"serial_number");
    u.signing.publicKeyDer = r->value(u"public_key").toByteArray();
    u.signing.certificateSignature = r->value(u"certificate_signature").toByteArray();
    u.expiresAt = r->optInteger(u"expires_at");
    return u;
}

QList<EDocument> documentsToReport(Db &db, qint64 now, int limit)
{
    // In the chain's order: one that waits keeps every later one waiting.
    QList<EDocument> due = documentsOf(db.query(QStringLiteral("select ") + kDocumentColumns
                                                    + QStringLiteral(" from einvoice_documents where status = 'not_sent' "
                                                                     "order by icv limit ?"),
                                                {limit}));
    const auto waiting = std::find_if(due.begin(), due.end(), [now](const EDocument &d) { return d.nextAttemptAt > now; });
    due.erase(waiting, due.end());
    return due;
}

QList<EDocument> unsettledDocuments(Db &db)
{
    return documentsOf(db.query(QStringLiteral("select ") + kDocumentColumns
                                + QStringLiteral(" from einvoice_documents where status in ('not_sent', 'rejected') "
                                                 "order by icv")));
}

std::optional<EDocument> latestDocumentOf(Db &db, qint64 orderId)
{
    const auto r = db.first(QStringLiteral("select ") + kDocumentColumns
                                + QStringLiteral(" from einvoice_documents where order_id = ? order by icv desc limit 1"),
                            {orderId});
    if (!r)
        return std::nullopt;
    return documentOf(*r);
}

std::optional<ChainTip> chainTip(Db &db)
{
    const auto r = db.first(QStringLiteral("select icv, invoice_hash from einvoice_documents order by icv desc limit 1"));
    if (!r)
        return std::nullopt;
    return ChainTip{r->integer(u"icv"), r->text(u"invoice_hash")};
}
