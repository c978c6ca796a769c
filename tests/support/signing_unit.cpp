#include "support/signing_unit.h"

#include "domain/engine.h"
#include "fatoora/unit_keys.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtDebug>

namespace testsupport {

QByteArray runOpenssl(const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("openssl"), arguments);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << "openssl" << arguments << "failed:" << p.readAllStandardError();
        return {};
    }
    return p.readAllStandardOutput();
}

SigningUnit makeSigningUnit()
{
    QTemporaryDir dir;
    const QByteArray key = makeUnitPrivateKey();
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    QFile f(keyFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(key) != key.size())
        return {};
    f.close();
    const QByteArray pem = runOpenssl({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-x509"),
                                       QStringLiteral("-key"), keyFile, QStringLiteral("-subj"),
                                       QStringLiteral("/DC=test/CN=TEST-EINVOICE-CA"), QStringLiteral("-days"),
                                       QStringLiteral("30"), QStringLiteral("-set_serial"), QStringLiteral("4660"),
                                       QStringLiteral("-sha256")});
    const auto cert = readCertificate(pem);
    if (!cert)
        return {};
    return SigningUnit{key, cert->base64Text, cert->issuerName, cert->serialDecimal, cert->publicKeyDer,
                       cert->signatureDer};
}

SigningUnit onboardUnit(Engine &engine)
{
    const SigningUnit signing = makeSigningUnit();
    EInvoiceUnit unit;
    unit.environment = QStringLiteral("sandbox");
    unit.unitSerial = QStringLiteral("1-Lumara|2-1.0|3-5f0e2b1c-8a4d-4e55-9c1e-2b6f1d9a7c30");
    unit.crNumber = QStringLiteral("1010010000");
    unit.privateKeyPem = signing.privateKeyPem;
    unit.csrPem = QByteArrayLiteral("-----BEGIN CERTIFICATE REQUEST-----\n-----END CERTIFICATE REQUEST-----\n");
    engine.startEInvoiceUnit(unit);
    engine.saveComplianceCsid(QByteArrayLiteral("compliance-token"), QStringLiteral("compliance-secret"),
                              QStringLiteral("1234567890123"));
    engine.markComplianceChecksPassed();
    engine.saveProductionCsid(QByteArrayLiteral("production-token"), QStringLiteral("production-secret"), signing,
                              1900000000000);
    return signing;
}

} // namespace testsupport
