#pragma once
// The database key and the encryption of the database file.
// The key is 32 random bytes held as 64 lowercase hex digits and handed to
// SQLCipher as a raw key; it lives in the key file, protected for this user.

#include "platform/key_protector.h"
#include "storage/db.h"

#include <QString>

#include <functional>
#include <stdexcept>

// An encrypted database exists but no usable key was found for it.
class DbKeyLost : public std::runtime_error {
public:
    DbKeyLost() : std::runtime_error("the database key is missing from the key store") {}
};

// Other failures of this module (missing SQLCipher, failed conversion checks).
class DbSecurityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace DbSecurity {

// A fresh key from the operating system's secure random source.
QString generateKey();
bool isValidKey(const QString &key);
// "x'<64 hex digits>'" wrapped in double quotes, for "pragma key" and attach.
QString keyLiteral(const QString &key);

bool isPlain(const QString &dbPath);
QString loadOrCreateKey(bool dbExists, bool dbIsPlain, const QString &keyFile,
                        const platform::KeyProtector &protector);
// `afterExport` runs on the path of the encrypted copy once it is written and
// closed, before its checks; tests use it to damage the copy.
void encryptPlainDatabase(const QString &dbPath, const QString &key,
                          const std::function<void(const QString &encPath)> &afterExport = {});
void applyKey(Db &db, const QString &key);
void ensureCipher(Db &db);

} // namespace DbSecurity
