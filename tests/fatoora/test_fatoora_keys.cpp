// The e-invoice unit's key, CSR and certificate (fatoora/unit_keys.h), read back
// with the openssl command-line tool: what the key is, what the CSR says and that
// it verifies, which identities are refused, and what a certificate made by the
// tool reads as.
#include "fatoora/unit_keys.h"
#include "vocabulary/domain_error.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run openssl(const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(QStringLiteral("openssl"), args);
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The primitive values of `openssl asn1parse` as "KIND:value" in order
// ("OBJECT:countryName", "PRINTABLESTRING:SA", ...), plus the hex dumps.
QStringList primitives(const QByteArray &asn1parseOutput)
{
    QStringList out;
    for (const QByteArray &raw : asn1parseOutput.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype prim = line.indexOf(QLatin1String("prim:"));
        if (prim < 0)
            continue;
        const QString rest = line.mid(prim + 5).trimmed();
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            out << rest.simplified();
            continue;
        }
        out << rest.left(colon).simplified() + QLatin1Char(':') + rest.mid(colon + 1);
    }
    return out;
}

// Whether `needle` appears in `list` as consecutive items.
bool containsRun(const QStringList &list, const QStringList &needle)
{
    for (qsizetype i = 0; i + needle.size() <= list.size(); ++i)
        if (list.mid(i, needle.size()) == needle)
            return true;
    return false;
}

UnitIdentity goodIdentity()
{
    UnitIdentity id;
    id.commonName = QStringLiteral("EGS1-886431145");
    id.serialNumber = QStringLiteral("1-Lumara|2-1.4|3-ed22f1d8-e6a2-1118-9b58-d9a8f11e445f");
    id.organizationIdentifier = QStringLiteral("399999999900003");
    id.organizationUnitName = QStringLiteral("فرع الرياض");
    id.organizationName = QStringLiteral("مغسلة لومارا للملابس");
    id.invoiceType = QStringLiteral("0100");
    id.location = QStringLiteral("الرياض، حي النخيل، 2929");
    id.industry = QStringLiteral("مغاسل الملابس");
    return id;
}

QString refusal(const std::function<void()> &call)
{
    try {
        call();
    } catch (const DomainError &e) {
        return e.code();
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(FatooraEnvironment)

class TestFatooraKeys : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    // The tool's DER public key of a PEM private key.
    QByteArray toolPublicKey(const QByteArray &keyPem)
    {
        const Run run = openssl(
            {QStringLiteral("pkey"), QStringLiteral("-pubout"), QStringLiteral("-outform"), QStringLiteral("DER")},
            keyPem);
        return run.exitCode == 0 ? run.out : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QCOMPARE(openssl({QStringLiteral("version")}).exitCode, 0);
    }

    // SEC1 PEM on secp256k1 as `openssl ec` reads it, a new key each time, and its
    // public half as the tool gives it.
    void privateKeyIsSecp256k1()
    {
        const QByteArray key = makeUnitPrivateKey();
        QVERIFY(key.startsWith("-----BEGIN EC PRIVATE KEY-----\n"));
        const Run ec = openssl({QStringLiteral("ec"), QStringLiteral("-noout"), QStringLiteral("-text")}, key);
        QCOMPARE(ec.exitCode, 0);
        QVERIFY2(ec.out.contains("ASN1 OID: secp256k1"), ec.out.constData());
        QVERIFY(ec.out.contains("Private-Key: (256 bit)"));

        const QByteArray toolDer = toolPublicKey(key);
        QVERIFY(!toolDer.isEmpty());
        QCOMPARE(publicKeyDer(key), toolDer);
        QVERIFY(makeUnitPrivateKey() != key);
    }

    // Keys the tool made: secp256k1 in PKCS#8 is taken; another curve, RSA, an
    // encrypted key (no prompt) and text that is no key are refused.
    void otherKeys_data()
    {
        QTest::addColumn<QStringList>("make");    // openssl arguments writing the PEM to stdout
        QTest::addColumn<QStringList>("convert"); // then piped through this, when given
        QTest::addColumn<QString>("code");        // "" for accepted

        const QStringList secp256k1 = {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:secp256k1")};
        QTest::newRow("secp256k1 PKCS#8") << secp256k1 << QStringList() << QString();
        QTest::newRow("prime256v1") << QStringList{QStringLiteral("ecparam"), QStringLiteral("-name"),
                                                   QStringLiteral("prime256v1"), QStringLiteral("-genkey"),
                                                   QStringLiteral("-noout")}
                                    << QStringList() << QStringLiteral("fatoora_key_wrong_curve");
        QTest::newRow("RSA") << QStringList{QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                            QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
                                            QStringLiteral("rsa_keygen_bits:1024")}
                             << QStringList() << QStringLiteral("fatoora_key_wrong_curve");
        QTest::newRow("encrypted") << secp256k1
                                   << QStringList{QStringLiteral("pkcs8"),    QStringLiteral("-topk8"),
                                                  QStringLiteral("-v2"),      QStringLiteral("aes-256-cbc"),
                                                  QStringLiteral("-passout"), QStringLiteral("pass:secret")}
                                   << QStringLiteral("fatoora_key_unreadable");
        QTest::newRow("not a key") << QStringList{QStringLiteral("rand"), QStringLiteral("-base64"),
                                                  QStringLiteral("48")}
                                   << QStringList() << QStringLiteral("fatoora_key_unreadable");
    }

    void otherKeys()
    {
        QFETCH(QStringList, make);
        QFETCH(QStringList, convert);
        QFETCH(QString, code);
        Run made = openssl(make);
        QCOMPARE(made.exitCode, 0);
        if (!convert.isEmpty()) {
            made = openssl(convert, made.out);
            QCOMPARE(made.exitCode, 0);
        }
        const QByteArray pem = made.out;
        QByteArray der;
        QCOMPARE(refusal([&] { der = publicKeyDer(pem); }), code);
        QCOMPARE(refusal([&] { makeCsr(pem, goodIdentity(), FatooraEnvironment::production); }), code);
        if (code.isEmpty())
            QCOMPARE(der, toolPublicKey(pem));
    }

    // The CSR verifies with its own key and says, as the tool reads it: the subject
    // C, OU, O, CN in order (UTF-8 texts, a printable country), the environment's
    // template name as a PrintableString, and the directory name of the unit.
    void csrReadsBack_data()
    {
        QTest::addColumn<FatooraEnvironment>("env");
        QTest::addColumn<QString>("templateName");
        QTest::newRow("sandbox") << FatooraEnvironment::sandbox << QStringLiteral("TSTZATCA-Code-Signing");
        QTest::newRow("simulation") << FatooraEnvironment::simulation << QStringLiteral("PREZATCA-Code-Signing");
        QTest::newRow("production") << FatooraEnvironment::production << QStringLiteral("ZATCA-Code-Signing");
    }

    void csrReadsBack()
    {
        QFETCH(FatooraEnvironment, env);
        QFETCH(QString, templateName);
        const QByteArray key = makeUnitPrivateKey();
        const UnitIdentity id = goodIdentity();
        const QByteArray csr = makeCsr(key, id, env);
        QVERIFY(csr.startsWith("-----BEGIN CERTIFICATE REQUEST-----\n"));

        const Run verify = openssl({QStringLiteral("req"), QStringLiteral("-noout"), QStringLiteral("-verify")}, csr);
        QCOMPARE(verify.exitCode, 0);
        QVERIFY2((verify.out + verify.err).contains("verify OK"), verify.err.constData());
        const Run text = openssl({QStringLiteral("req"), QStringLiteral("-noout"), QStringLiteral("-text")}, csr);
        QCOMPARE(text.exitCode, 0);
        QVERIFY(text.out.contains("Signature Algorithm: ecdsa-with-SHA256"));
        QVERIFY(text.out.contains("ASN1 OID: secp256k1"));

        // The request's public key is the key's.
        const Run pub = openssl({QStringLiteral("req"), QStringLiteral("-noout"), QStringLiteral("-pubkey")}, csr);
        QCOMPARE(pub.exitCode, 0);
        const Run pubDer = openssl(
            {QStringLiteral("pkey"), QStringLiteral("-pubin"), QStringLiteral("-outform"), QStringLiteral("DER")},
            pub.out);
        QCOMPARE(pubDer.out, toolPublicKey(key));

        const Run parsed = openssl({QStringLiteral("asn1parse")}, csr);
        QCOMPARE(parsed.exitCode, 0);
        const QStringList items = primitives(parsed.out);
        QVERIFY2(
            containsRun(items,
                        {QStringLiteral("OBJECT:countryName"), QStringLiteral("PRINTABLESTRING:SA"),
                         QStringLiteral("OBJECT:organizationalUnitName"),
                         QStringLiteral("UTF8STRING:") + id.organizationUnitName,
                         QStringLiteral("OBJECT:organizationName"), QStringLiteral("UTF8STRING:") + id.organizationName,
                         QStringLiteral("OBJECT:commonName"), QStringLiteral("UTF8STRING:") + id.commonName}),
            qPrintable(items.join(QLatin1Char('\n'))));
        // The template extension's value: a PrintableString (tag 0x13) of the name.
        const QByteArray name = templateName.toLatin1();
        const QString templateValue =
            QStringLiteral("OCTET STRING [HEX DUMP]:")
            + QString::fromLatin1((QByteArray("\x13") + char(name.size()) + name).toHex().toUpper());
        QVERIFY2(containsRun(items, {QStringLiteral("OBJECT:1.3.6.1.4.1.311.20.2"), templateValue}),
                 qPrintable(items.join(QLatin1Char('\n'))));

        // subjectAltName: its value parsed on its own.
        const qsizetype san = items.indexOf(QStringLiteral("OBJECT:X509v3 Subject Alternative Name"));
        QVERIFY(san >= 0 && san + 1 < items.size());
        const QString dump = items.at(san + 1);
        QVERIFY(dump.startsWith(QLatin1String("OCTET STRING [HEX DUMP]:")));
        const QByteArray sanDer = QByteArray::fromHex(dump.mid(dump.lastIndexOf(QLatin1Char(':')) + 1).toLatin1());
        const Run sanParsed =
            openssl({QStringLiteral("asn1parse"), QStringLiteral("-inform"), QStringLiteral("DER")}, sanDer);
        QCOMPARE(sanParsed.exitCode, 0);
        QVERIFY2(sanParsed.out.contains("cont [ 4 ]"), sanParsed.out.constData()); // a directoryName
        QCOMPARE(primitives(sanParsed.out),
                 QStringList({QStringLiteral("OBJECT:surname"), QStringLiteral("UTF8STRING:") + id.serialNumber,
                              QStringLiteral("OBJECT:userId"), QStringLiteral("UTF8STRING:399999999900003"),
                              QStringLiteral("OBJECT:title"), QStringLiteral("UTF8STRING:0100"),
                              QStringLiteral("OBJECT:registeredAddress"), QStringLiteral("UTF8STRING:") + id.location,
                              QStringLiteral("OBJECT:businessCategory"), QStringLiteral("UTF8STRING:") + id.industry}));

        // The API's form: base64 of the PEM text itself, on one line.
        const QByteArray api = csrForApi(csr);
        QVERIFY(!api.contains('\n'));
        QCOMPARE(QByteArray::fromBase64(api), csr);
    }

    // Names at X.520's bound of 64 characters: 64 Arabic letters (128 bytes) are
    // taken, 65 are refused before OpenSSL sees them.
    void nameLengthInCharacters()
    {
        UnitIdentity id = goodIdentity();
        id.organizationName = QString(64, QChar(0x0645));
        const QByteArray csr = makeCsr(makeUnitPrivateKey(), id, FatooraEnvironment::production);
        const Run parsed = openssl({QStringLiteral("asn1parse")}, csr);
        QVERIFY(primitives(parsed.out).contains(QStringLiteral("UTF8STRING:") + id.organizationName));
        id.organizationName += QChar(0x0645);
        QCOMPARE(refusal([&] { makeCsr(makeUnitPrivateKey(), id, FatooraEnvironment::production); }),
                 QStringLiteral("fatoora_text_too_long"));
    }

    void badIdentities_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("code");
        const QString serial = QStringLiteral("fatoora_serial_invalid");
        const QString vat = QStringLiteral("fatoora_vat_number_invalid");
        const QString type = QStringLiteral("fatoora_invoice_type_invalid");
        QTest::newRow("no common name") << "commonName"
                                        << ""
                                        << "fatoora_common_name_missing";
        QTest::newRow("blank common name") << "commonName"
                                           << "   "
                                           << "fatoora_common_name_missing";
        QTest::newRow("serial of two parts") << "serialNumber"
                                             << "1-Lumara|2-1.4" << serial;
        QTest::newRow("serial out of order") << "serialNumber"
                                             << "2-1.4|1-Lumara|3-abc" << serial;
        QTest::newRow("serial part empty") << "serialNumber"
                                           << "1-Lumara|2-|3-abc" << serial;
        QTest::newRow("serial part blank") << "serialNumber"
                                           << "1- |2-1.4|3-abc" << serial;
        QTest::newRow("serial of four parts") << "serialNumber"
                                              << "1-a|2-b|3-c|4-d" << serial;
        QTest::newRow("VAT of 14 digits") << "organizationIdentifier"
                                          << "39999999990003" << vat;
        QTest::newRow("VAT of 16 digits") << "organizationIdentifier"
                                          << "3999999999000003" << vat;
        QTest::newRow("VAT not from 3") << "organizationIdentifier"
                                        << "299999999900003" << vat;
        QTest::newRow("VAT not ending in 3") << "organizationIdentifier"
                                             << "399999999900001" << vat;
        QTest::newRow("VAT with a letter") << "organizationIdentifier"
                                           << "39999999990000A3" << vat;
        QTest::newRow("VAT in Arabic digits") << "organizationIdentifier"
                                              << "٣٩٩٩٩٩٩٩٩٩٠٠٠٠٣" << vat;
        QTest::newRow("no branch") << "organizationUnitName"
                                   << " "
                                   << "fatoora_branch_missing";
        QTest::newRow("no legal name") << "organizationName"
                                       << ""
                                       << "fatoora_organization_missing";
        QTest::newRow("country a word") << "countryName"
                                        << "Saudi"
                                        << "fatoora_country_invalid";
        QTest::newRow("country lower case") << "countryName"
                                            << "sa"
                                            << "fatoora_country_invalid";
        QTest::newRow("no invoice type") << "invoiceType"
                                         << "0000" << type;
        QTest::newRow("invoice type of 5") << "invoiceType"
                                           << "01000" << type;
        QTest::newRow("invoice type not binary") << "invoiceType"
                                                 << "0200" << type;
        QTest::newRow("no address") << "location"
                                    << ""
                                    << "fatoora_location_missing";
        QTest::newRow("no industry") << "industry"
                                     << "\t"
                                     << "fatoora_industry_missing";
        QTest::newRow("common name of 65") << "commonName" << QString(65, QLatin1Char('x')) << "fatoora_text_too_long";
    }

    void badIdentities()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, code);
        UnitIdentity id = goodIdentity();
        QString *target = field == QLatin1String("commonName")               ? &id.commonName
                          : field == QLatin1String("serialNumber")           ? &id.serialNumber
                          : field == QLatin1String("organizationIdentifier") ? &id.organizationIdentifier
                          : field == QLatin1String("organizationUnitName")   ? &id.organizationUnitName
                          : field == QLatin1String("organizationName")       ? &id.organizationName
                          : field == QLatin1String("countryName")            ? &id.countryName
                          : field == QLatin1String("invoiceType")            ? &id.invoiceType
                          : field == QLatin1String("location")               ? &id.location
                          : field == QLatin1String("industry")               ? &id.industry
                                                                             : nullptr;
        QVERIFY(target);
        *target = value;
        QCOMPARE(refusal([&] { makeCsr(makeUnitPrivateKey(), id, FatooraEnvironment::simulation); }), code);
        QVERIFY(fatooraKeysErrorText(code) != fatooraKeysErrorText(QStringLiteral("no_such_code")));
    }

    void csrForApiRefusesOtherText()
    {
        QCOMPARE(refusal([] { csrForApi("not a request"); }), QStringLiteral("fatoora_csr_invalid"));
        QCOMPARE(refusal([] { csrForApi(makeUnitPrivateKey()); }), QStringLiteral("fatoora_csr_invalid"));
    }

    // A self-signed secp256k1 certificate made by the tool (issuer DC=local,
    // DC=gov, DC=extgazt, CN=..., like ZATCA's issuing CA) read from each form the
    // platform and a PEM file give it in.
    void certificateReadBack_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("PEM") << "pem";
        QTest::newRow("base64 in lines") << "lines";
        QTest::newRow("base64 on one line") << "line";
        QTest::newRow("binarySecurityToken") << "token";
    }

    void certificateReadBack()
    {
        QFETCH(QString, form);
        const QString serial = QStringLiteral("379112742831380471835263969587287663520528387");
        const Run key = openssl({QStringLiteral("ecparam"), QStringLiteral("-name"), QStringLiteral("secp256k1"),
                                 QStringLiteral("-genkey"), QStringLiteral("-noout")});
        QCOMPARE(key.exitCode, 0);
        QVERIFY(writeFile(path(QStringLiteral("ca.key")), key.out));
        const Run pem = openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"),
                                 QStringLiteral("-key"), path(QStringLiteral("ca.key")), QStringLiteral("-sha256"),
                                 QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                                 QStringLiteral("/DC=local/DC=gov/DC=extgazt/CN=Test Fatoora SubCA-1"),
                                 QStringLiteral("-set_serial"), serial});
        QCOMPARE(pem.exitCode, 0);
        const Run der = openssl({QStringLiteral("x509"), QStringLiteral("-outform"), QStringLiteral("DER")}, pem.out);
        QCOMPARE(der.exitCode, 0);
        const Run dates = openssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-startdate"),
                                   QStringLiteral("-enddate"), QStringLiteral("-dateopt"), QStringLiteral("iso_8601")},
                                  pem.out);
        QCOMPARE(dates.exitCode, 0);
        auto toolDate = [&](const QByteArray &name) {
            for (const QByteArray &line : dates.out.split('\n'))
                if (line.startsWith(name + '=')) {
                    const QList<QByteArray> parts = line.mid(name.size() + 1).trimmed().chopped(1).split(' ');
                    return QDateTime(QDate::fromString(QString::fromLatin1(parts.value(0)), Qt::ISODate),
                                     QTime::fromString(QString::fromLatin1(parts.value(1)), Qt::ISODate), Qt::UTC);
                }
            return QDateTime();
        };

        QByteArray input;
        std::optional<UnitCertificate> cert;
        if (form == QLatin1String("pem")) {
            cert = readCertificate(pem.out);
        } else if (form == QLatin1String("lines")) {
            QList<QByteArray> lines = pem.out.trimmed().split('\n');
            cert = readCertificate(lines.mid(1, lines.size() - 2).join("\r\n"));
        } else if (form == QLatin1String("line")) {
            cert = readCertificate(der.out.toBase64());
        } else {
            cert = certificateFromToken(der.out.toBase64().toBase64());
        }
        QVERIFY(cert);
        QCOMPARE(cert->der, der.out);
        QCOMPARE(cert->base64Text, der.out.toBase64());
        QCOMPARE(cert->issuerName, QStringLiteral("CN=Test Fatoora SubCA-1, DC=extgazt, DC=gov, DC=local"));
        QCOMPARE(cert->serialDecimal, serial);
        QCOMPARE(cert->publicKeyDer, toolPublicKey(key.out));
        QVERIFY(toolDate("notBefore").isValid());
        QCOMPARE(cert->notBefore, toolDate("notBefore"));
        QCOMPARE(cert->notAfter, toolDate("notAfter"));
        QCOMPARE(cert->notBefore.timeSpec(), Qt::UTC);

        // signatureDer is the signature over the tool's tbsCertificate by its key.
        const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.out.constData());
        X509 *x509 = d2i_X509(nullptr, &cursor, long(der.out.size()));
        QVERIFY(x509);
        unsigned char *tbs = nullptr;
        const int tbsLength = i2d_re_X509_tbs(x509, &tbs);
        const QByteArray pubDer = toolPublicKey(key.out);
        const unsigned char *pubCursor = reinterpret_cast<const unsigned char *>(pubDer.constData());
        EVP_PKEY *pub = d2i_PUBKEY(nullptr, &pubCursor, long(pubDer.size()));
        auto verifies = [&](const QByteArray &signature) {
            EVP_MD_CTX *ctx = EVP_MD_CTX_new();
            const bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, pub) == 1
                            && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                                                size_t(signature.size()), tbs, size_t(tbsLength))
                                   == 1;
            EVP_MD_CTX_free(ctx);
            return ok;
        };
        const bool good = verifies(cert->signatureDer);
        QByteArray tampered = cert->signatureDer;
        tampered[tampered.size() - 1] = char(tampered.at(tampered.size() - 1) ^ 1);
        const bool bad = verifies(tampered);
        EVP_PKEY_free(pub);
        OPENSSL_free(tbs);
        X509_free(x509);
        QVERIFY(good);
        QVERIFY(!bad);
    }

    void unreadableCertificates_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("empty") << "empty";
        QTest::newRow("not base64") << "garbage";
        QTest::newRow("base64 of no certificate") << "random";
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("trailing bytes") << "trailing";
        QTest::newRow("a CSR's PEM") << "csr";
        QTest::newRow("token encoded once") << "token once";
        QTest::newRow("token not base64") << "token garbage";
    }

    void unreadableCertificates()
    {
        QFETCH(QString, form);
        const Run pem =
            openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                     QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:secp256k1"),
                     QStringLiteral("-nodes"), QStringLiteral("-keyout"), path(QStringLiteral("unread.key")),
                     QStringLiteral("-subj"), QStringLiteral("/CN=x"), QStringLiteral("-days"), QStringLiteral("1")});
        QCOMPARE(pem.exitCode, 0);
        const QByteArray der = readCertificate(pem.out).value_or(UnitCertificate()).der;
        QVERIFY(!der.isEmpty());
        std::optional<UnitCertificate> cert;
        if (form == QLatin1String("empty"))
            cert = readCertificate("");
        else if (form == QLatin1String("garbage"))
            cert = readCertificate("MIIB*not-base64");
        else if (form == QLatin1String("random"))
            cert = readCertificate(QByteArray(300, 'A').toBase64());
        else if (form == QLatin1String("truncated"))
            cert = readCertificate(der.left(der.size() - 10).toBase64());
        else if (form == QLatin1String("trailing"))
            cert = readCertificate((der + QByteArray(2, '\0')).toBase64());
        else if (form == QLatin1String("csr"))
            cert = readCertificate(makeCsr(makeUnitPrivateKey(), goodIdentity(), FatooraEnvironment::sandbox));
        else if (form == QLatin1String("token once"))
            cert = certificateFromToken(der.toBase64());
        else
            cert = certificateFromToken("@@@" + der.toBase64().toBase64());
        QVERIFY(!cert);
    }
};

QTEST_GUILESS_MAIN(TestFatooraKeys)
#include "test_fatoora_keys.moc"
