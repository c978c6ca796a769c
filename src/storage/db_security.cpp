#include "storage/db_security.h"

#include <openssl/rand.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <filesystem>

namespace DbSecurity {

namespace {

void removeIfExists(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw DbSecurityError(("could not delete " + path).toStdString());
}

qint64 countRows(Db &db, const QString &table)
{
    return db.scalar("select count(*) c from " + Db::quoteIdentifier(table)).toLongLong();
}

void writeKeyFile(const QString &keyFile, const platform::Bytes &content)
{
    // Written whole to a temporary file, restricted to the owner, synced and
    // renamed over the old one, so a crash never leaves half a key file.
    QSaveFile file(keyFile);
    if (!file.open(QIODevice::WriteOnly))
        throw DbSecurityError(("could not write the key file: " + file.errorString()).toStdString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(content.data(), qint64(content.size())) != qint64(content.size()) || !file.commit())
        throw DbSecurityError(("could not write the key file: " + file.errorString()).toStdString());
}

} // namespace

QString generateKey()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw DbSecurityError("the secure random source failed");
    const QString key = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
    std::fill(std::begin(bytes), std::end(bytes), 0);
    return key;
}

bool isValidKey(const QString &key)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(key).hasMatch();
}

QString keyLiteral(const QString &key)
{
    // The key goes into SQL text; anything but 64 hex digits is refused outright.
    if (!isValidKey(key))
        throw DbSecurityError("the database key is not 64 hexadecimal digits");
    return QStringLiteral("\"x'") + key + QStringLiteral("'\"");
}

void ensureCipher(Db &db)
{
    if (!db.first(QStringLiteral("pragma cipher_version")))
        throw DbSecurityError("SQLCipher is not available in this build");
}

void applyKey(Db &db, const QString &key)
{
    ensureCipher(db);
    db.exec(QStringLiteral("pragma key = ") + keyLiteral(key));
}

bool isPlain(const QString &dbPath)
{
    const QFileInfo info(dbPath);
    if (!info.exists() || info.size() == 0)
        return false;
    Db db = Db::open(dbPath, Db::Mode::ReadOnly);
    try {
        db.scalar(QStringLiteral("select count(*) from sqlite_master"));
        return true;
    } catch (const DbError &) {
        return false; // an encrypted file does not read as a database without its key
    }
}

QString loadOrCreateKey(bool dbExists, bool dbIsPlain, const QString &keyFile,
                        const platform::KeyProtector &protector)
{
    QString stored;
    if (QFileInfo::exists(keyFile)) {
        QFile file(keyFile);
        if (!file.open(QIODevice::ReadOnly))
            throw DbSecurityError(("could not read the key file: " + file.errorString()).toStdString());
        const QByteArray sealed = file.readAll();
        // A failure here (another user or machine) stops start-up; it is not a missing key.
        const platform::Bytes plain = protector.unprotect(platform::Bytes(sealed.constData(), size_t(sealed.size())));
        stored = QString::fromLatin1(plain.data(), qsizetype(plain.size()));
    }
    if (stored.size() == 64)
        return stored;
    if (dbExists && !dbIsPlain)
        throw DbKeyLost();

    const QString key = generateKey();
    const QByteArray latin = key.toLatin1();
    writeKeyFile(keyFile, protector.protect(platform::Bytes(latin.constData(), size_t(latin.size()))));
    return key;
}

void encryptPlainDatabase(const QString &dbPath, const QString &key,
                          const std::function<void(const QString &encPath)> &afterExport)
{
    const QString enc = dbPath + QStringLiteral(".enc");
    for (const QString &leftover : {enc, enc + "-wal", enc + "-shm"})
        removeIfExists(leftover);

    const QString literal = keyLiteral(key);
    QList<QPair<QString, qint64>> counts;
    {
        // Attached files inherit the open flags, and the encrypted copy is a new file.
        Db plain = Db::open(dbPath, Db::Mode::ReadWriteCreate);
        ensureCipher(plain);
        plain.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        const qint64 version = plain.scalar(QStringLiteral("pragma user_version")).toLongLong();
        QString quotedEnc = enc;
        quotedEnc.replace(QLatin1Char('\''), QLatin1String("''"));
        plain.exec("attach database '" + quotedEnc + "' as enc key " + literal);
        plain.exec(QStringLiteral("select sqlcipher_export('enc')"));
        plain.exec(QStringLiteral("pragma enc.user_version = ") + QString::number(version));
        plain.exec(QStringLiteral("detach database enc"));
        const QList<Row> tables = plain.query(QStringLiteral(
            "select name from sqlite_master where type = 'table' and name not like 'sqlite_%'"));
        for (const Row &t : tables) {
            const QString name = t.at(0).toString();
            counts.append({name, countRows(plain, name)});
        }
    } // the plain connection closes here, on success and on failure

    try {
        if (afterExport)
            afterExport(enc);
        Db encrypted = Db::open(enc, Db::Mode::ReadWrite);
        applyKey(encrypted, key);
        for (const auto &[name, plainCount] : counts) {
            const qint64 encCount = countRows(encrypted, name);
            if (encCount != plainCount)
                throw DbSecurityError(QStringLiteral("encryption check failed on table %1 (%2 != %3)")
                                          .arg(name).arg(encCount).arg(plainCount).toStdString());
        }
        if (encrypted.scalar(QStringLiteral("pragma integrity_check")).toString() != QLatin1String("ok"))
            throw DbSecurityError("integrity check failed");
    } catch (...) {
        QFile::remove(enc);
        throw;
    }

    for (const QString &side : {dbPath + "-wal", dbPath + "-shm"})
        removeIfExists(side);
    // Replace the plain file by the checked copy in one rename, so there is no
    // moment at which neither file holds the data.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(enc.toStdWString()), std::filesystem::path(dbPath.toStdWString()), ec);
    if (ec)
        throw DbSecurityError("could not replace the plain database by its encrypted copy: " + ec.message());
}

} // namespace DbSecurity
