#pragma once
// Backups a shop can restore on another PC. A backup file is a small header
// followed by a SQLCipher database: a complete copy of the shop taken in one read
// transaction, encrypted with a key derived from the owner's backup passphrase,
// never with the key bound to this machine.
//
// Header (little-endian, kBackupHeaderSize bytes):
//   0  "LUMARABACKUP"                  magic, 12 bytes
//   12 u16 format                      1
//   14 u16 header size                 80
//   16 u32 kdf                         1 = PBKDF2-HMAC-SHA512
//   20 u32 iterations
//   24 16 bytes salt                   of the derivation
//   40 32 bytes check                  HMAC-SHA256(key, "lumara backup key check")
//   72 u64 sequence                    the writing order in its folder (0: not
//                                      recorded, as in files of older versions)
// The database after it is keyed with the derived 32 bytes as SQLCipher's raw key
// (SQLCipher 4's page size, cipher and page HMACs), with the shop's schema
// version as its user_version.
//
// A passphrase is normalised before the key is derived (Unicode NFC, Arabic-Indic
// and Persian digits as ASCII digits), so the same words typed under another
// keyboard layout open the file; files written from a passphrase as typed before
// this rule still open with it.
//
// Nothing here keeps the passphrase: the derived key and the salt are what the
// shop stores to write its automatic backups, inside its encrypted database.

#include "storage/db.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

inline constexpr int kBackupHeaderSize = 80;
inline constexpr int kBackupFormat = 1;
inline constexpr quint32 kBackupIterations = 210000;
inline const QString kBackupSuffix = QStringLiteral(".lumara-backup");

// The key a passphrase gives with a salt and a count of iterations.
struct BackupKey {
    QByteArray key;  // 32 bytes
    QByteArray salt; // 16 bytes
    quint32 iterations = kBackupIterations;
};

// NFC, with Arabic-Indic (U+0660..) and Persian (U+06F0..) digits as 0-9.
QString normalizedPassphrase(const QString &passphrase);
// A new salt from the secure random source and the key of `passphrase`
// (normalised) with it.
BackupKey newBackupKey(const QString &passphrase);
// The key of `passphrase` exactly as given.
BackupKey deriveBackupKey(const QString &passphrase, const QByteArray &salt, quint32 iterations);

// Why a file was refused; `code` is one of the constants below.
class BackupRefused : public std::runtime_error {
public:
    static constexpr const char *kNotBackup = "not_backup";
    static constexpr const char *kWrongPassphrase = "wrong_passphrase";
    static constexpr const char *kDamaged = "damaged";
    static constexpr const char *kNewer = "newer_version";
    BackupRefused(const char *code, const std::string &detail) : std::runtime_error(detail), code_(code) {}
    QString code() const { return QString::fromLatin1(code_); }

private:
    const char *code_;
};

// Other failures: the live database, the target folder, the disk.
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a backup of the database at `livePath` (opened on a connection of its own
// with `liveKey`, the machine's key as 64 hex digits) to `target`: everything
// committed before the copy began and nothing after, whatever other connections
// write meanwhile. The file is written under a temporary name in the target's
// folder, synced, and renamed; a failure leaves no partial file and never touches
// the live database. Its sequence is one more than the highest of the backups
// already in the folder, so the writing order holds whatever the clock says.
// `afterSnapshot` runs once the copy's snapshot is fixed, before anything is
// copied; tests write through another connection there.
void writeBackup(const QString &livePath, const QString &liveKey, const BackupKey &key, const QString &target,
                 const std::function<void()> &afterSnapshot = {});

// What a backup holds, read after every check passed.
struct BackupSummary {
    int schemaVersion = 0;
    QString shopName;
    qint64 orders = 0;
    qint64 customers = 0;
    std::optional<qint64> lastOrderAt; // epoch ms of the newest order
    quint64 sequence = 0;              // of the file's header
};

// The sequence in the header of the backup at `path`; 0 when none is recorded or
// the file does not read as a backup.
quint64 backupSequence(const QString &path);

// Checks the file (header, passphrase, the database's integrity, a schema version
// not newer than this program's) and reads its summary. Works on a copy of the
// database part in `workDir`, removed before returning. Raises BackupRefused.
BackupSummary inspectBackup(const QString &path, const QString &passphrase, const QString &workDir);

// Runs on the restored database before it is checked and named; what it writes
// is part of the restore.
using RestoreAmend = std::function<void(Db &restored, const BackupSummary &summary)>;

// After the same checks, writes the backup's data to `restoreFile` as a database
// keyed with `liveKey`: the backup is brought to this program's layout on a
// working copy (`now` stamps what an upgrade adds), then this program's own tables
// are copied by name, column by column, into a database made by this program's
// creation script, so nothing else the file holds (triggers, views, other tables)
// comes along. Row counts and integrity checked. Raises BackupRefused, or
// BackupError when the file cannot be written; leaves no file behind then.
BackupSummary prepareRestore(const QString &path, const QString &passphrase, const QString &liveKey,
                             const QString &restoreFile, qint64 now, const RestoreAmend &amend = {});

// A name (the shop's) made safe as part of a file name on any file system: no
// separators, no characters Windows refuses, spaces as dashes, no leading dots,
// at most 60 characters; `fallback` when nothing is left. The exports use it too.
QString safeNamePart(const QString &text, const QString &fallback);

// The backup file's name: the shop's name made safe for any file system (no
// separators, no characters Windows refuses, no leading dots, at most 60
// characters; "backup" when nothing is left), then the local date and time.
QString backupFileName(const QString &shopName, const QDateTime &when);

// Removes the shop's backups in `folder` beyond the newest `keep`, newest by the
// sequence in their headers (files without one after those with one, by the date
// and time in their names). Never removes `justWritten`, nor, when
// `protectAbove` is given, a file whose sequence is higher; other files are never
// touched. Gives how many it removed.
int rotateBackups(const QString &folder, const QString &shopName, int keep, const QString &justWritten = {},
                  std::optional<quint64> protectAbove = std::nullopt);
