// E-invoicing's writes: the unit's onboarding steps, the signing of each tax
// document into the chain inside the transaction that makes it, and the report
// states ZATCA's answers move a document through.

#include "domain/engine.h"

#include "vocabulary/vocabulary.h"

#include <QUuid>

namespace {

// Saudi Arabia keeps UTC+3 all year: the documents' times are the shop's local
// time whatever the PC's own zone.
QDateTime saudiTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 3 * 3600);
}

QString lineName(const Row &line)
{
    return line.text(u"item_name") + QStringLiteral(" - ") + labelOf(serviceTypeLabels(), line.text(u"service_type"));
}

} // namespace

TaxDocument Engine::documentOfOrder(const Row &order, DocumentType type, qint64 issuedAt)
{
    // The seller's name and VAT number as frozen on the order; the address as the
    // tax card holds it now (the order keeps only its printed line).
    TaxDocument doc;
    doc.type = type;
    doc.issuedAt = saudiTime(issuedAt);
    doc.seller = SellerParty{order.text(u"seller_name"), order.text(u"seller_vat"), QString(), tax().address};
    for (const Row &line : db_.query(QStringLiteral("select item_name, service_type, qty, unit_price from order_lines "
                                                    "where order_id = ? order by id"),
                                     {order.integer(u"id")}))
        doc.lines.append({lineName(line), line.integer(u"qty"), line.integer(u"qty") * line.integer(u"unit_price")});
    doc.discount = order.integer(u"discount");
    doc.total = order.integer(u"total");
    doc.vat = order.integer(u"vat_amount");
    return doc;
}

std::shared_ptr<DocumentStamper> Engine::stamperFor(const SigningUnit &signing)
{
    if (!stamper_ || stamper_->unit().certificate != signing.certificate
        || stamper_->unit().privateKeyPem != signing.privateKeyPem)
        stamper_ = std::make_shared<DocumentStamper>(signing);
    return stamper_;
}

void Engine::appendToChain(TaxDocument doc, qint64 orderId, std::optional<qint64> creditNoteId)
{
    const auto unit = einvoiceUnit(db_);
    if (!unit || !unit->signs())
        return;
    const std::shared_ptr<DocumentStamper> stamper = stamperFor(unit->signing);
    // One counter for the whole chain, past any phase-one invoice number. The
    // caller's transaction holds the write lock, so no two documents take a number
    // or a previous hash at once.
    const auto tip = chainTip(db_);
    const qint64 lastOrderIcv =
        db_.scalar(QStringLiteral("select coalesce(max(icv), 0) from orders where invoice_kind = 'simplified' "
                                  "and id <> ?"),
                   {orderId})
            .toLongLong();
    doc.icv = std::max(tip ? tip->icv : 0, lastOrderIcv) + 1;
    doc.previousHash = tip ? tip->hash.toLatin1() : firstPreviousHash();
    doc.seller.crNumber = unit->crNumber;

    const qint64 now = clock();
    const StampedDocument stamped = stamper->stamp(doc, saudiTime(now));
    db_.run(QStringLiteral("insert into einvoice_documents (icv, order_id, credit_note_id, type_code, number, uuid, "
                           "issued_at, invoice_hash, prev_hash, xml, qr) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {doc.icv, orderId, creditNoteId ? QVariant(*creditNoteId) : QVariant(), QString::fromLatin1(typeCode(doc.type)),
             doc.id, doc.uuid, doc.issuedAt.toMSecsSinceEpoch(), QString::fromLatin1(stamped.hash),
             QString::fromLatin1(doc.previousHash), stamped.xml, stamped.qr});
    if (doc.type == DocumentType::invoice)
        db_.run(QStringLiteral("update orders set icv = ?, invoice_hash = ?, prev_hash = ? where id = ?"),
                {doc.icv, QString::fromLatin1(stamped.hash), QString::fromLatin1(doc.previousHash), orderId});
}

void Engine::signInvoice(qint64 orderId, const QString &paymentMeans)
{
    const Row order = this->order(orderId);
    if (order.text(u"invoice_kind") != QLatin1String("simplified"))
        return;
    TaxDocument doc = documentOfOrder(order, DocumentType::invoice, order.integer(u"created_at"));
    doc.id = QString::number(order.integer(u"order_no"));
    doc.uuid = order.text(u"uuid");
    doc.paymentMeans = paymentMeans;
    appendToChain(doc, orderId, std::nullopt);
}

void Engine::signCreditNote(qint64 orderId, qint64 creditNoteId)
{
    // Only an order whose invoice is in the chain gets a signed credit note; one
    // invoiced before the unit signed keeps its phase-one note.
    const auto invoice = db_.first(QStringLiteral("select number from einvoice_documents where order_id = ? and "
                                                  "type_code = '388'"),
                                   {orderId});
    if (!invoice)
        return;
    const Row order = this->order(orderId);
    const Row note = *db_.first(QStringLiteral("select note_no, created_at from credit_notes where id = ?"), {creditNoteId});
    TaxDocument doc = documentOfOrder(order, DocumentType::creditNote, note.integer(u"created_at"));
    doc.id = QStringLiteral("CN-") + QString::number(note.integer(u"note_no"));
    doc.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    doc.paymentMeans = QStringLiteral("1");
    doc.billingReference = invoice->text(u"number");
    doc.reason = QStringLiteral("إلغاء الطلب");
    appendToChain(doc, orderId, creditNoteId);
}

void Engine::startEInvoiceUnit(const EInvoiceUnit &unit)
{
    tx([&] {
        db_.run(QStringLiteral("delete from einvoice_unit"));
        db_.run(QStringLiteral("insert into einvoice_unit (id, environment, unit_serial, cr_number, branch, industry, "
                               "private_key, csr, updated_at) values (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {unit.environment, unit.unitSerial, unit.crNumber, unit.branch, unit.industry,
                 QString::fromLatin1(unit.privateKeyPem), QString::fromLatin1(unit.csrPem), clock()});
        stamper_.reset();
    });
}

void Engine::saveComplianceCsid(const QByteArray &token, const QString &secret, const QString &requestId)
{
    tx([&] {
        db_.run(QStringLiteral("update einvoice_unit set compliance_token = ?, compliance_secret = ?, "
                                   "compliance_request_id = ?, checks_passed = 0, updated_at = ? where id = 1"),
                    {QString::fromLatin1(token), secret, requestId, clock()});
        if (db_.changes() != 1)
            throw DomainError("einvoice_no_unit");
    });
}

void Engine::markComplianceChecksPassed()
{
    tx([&] {
        db_.run(QStringLiteral("update einvoice_unit set checks_passed = 1, updated_at = ? where id = 1 and "
                                   "compliance_token is not null"),
                    {clock()});
        if (db_.changes() != 1)
            throw DomainError("einvoice_no_unit");
    });
}

void Engine::saveProductionCsid(const QByteArray &token, const QString &secret, const SigningUnit &signing,
                                qint64 expiresAt)
{
    tx([&] {
        const auto unit = einvoiceUnit(db_);
        if (!unit || unit->privateKeyPem != signing.privateKeyPem)
            throw DomainError("einvoice_no_unit");
        // The certificate must carry the unit's own key, or nothing would verify.
        DocumentStamper check(signing);
        db_.run(QStringLiteral("update einvoice_unit set production_token = ?, production_secret = ?, "
                                   "certificate = ?, issuer_name = ?, serial_number = ?, public_key = ?, "
                                   "certificate_signature = ?, expires_at = ?, updated_at = ? where id = 1"),
                    {QString::fromLatin1(token), secret, QString::fromLatin1(signing.certificate), signing.issuerName,
                     signing.serialNumber, signing.publicKeyDer, signing.certificateSignature, expiresAt, clock()});
        if (db_.changes() != 1)
            throw DomainError("einvoice_no_unit");
        stamper_.reset();
    });
}

void Engine::recordReport(qint64 documentId, const QString &status, const QString &messages)
{
    if (status != EInvoiceStatus::reported && status != EInvoiceStatus::reportedWithWarnings
        && status != EInvoiceStatus::rejected)
        throw DomainError(ErrorCode::invalidStatus);
    tx([&] {
        db_.run(QStringLiteral("update einvoice_documents set status = ?, messages = ?, attempts = attempts + 1, "
                               "reported_at = ? where id = ?"),
                {status, messages, clock(), documentId});
    });
}

void Engine::deferReport(qint64 documentId, qint64 nextAttemptAt, const QString &why)
{
    tx([&] {
        db_.run(QStringLiteral("update einvoice_documents set attempts = attempts + 1, next_attempt_at = ?, "
                               "messages = ? where id = ? and status = 'not_sent'"),
                {nextAttemptAt, why, documentId});
    });
}

void Engine::resendDocument(qint64 documentId)
{
    tx([&] {
        db_.run(QStringLiteral("update einvoice_documents set status = 'not_sent', next_attempt_at = 0 "
                               "where id = ? and status = 'rejected'"),
                {documentId});
    });
}
