#include "support/signing_unit.h"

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

} // namespace testsupport
