#include "einvoice/tax_document.h"

#include "einvoice/xml_text.h"
#include "tax/zatca_qr.h"

#include <algorithm>
#include <numeric>

namespace {

const QString kSar = QStringLiteral("SAR");
const XmlAttributes kInSar = {{"currencyID", kSar}};

// Half away from zero, for amounts that are never negative.
qint64 percentOf(qint64 amount, qint64 percent)
{
    return (amount * percent + 50) / 100;
}

// `whole` split in proportion to `weights`, the parts adding up to it exactly:
// each takes its share rounded down and the halalas left go to the largest
// remainders (the earlier line first on a tie).
QList<qint64> apportion(qint64 whole, const QList<qint64> &weights)
{
    const qint64 sum = std::accumulate(weights.begin(), weights.end(), qint64(0));
    QList<qint64> parts(weights.size(), 0);
    if (sum <= 0) {
        if (!parts.isEmpty())
            parts.last() = whole;
        return parts;
    }
    QList<std::pair<qint64, qsizetype>> remainders;
    qint64 given = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        const __int128 scaled = __int128(whole) * weights.at(i);
        parts[i] = qint64(scaled / sum);
        remainders.append({qint64(scaled % sum), i});
        given += parts.at(i);
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype k = 0; given < whole && k < remainders.size(); ++k, ++given)
        ++parts[remainders.at(k).second];
    return parts;
}

QString quantity(qint64 qty)
{
    return QString::number(qty);
}

void taxCategory(XmlText &x, const char *element, bool withSchemes)
{
    x.open(element);
    if (withSchemes)
        x.leaf("cbc:ID", QStringLiteral("S"), {{"schemeAgencyID", QStringLiteral("6")}, {"schemeID", QStringLiteral("UN/ECE 5305")}});
    else
        x.leaf("cbc:ID", QStringLiteral("S"));
    x.leaf("cbc:Percent", QStringLiteral("15.00"));
    x.open("cac:TaxScheme");
    if (withSchemes)
        x.leaf("cbc:ID", QStringLiteral("VAT"), {{"schemeAgencyID", QStringLiteral("6")}, {"schemeID", QStringLiteral("UN/ECE 5153")}});
    else
        x.leaf("cbc:ID", QStringLiteral("VAT"));
    x.close().close();
}

void documentReference(XmlText &x, const char *id, const QString &binary)
{
    x.open("cac:AdditionalDocumentReference").leaf("cbc:ID", QString::fromLatin1(id));
    x.open("cac:Attachment")
        .leaf("cbc:EmbeddedDocumentBinaryObject", binary, {{"mimeCode", QStringLiteral("text/plain")}})
        .close();
    x.close();
}

void supplier(XmlText &x, const SellerParty &seller)
{
    const TaxAddress &a = seller.address;
    x.open("cac:AccountingSupplierParty").open("cac:Party");
    if (!seller.crNumber.isEmpty())
        x.open("cac:PartyIdentification").leaf("cbc:ID", seller.crNumber, {{"schemeID", QStringLiteral("CRN")}}).close();
    x.open("cac:PostalAddress");
    x.leaf("cbc:StreetName", a.street);
    x.leaf("cbc:BuildingNumber", a.building);
    if (!a.extra.isEmpty())
        x.leaf("cbc:PlotIdentification", a.extra);
    x.leaf("cbc:CitySubdivisionName", a.district);
    x.leaf("cbc:CityName", a.city);
    x.leaf("cbc:PostalZone", a.postal);
    x.open("cac:Country").leaf("cbc:IdentificationCode", QStringLiteral("SA")).close();
    x.close(); // PostalAddress
    x.open("cac:PartyTaxScheme").leaf("cbc:CompanyID", seller.vatNumber);
    x.open("cac:TaxScheme").leaf("cbc:ID", QStringLiteral("VAT")).close();
    x.close();
    x.open("cac:PartyLegalEntity").leaf("cbc:RegistrationName", seller.name).close();
    x.close().close();
}

} // namespace

QByteArray typeCode(DocumentType type)
{
    return type == DocumentType::creditNote ? QByteArrayLiteral("381") : QByteArrayLiteral("388");
}

QString paymentMeansOf(const QString &payMethod)
{
    if (payMethod == QLatin1String("cash"))
        return QStringLiteral("10");
    if (payMethod == QLatin1String("card"))
        return QStringLiteral("48");
    if (payMethod == QLatin1String("transfer"))
        return QStringLiteral("42");
    return QStringLiteral("1");
}

QString issueDate(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd"));
}

QString issueTime(const QDateTime &at)
{
    return at.toString(QStringLiteral("HH:mm:ss"));
}

DocumentAmounts documentAmounts(const TaxDocument &doc)
{
    DocumentAmounts a;
    a.total = doc.total;
    a.vat = doc.vat;
    a.taxable = doc.total - doc.vat;
    QList<qint64> gross;
    qint64 subtotal = 0;
    for (const DocumentLine &line : doc.lines) {
        gross.append(line.amount);
        subtotal += line.amount;
    }
    // The lines' net is the subtotal's, split as the order's VAT is; the discount
    // takes the difference, so the taxable amount is exactly the order's net.
    a.linesNet = subtotal - splitVat(subtotal).vat;
    a.allowanceNet = a.linesNet - a.taxable;
    if (a.allowanceNet < 0) { // a subtotal and total whose rounding crosses; never with a discount >= 0
        a.linesNet = a.taxable;
        a.allowanceNet = 0;
    }
    a.lineNet = apportion(a.linesNet, gross);
    for (const qint64 net : std::as_const(a.lineNet))
        a.lineVat.append(percentOf(net, 15));
    return a;
}

QByteArray UblParts::stamped(const QByteArray &extensions, const QString &qr) const
{
    XmlText x;
    documentReference(x, "QR", qr);
    x.open("cac:Signature")
        .leaf("cbc:ID", QStringLiteral("urn:oasis:names:specification:ubl:signature:Invoice"))
        .leaf("cbc:SignatureMethod", QStringLiteral("urn:oasis:names:specification:ubl:dsig:enveloped:xades"))
        .close();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + rootStart + extensions + head
        + x.bytes() + rest + rootEnd;
}

UblParts ublParts(const TaxDocument &doc)
{
    const DocumentAmounts amounts = documentAmounts(doc);
    UblParts parts;
    parts.rootStart = QByteArrayLiteral(
        "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
        "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
        "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\" "
        "xmlns:ext=\"urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2\">");
    parts.rootEnd = QByteArrayLiteral("</Invoice>");

    XmlText head;
    head.leaf("cbc:ProfileID", QStringLiteral("reporting:1.0"));
    head.leaf("cbc:ID", doc.id);
    head.leaf("cbc:UUID", doc.uuid);
    head.leaf("cbc:IssueDate", issueDate(doc.issuedAt));
    head.leaf("cbc:IssueTime", issueTime(doc.issuedAt));
    head.leaf("cbc:InvoiceTypeCode", QString::fromLatin1(typeCode(doc.type)), {{"name", QStringLiteral("0200000")}});
    head.leaf("cbc:DocumentCurrencyCode", kSar);
    head.leaf("cbc:TaxCurrencyCode", kSar);
    if (doc.type == DocumentType::creditNote)
        head.open("cac:BillingReference")
            .open("cac:InvoiceDocumentReference")
            .leaf("cbc:ID", doc.billingReference)
            .close()
            .close();
    head.open("cac:AdditionalDocumentReference")
        .leaf("cbc:ID", QStringLiteral("ICV"))
        .leaf("cbc:UUID", QString::number(doc.icv))
        .close();
    documentReference(head, "PIH", QString::fromLatin1(doc.previousHash));
    parts.head = head.bytes();

    XmlText x;
    supplier(x, doc.seller);
    x.open("cac:AccountingCustomerParty").close();
    x.open("cac:PaymentMeans").leaf("cbc:PaymentMeansCode", doc.paymentMeans);
    if (doc.type == DocumentType::creditNote)
        x.leaf("cbc:InstructionNote", doc.reason);
    x.close();
    if (amounts.allowanceNet > 0) {
        x.open("cac:AllowanceCharge");
        x.leaf("cbc:ChargeIndicator", QStringLiteral("false"));
        x.leaf("cbc:AllowanceChargeReason", QStringLiteral("discount"));
        x.leaf("cbc:Amount", money2(amounts.allowanceNet), kInSar);
        taxCategory(x, "cac:TaxCategory", true);
        x.close();
    }
    x.open("cac:TaxTotal").leaf("cbc:TaxAmount", money2(amounts.vat), kInSar).close();
    x.open("cac:TaxTotal").leaf("cbc:TaxAmount", money2(amounts.vat), kInSar);
    x.open("cac:TaxSubtotal");
    x.leaf("cbc:TaxableAmount", money2(amounts.taxable), kInSar);
    x.leaf("cbc:TaxAmount", money2(amounts.vat), kInSar);
    taxCategory(x, "cac:TaxCategory", true);
    x.close().close();
    x.open("cac:LegalMonetaryTotal");
    x.leaf("cbc:LineExtensionAmount", money2(amounts.linesNet), kInSar);
    x.leaf("cbc:TaxExclusiveAmount", money2(amounts.taxable), kInSar);
    x.leaf("cbc:TaxInclusiveAmount", money2(amounts.total), kInSar);
    x.leaf("cbc:AllowanceTotalAmount", money2(amounts.allowanceNet), kInSar);
    x.leaf("cbc:PrepaidAmount", money2(0), kInSar);
    x.leaf("cbc:PayableAmount", money2(amounts.total), kInSar);
    x.close();
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocumentLine &line = doc.lines.at(i);
        const qint64 net = amounts.lineNet.at(i);
        const qint64 vat = amounts.lineVat.at(i);
        x.open("cac:InvoiceLine");
        x.leaf("cbc:ID", QString::number(i + 1));
        x.leaf("cbc:InvoicedQuantity", quantity(line.qty), {{"unitCode", QStringLiteral("PCE")}});
        x.leaf("cbc:LineExtensionAmount", money2(net), kInSar);
        x.open("cac:TaxTotal")
            .leaf("cbc:TaxAmount", money2(vat), kInSar)
            .leaf("cbc:RoundingAmount", money2(net + vat), kInSar)
            .close();
        x.open("cac:Item").leaf("cbc:Name", line.name);
        taxCategory(x, "cac:ClassifiedTaxCategory", false);
        x.close();
        // The line's net price for its whole quantity, so quantity × price ÷ base
        // quantity is the line's net to the halala.
        x.open("cac:Price")
            .leaf("cbc:PriceAmount", money2(net), kInSar)
            .leaf("cbc:BaseQuantity", quantity(line.qty), {{"unitCode", QStringLiteral("PCE")}})
            .close();
        x.close();
    }
    parts.rest = x.bytes();
    return parts;
}
