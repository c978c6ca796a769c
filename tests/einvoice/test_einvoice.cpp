// The signed tax documents: checked against ZATCA's own published samples (their
// stated invoice hash, signed-properties digest, certificate digest, signature
// and QR), and every kind of document we make checked the same independent way:
// the hash recomputed by libxml2's canonicaliser (xmllint), the signature by the
// openssl command, the amounts read back from the XML.

#include "einvoice/stamp.h"
#include "einvoice/tax_document.h"
#include "fatoora/unit_keys.h"
#include "support/signing_unit.h"
#include "tax/zatca_qr.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

Q_DECLARE_METATYPE(TaxDocument)

using testsupport::runOpenssl;

namespace {

QByteArray readData(const QString &name)
{
    QFile f(QStringLiteral(LAUNDRY_ZATCA_DATA "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Element texts of a document by their path from the root ("cac:LegalMonetaryTotal/cbc:PayableAmount").
QList<QPair<QString, QString>> texts(const QByteArray &xml)
{
    QList<QPair<QString, QString>> out;
    QStringList path;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            path << r.qualifiedName().toString();
        } else if (r.isEndElement()) {
            path.removeLast();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            out.append({path.mid(1).join(QLatin1Char('/')), r.text().toString()});
        }
    }
    return out;
}

QStringList all(const QList<QPair<QString, QString>> &t, const QString &path)
{
    QStringList values;
    for (const auto &[p, v] : t)
        if (p == path)
            values << v;
    return values;
}

QString one(const QList<QPair<QString, QString>> &t, const QString &path)
{
    const QStringList v = all(t, path);
    return v.size() == 1 ? v.first() : QStringLiteral("<%1 of %2>").arg(v.size()).arg(path);
}

qint64 halalas(const QString &amount)
{
    const QStringList p = amount.split(QLatin1Char('.'));
    return p.at(0).toLongLong() * 100 + (p.size() > 1 ? p.at(1).leftJustified(2, QLatin1Char('0')).left(2).toLongLong() : 0);
}

QByteArray xmllint(const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), arguments);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        qWarning() << "xmllint failed:" << p.readAllStandardError();
        return {};
    }
    return p.readAllStandardOutput();
}

// The invoice hash as ZATCA's transforms define it, computed without our code:
// the extensions, the signature reference and the QR reference cut out of the
// text as written, the rest canonicalised (C14N 1.1) by libxml2, SHA-256, base64.
QByteArray independentHash(QByteArray xml)
{
    static const QRegularExpression cuts[] = {
        QRegularExpression(QStringLiteral("<ext:UBLExtensions>.*</ext:UBLExtensions>"),
                           QRegularExpression::DotMatchesEverythingOption),
        QRegularExpression(QStringLiteral("<cac:Signature>.*?</cac:Signature>"), QRegularExpression::DotMatchesEverythingOption),
        QRegularExpression(QStringLiteral("<cac:AdditionalDocumentReference>\\s*<cbc:ID>QR</cbc:ID>.*?</cac:AdditionalDocumentReference>"),
                           QRegularExpression::DotMatchesEverythingOption),
    };
    QString text = QString::fromUtf8(xml);
    for (const QRegularExpression &cut : cuts)
        text.remove(cut);
    const QByteArray canonical = xmllint({QStringLiteral("--c14n11"), QStringLiteral("-")}, text.toUtf8());
    if (canonical.isEmpty())
        return {};
    return QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toBase64();
}

QByteArray between(const QByteArray &text, const QByteArray &start, const QByteArray &end)
{
    const qsizetype from = text.indexOf(start);
    const qsizetype to = text.indexOf(end, from);
    return from < 0 || to < 0 ? QByteArray() : text.mid(from, to + end.size() - from);
}

// True when openssl verifies a DER ECDSA signature over SHA-256 of `message` with the public key.
bool opensslVerifies(const QByteArray &publicKeyDer, const QByteArray &message, const QByteArray &signatureDer)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (!write(QStringLiteral("key.der"), publicKeyDer) || !write(QStringLiteral("sig.der"), signatureDer)
        || !write(QStringLiteral("msg"), message))
        return false;
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-keyform"), QStringLiteral("DER"),
             QStringLiteral("-verify"), dir.filePath(QStringLiteral("key.der")), QStringLiteral("-signature"),
             dir.filePath(QStringLiteral("sig.der")), dir.filePath(QStringLiteral("msg"))});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

TaxDocument shopDocument()
{
    TaxDocument doc;
    doc.id = QStringLiteral("1042");
    doc.uuid = QStringLiteral("3cf5ee18-ee25-44ea-a444-2c37ba7f28be");
    doc.issuedAt = QDateTime(QDate(2026, 12, 18), QTime(14, 5, 9), Qt::OffsetFromUTC, 3 * 3600);
    doc.icv = 7;
    doc.previousHash = firstPreviousHash();
    TaxAddress address;
    address.building = QStringLiteral("1234");
    address.street = QStringLiteral("طريق الملك فهد");
    address.district = QStringLiteral("العليا");
    address.city = QStringLiteral("الرياض");
    address.postal = QStringLiteral("12211");
    address.extra = QStringLiteral("5678");
    doc.seller = {QStringLiteral("مغسلة النقاء & أبناؤه <فرع>"), QStringLiteral("310122393500003"),
                  QStringLiteral("1010010000"), address};
    return doc;
}

} // namespace

class TestEInvoice : public QObject {
    Q_OBJECT

private slots:
    void zatcaSamples_data();
    void zatcaSamples();
    void zatcaSampleQr();
    void firstPreviousHash_isZatcas();
    void ourDocuments_data();
    void ourDocuments();
    void aChangedDocumentNoLongerMatchesItsStamp();
};

void TestEInvoice::zatcaSamples_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("simplified invoice") << QStringLiteral("Simplified_Invoice.xml");
    QTest::newRow("standard invoice") << QStringLiteral("Standard_Invoice.xml");
}

void TestEInvoice::zatcaSamples()
{
    QFETCH(QString, file);
    const QByteArray xml = readData(file);
    QVERIFY(!xml.isEmpty());
    const auto t = texts(xml);
    const QString signature = QStringLiteral(
        "ext:UBLExtensions/ext:UBLExtension/ext:ExtensionContent/sig:UBLDocumentSignatures/sac:SignatureInformation/ds:Signature");
    const QStringList digests = all(t, signature + QStringLiteral("/ds:SignedInfo/ds:Reference/ds:DigestValue"));
    QCOMPARE(digests.size(), 2);

    // The invoice hash ZATCA states, recomputed the independent way our documents are checked.
    QCOMPARE(QString::fromLatin1(independentHash(xml)), digests.at(0));
    // The signed properties' digest with our rule for what the validator digests.
    QCOMPARE(QString::fromLatin1(signedPropertiesDigest(
                 between(xml, "<xades:SignedProperties", "</xades:SignedProperties>"))),
             digests.at(1));
    const QByteArray certificate = one(t, signature + QStringLiteral("/ds:KeyInfo/ds:X509Data/ds:X509Certificate")).toLatin1();
    QCOMPARE(QString::fromLatin1(certificateDigest(certificate)),
             one(t, signature + QStringLiteral("/ds:Object/xades:QualifyingProperties/xades:SignedProperties/"
                                               "xades:SignedSignatureProperties/xades:SigningCertificate/xades:Cert/"
                                               "xades:CertDigest/ds:DigestValue")));

    // The signature is over the hash's 32 bytes, with the certificate's key: ours
    // checks it as openssl does.
    const auto cert = readCertificate(certificate);
    QVERIFY(cert);
    const QByteArray digest = QByteArray::fromBase64(digests.at(0).toLatin1());
    const QByteArray signatureDer = QByteArray::fromBase64(one(t, signature + QStringLiteral("/ds:SignatureValue")).toLatin1());
    QVERIFY(opensslVerifies(cert->publicKeyDer, digest, signatureDer));
    QVERIFY(verifySignature(cert->publicKeyDer, digest, signatureDer));
    QVERIFY(!verifySignature(cert->publicKeyDer, digests.at(0).toLatin1(), signatureDer));
    QCOMPARE(cert->issuerName, QStringLiteral("CN=PRZEINVOICESCA4-CA, DC=extgazt, DC=gov, DC=local"));
    QCOMPARE(cert->serialDecimal, QStringLiteral("379112742831380471835263969587287663520528387"));
}

void TestEInvoice::zatcaSampleQr()
{
    // The sample's QR rebuilt from the document and its certificate: the five
    // fields from the invoice, the stamp from its hash, signature and certificate.
    const QByteArray xml = readData(QStringLiteral("Simplified_Invoice.xml"));
    const auto t = texts(xml);
    const auto cert = readCertificate(readData(QStringLiteral("cert.pem")));
    QVERIFY(cert);
    const QString signature = QStringLiteral(
        "ext:UBLExtensions/ext:UBLExtension/ext:ExtensionContent/sig:UBLDocumentSignatures/sac:SignatureInformation/ds:Signature");
    const QrStamp stamp{all(t, signature + QStringLiteral("/ds:SignedInfo/ds:Reference/ds:DigestValue")).value(0).toLatin1(),
                        one(t, signature + QStringLiteral("/ds:SignatureValue")).toLatin1(), cert->publicKeyDer,
                        cert->signatureDer};
    const QString qr = zatcaQrStamped(
        one(t, QStringLiteral("cbc:IssueDate")) + QLatin1Char('T') + one(t, QStringLiteral("cbc:IssueTime")),
        one(t, QStringLiteral("cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName")),
        halalas(one(t, QStringLiteral("cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount"))),
        halalas(all(t, QStringLiteral("cac:TaxTotal/cbc:TaxAmount")).value(0)),
        one(t, QStringLiteral("cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme/cbc:CompanyID")), stamp);
    const QStringList qrs = all(t, QStringLiteral("cac:AdditionalDocumentReference/cac:Attachment/cbc:EmbeddedDocumentBinaryObject"));
    QVERIFY(qrs.contains(qr));

    // And read back: the scanner finds the invoice's time (Saudi time) and total, and the stamp.
    const auto info = parseZatcaQr(qr);
    QVERIFY(info);
    QCOMPARE(info->totalHalalas, 23115);
    QCOMPARE(info->issuedAt, QDateTime(QDate(2022, 8, 17), QTime(14, 41, 8), Qt::UTC).toMSecsSinceEpoch());
    QVERIFY(info->stamp);
    QCOMPARE(*info->stamp, stamp);
}

void TestEInvoice::firstPreviousHash_isZatcas()
{
    QCOMPARE(firstPreviousHash(), readData(QStringLiteral("pih.txt")).trimmed());
}

void TestEInvoice::ourDocuments_data()
{
    QTest::addColumn<TaxDocument>("doc");
    TaxDocument plain = shopDocument();
    plain.lines = {{QStringLiteral("ثوب - غسيل وكي"), 3, 3 * 700}, {QStringLiteral("شماغ - كي فقط"), 2, 2 * 350}};
    plain.total = 2800;
    plain.vat = splitVat(2800).vat;
    QTest::newRow("invoice, two lines") << plain;

    TaxDocument discounted = plain;
    discounted.discount = 333;
    discounted.total = 2800 - 333;
    discounted.vat = splitVat(discounted.total).vat;
    discounted.paymentMeans = QStringLiteral("48");
    QTest::newRow("invoice with a discount, paid by card") << discounted;

    TaxDocument odd = shopDocument();
    odd.lines = {{QStringLiteral("منديل"), 7, 7 * 1}, {QStringLiteral("بطانية & لحاف <كبير>"), 1, 4}, {QStringLiteral("سجاد بالمتر"), 13, 13 * 1333}};
    odd.total = 7 + 4 + 13 * 1333 - 1;
    odd.discount = 1;
    odd.vat = splitVat(odd.total).vat;
    odd.paymentMeans = QStringLiteral("1");
    QTest::newRow("halalas that do not split evenly") << odd;

    TaxDocument free = shopDocument();
    free.lines = {{QStringLiteral("كيس"), 1, 0}};
    QTest::newRow("a free order") << free;

    TaxDocument note = plain;
    note.type = DocumentType::creditNote;
    note.id = QStringLiteral("CN-3");
    note.billingReference = QStringLiteral("1042");
    note.reason = QStringLiteral("إلغاء الطلب");
    note.icv = 8;
    note.previousHash = QByteArrayLiteral("z5F9qsS6oWyDhehD8u8S0DaxV+2CUiUz9Y+UsR61JgQ=");
    QTest::newRow("credit note") << note;
}

void TestEInvoice::ourDocuments()
{
    QFETCH(TaxDocument, doc);
    const SigningUnit unit = testsupport::makeSigningUnit();
    QVERIFY(!unit.certificate.isEmpty());
    const DocumentStamper stamper(unit);
    const StampedDocument stamped = stamper.stamp(doc, doc.issuedAt);

    // Written canonical: libxml2 canonicalises it to the same bytes (past the declaration).
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QVERIFY(stamped.xml.startsWith(declaration));
    QCOMPARE(xmllint({QStringLiteral("--c14n11"), QStringLiteral("-")}, stamped.xml), stamped.xml.mid(declaration.size()));

    // The hash is ZATCA's, recomputed independently, and stands in the document.
    QCOMPARE(independentHash(stamped.xml), stamped.hash);
    const auto t = texts(stamped.xml);
    const QString signature = QStringLiteral(
        "ext:UBLExtensions/ext:UBLExtension/ext:ExtensionContent/sig:UBLDocumentSignatures/sac:SignatureInformation/ds:Signature");
    const QStringList digests = all(t, signature + QStringLiteral("/ds:SignedInfo/ds:Reference/ds:DigestValue"));
    QCOMPARE(digests.value(0).toLatin1(), stamped.hash);
    QCOMPARE(digests.value(1).toLatin1(),
             signedPropertiesDigest(between(stamped.xml, "<xades:SignedProperties", "</xades:SignedProperties>")));
    QCOMPARE(one(t, signature + QStringLiteral("/ds:SignatureValue")).toLatin1(), stamped.signature);
    QVERIFY(opensslVerifies(unit.publicKeyDer, QByteArray::fromBase64(stamped.hash), QByteArray::fromBase64(stamped.signature)));

    // The QR: nine tags, the stamp's values, the document's time and total.
    const auto info = parseZatcaQr(stamped.qr);
    QVERIFY(info);
    QVERIFY(info->stamp);
    QCOMPARE(info->stamp->hash, stamped.hash);
    QCOMPARE(info->stamp->signature, stamped.signature);
    QCOMPARE(info->stamp->publicKey, unit.publicKeyDer);
    QCOMPARE(info->stamp->certificateSignature, unit.certificateSignature);
    QCOMPARE(info->totalHalalas, doc.total);
    QCOMPARE(info->issuedAt, doc.issuedAt.toMSecsSinceEpoch());
    QVERIFY(all(t, QStringLiteral("cac:AdditionalDocumentReference/cac:Attachment/cbc:EmbeddedDocumentBinaryObject")).contains(stamped.qr));

    // The header as the fixture gave it.
    QCOMPARE(one(t, QStringLiteral("cbc:ProfileID")), QStringLiteral("reporting:1.0"));
    QCOMPARE(one(t, QStringLiteral("cbc:InvoiceTypeCode")),
             doc.type == DocumentType::creditNote ? QStringLiteral("381") : QStringLiteral("388"));
    QCOMPARE(one(t, QStringLiteral("cbc:IssueDate")), QStringLiteral("2026-12-18"));
    QCOMPARE(one(t, QStringLiteral("cbc:IssueTime")), QStringLiteral("14:05:09"));
    QCOMPARE(one(t, QStringLiteral("cac:AccountingSupplierParty/cac:Party/cac:PartyLegalEntity/cbc:RegistrationName")),
             doc.seller.name);
    QCOMPARE(all(t, QStringLiteral("cac:AdditionalDocumentReference/cbc:UUID")), QStringList{QString::number(doc.icv)});
    QVERIFY(all(t, QStringLiteral("cac:AdditionalDocumentReference/cac:Attachment/cbc:EmbeddedDocumentBinaryObject"))
                .contains(QString::fromLatin1(doc.previousHash)));
    if (doc.type == DocumentType::creditNote) {
        QCOMPARE(one(t, QStringLiteral("cac:BillingReference/cac:InvoiceDocumentReference/cbc:ID")), doc.billingReference);
        QCOMPARE(one(t, QStringLiteral("cac:PaymentMeans/cbc:InstructionNote")), doc.reason);
    }

    // The amounts add up the way the rules check them, and to the order's own figures.
    const qint64 linesNet = halalas(one(t, QStringLiteral("cac:LegalMonetaryTotal/cbc:LineExtensionAmount")));
    const qint64 allowance = halalas(one(t, QStringLiteral("cac:LegalMonetaryTotal/cbc:AllowanceTotalAmount")));
    const qint64 taxable = halalas(one(t, QStringLiteral("cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount")));
    const qint64 vat = halalas(one(t, QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount")));
    QCOMPARE(halalas(one(t, QStringLiteral("cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount"))), doc.total);
    QCOMPARE(halalas(one(t, QStringLiteral("cac:LegalMonetaryTotal/cbc:PayableAmount"))), doc.total);
    QCOMPARE(vat, doc.vat);
    QCOMPARE(all(t, QStringLiteral("cac:TaxTotal/cbc:TaxAmount")).size(), 2);
    QCOMPARE(taxable, linesNet - allowance);
    QCOMPARE(taxable + vat, doc.total);
    QCOMPARE(halalas(one(t, QStringLiteral("cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount"))), taxable);
    QVERIFY2(qAbs(vat * 100 - taxable * 15) <= 100, "VAT within a halala of 15% of the taxable amount");
    if (doc.discount > 0)
        QCOMPARE(halalas(one(t, QStringLiteral("cac:AllowanceCharge/cbc:Amount"))), allowance);
    const QStringList lineNets = all(t, QStringLiteral("cac:InvoiceLine/cbc:LineExtensionAmount"));
    const QStringList prices = all(t, QStringLiteral("cac:InvoiceLine/cac:Price/cbc:PriceAmount"));
    const QStringList quantities = all(t, QStringLiteral("cac:InvoiceLine/cbc:InvoicedQuantity"));
    const QStringList bases = all(t, QStringLiteral("cac:InvoiceLine/cac:Price/cbc:BaseQuantity"));
    const QStringList lineVats = all(t, QStringLiteral("cac:InvoiceLine/cac:TaxTotal/cbc:TaxAmount"));
    const QStringList lineGross = all(t, QStringLiteral("cac:InvoiceLine/cac:TaxTotal/cbc:RoundingAmount"));
    QCOMPARE(lineNets.size(), doc.lines.size());
    qint64 sum = 0;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const qint64 net = halalas(lineNets.at(i));
        sum += net;
        QCOMPARE(quantities.at(i).toLongLong(), doc.lines.at(i).qty);
        QCOMPARE(halalas(prices.at(i)) * quantities.at(i).toLongLong() / bases.at(i).toLongLong(), net);
        QCOMPARE(halalas(lineVats.at(i)), (net * 15 + 50) / 100);
        QCOMPARE(halalas(lineGross.at(i)), net + halalas(lineVats.at(i)));
        // Each line's net is its VAT-inclusive amount's, to a halala.
        QVERIFY2(qAbs(net * 115 - doc.lines.at(i).amount * 100) <= 115, qPrintable(lineNets.at(i)));
    }
    QCOMPARE(sum, linesNet);
}

void TestEInvoice::aChangedDocumentNoLongerMatchesItsStamp()
{
    TaxDocument doc = shopDocument();
    doc.lines = {{QStringLiteral("ثوب"), 1, 1150}};
    doc.total = 1150;
    doc.vat = 150;
    const SigningUnit unit = testsupport::makeSigningUnit();
    const StampedDocument stamped = DocumentStamper(unit).stamp(doc, doc.issuedAt);
    QByteArray changed = stamped.xml;
    changed.replace("<cbc:PayableAmount currencyID=\"SAR\">11.50<", "<cbc:PayableAmount currencyID=\"SAR\">1.50<");
    QVERIFY(changed != stamped.xml);
    QVERIFY(independentHash(changed) != stamped.hash);
    // The stamp does not depend on the signing time; the signed properties do.
    const StampedDocument later = DocumentStamper(unit).stamp(doc, doc.issuedAt.addSecs(60));
    QCOMPARE(later.hash, stamped.hash);
    QVERIFY(later.xml != stamped.xml);
}

QTEST_GUILESS_MAIN(TestEInvoice)
#include "test_einvoice.moc"
