#include "storage/secret_hash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString &secret, const QByteArray &salt, int iterations)
{
    const QByteArray utf8 = secret.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("the key derivation failed");
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        throw std::runtime_error("the secure random source failed");
    return bytes;
}

} // namespace

QString hashSecret(const QString &secret, int iterations)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    return kScheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') + QString::fromLatin1(salt.toHex())
           + QLatin1Char('$') + QString::fromLatin1(derive(secret, salt, iterations).toHex());
}

bool secretMatches(const QString &secret, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    if (!ok || iterations < 1 || iterations > 10000000 || salt.size() != kSaltBytes || expected.size() != kHashBytes)
        return false;
    const QByteArray got = derive(secret, salt, iterations);
    return CRYPTO_memcmp(got.constData(), expected.constData(), kHashBytes) == 0;
}

QString randomDigits(int count)
{
    QString out;
    // Rejection sampling keeps every digit equally likely.
    while (out.size() < count) {
        for (const char b : randomBytes(count)) {
            const auto v = static_cast<unsigned char>(b);
            if (v < 250 && out.size() < count)
                out += QChar(u'0' + v % 10);
        }
    }
    return out;
}
