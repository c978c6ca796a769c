/*
 * Writes encrypted shop backups, reads them back and turns one into a database ready to restore. A
 * backup is a plain header followed by the pages of an SQLCipher database, whose key comes from
 * the passphrase and the salt and iteration count in that header. Writing exports the live
 * database from one snapshot into a part file, then joins header and pages in the target. Reading
 * checks header, passphrase, length, integrity and contents in that order, always on a working
 * copy. Restoring then copies the rows into a freshly created layout under the live key. Rotation
 * deletes older files by the header's sequence number.
 */
#include "storage/backup.h"

#include "storage/db_security.h"
#include "storage/schema.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <optional>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr char kMagic[] = "LUMARABACKUP"; // 12 bytes, no terminator stored
constexpr int kMagicSize = 12;
constexpr quint32 kKdfPbkdf2Sha512 = 1;
// The iteration count is read from the file before the passphrase can be checked, so these bounds
// keep a damaged header from starting an endless derivation. They also keep the count within the
// int that OpenSSL takes.
constexpr quint32 kMinIterations = 1000;
constexpr quint32 kMaxIterations = 10000000;
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;
constexpr int kCheckSize = 32;
constexpr int kPageSize = 4096; // SQLCipher 4's default page
const QByteArray kCheckLabel = QByteArrayLiteral("lumara backup key check");

// HMAC-SHA-256 of a fixed label under the backup key, 32 bytes long like kCheckSize. Stored in the
// header, it tells a wrong passphrase from a damaged database without opening any page. Changing
// the label would make existing backups answer "wrong passphrase".
QByteArray keyCheck(const QByteArray &key)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(kCheckLabel.constData()),
         size_t(kCheckLabel.size()), out, &size);
    return QByteArray(reinterpret_cast<const char *>(out), int(size));
}

// 32 key bytes give 64 hex digits. Wrapped as x'...', SQLCipher takes them as the raw key and runs
// no derivation of its own on them.
QString hexKey(const QByteArray &key)
{
    return QString::fromLatin1(key.toHex());
}

// The schema name is joined into the SQL because identifiers cannot be bound, so pass fixed names
// only. The order by lets two lists be compared with ==, and SQLite's internal tables such as
// sqlite_sequence are left out.
QStringList tablesOf(Db &db, const QString &schema)
{
    QStringList out;
    for (const Row &r : db.query(QStringLiteral("select name from ") + schema +
                                 QStringLiteral(".sqlite_master where type = 'table' and name not like 'sqlite_%' order by name")))
        out << r.at(0).toString();
    return out;
}

// Every table of `main` has as many rows in `other`, and the same tables exist;
// with `tablesOfOther`, only the tables of `other` are compared.
void compareCounts(Db &db, const QString &other, bool tablesOfOther = false)
{
    const QStringList tables = tablesOf(db, tablesOfOther ? other : QStringLiteral("main"));
    // Both lists are sorted, so one inequality catches a missing table as well as an additional
    // one before any rows are counted.
    if (!tablesOfOther && tables != tablesOf(db, other))
        throw BackupError("the copy's tables differ from the database's");
    for (const QString &t : tables) {
        const qint64 a = db.scalar("select count(*) from main." + Db::quoteIdentifier(t)).toLongLong();
        const qint64 b = db.scalar("select count(*) from " + other + "." + Db::quoteIdentifier(t)).toLongLong();
        if (a != b)
            throw BackupError(QStringLiteral("the copy of %1 has %2 rows instead of %3").arg(t).arg(b).arg(a).toStdString());
    }
}

// Removes the database together with its journal, WAL and shared-memory files: a leftover journal
// could otherwise be applied to a new database created at the same path. Missing files and failed
// deletions are ignored, so it can be called before and after any step.
void removeQuietly(const QString &path)
{
    for (const QString &p : {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        QFile::remove(p);
}

// Copies `export` of the attached schema `as` under one read transaction of main.
void exportInto(Db &db, const QString &file, const QString &keyLiteralText, const QString &as,
                const std::function<void()> &afterSnapshot = {})
{
    db.run(QStringLiteral("attach database ? as ") + as + QStringLiteral(" key ?"), {file, keyLiteralText});
    try {
        db.exec(QStringLiteral("begin"));
        // The first read fixes the snapshot: nothing committed later is copied.
        const qint64 version = db.scalar(QStringLiteral("pragma main.user_version")).toLongLong();
        // A plain begin is deferred and fixes nothing by itself. This read makes sure the snapshot
        // is held before afterSnapshot runs.
        db.scalar(QStringLiteral("select count(*) from main.sqlite_master"));
        if (afterSnapshot)
            afterSnapshot();
        db.scalar(QStringLiteral("select sqlcipher_export(?)"), {as});
        // sqlcipher_export does not carry user_version over. Left at 0, the copy would later be
        // refused by openChecked as holding no shop.
        db.exec(QStringLiteral("pragma ") + as + QStringLiteral(".user_version = ") + QString::number(version));
        // Compared before the commit, while main still shows the snapshot that was exported. After
        // it, a newly committed order would look like a missing row.
        compareCounts(db, as);
        db.exec(QStringLiteral("commit"));
    } catch (...) {
        // SQLite ends the transaction itself on some errors, and a second rollback would then fail
        // and hide the first error. The rollback comes before the detach because a database with
        // an open transaction cannot be detached.
        if (db.inTransaction())
            db.exec(QStringLiteral("rollback"));
        db.exec(QStringLiteral("detach database ") + as);
        throw;
    }
    db.exec(QStringLiteral("detach database ") + as);
}

struct Header {
    quint32 iterations = 0;
    QByteArray salt;
    QByteArray check;
    quint64 sequence = 0;
};

// Layout, little-endian: magic at 0, format at 12, header size at 14, derivation kind at 16,
// iterations at 20, salt at 24, key check at 40, sequence at 72 to 79. Any bytes after that stay
// zero. The salt must hold 16 bytes, since that many are copied unconditionally; writeBackup
// checks this first.
QByteArray headerBytes(const BackupKey &key, quint64 sequence)
{
    QByteArray h(kBackupHeaderSize, '\0');
    char *p = h.data();
    std::memcpy(p, kMagic, kMagicSize);
    qToLittleEndian<quint16>(kBackupFormat, p + 12);
    qToLittleEndian<quint16>(kBackupHeaderSize, p + 14);
    qToLittleEndian<quint32>(kKdfPbkdf2Sha512, p + 16);
    qToLittleEndian<quint32>(key.iterations, p + 20);
    std::memcpy(p + 24, key.salt.constData(), kSaltSize);
    const QByteArray check = keyCheck(key.key);
    std::memcpy(p + 40, check.constData(), kCheckSize);
    qToLittleEndian<quint64>(sequence, p + 72);
    return h;
}

// The order of the tests decides the reason given: a foreign file fails on the magic, a short one
// on its length, and a newer format is reported before the other fields are judged, as it may lay
// them out differently. On return the file stands at the first byte of the database part, where
// openChecked goes on reading.
Header readHeader(QFile &file)
{
    const QByteArray h = file.read(kBackupHeaderSize);
    if (h.size() < kMagicSize || std::memcmp(h.constData(), kMagic, kMagicSize) != 0)
        throw BackupRefused(BackupRefused::kNotBackup, "the file does not start as a backup");
    if (h.size() < kBackupHeaderSize)
        throw BackupRefused(BackupRefused::kDamaged, "the backup's header is cut short");
    const char *p = h.constData();
    const quint16 format = qFromLittleEndian<quint16>(p + 12);
    if (format > kBackupFormat)
        throw BackupRefused(BackupRefused::kNewer, "the backup's format is newer than this program's");
    if (format < 1 || qFromLittleEndian<quint16>(p + 14) != kBackupHeaderSize
        || qFromLittleEndian<quint32>(p + 16) != kKdfPbkdf2Sha512)
        throw BackupRefused(BackupRefused::kDamaged, "the backup's header is not one this program wrote");
    Header out;
    out.iterations = qFromLittleEndian<quint32>(p + 20);
    if (out.iterations < kMinIterations || out.iterations > kMaxIterations)
        throw BackupRefused(BackupRefused::kDamaged, "the backup's key derivation is out of range");
    out.salt = h.mid(24, kSaltSize);
    out.check = h.mid(40, kCheckSize);
    out.sequence = qFromLittleEndian<quint64>(p + 72);
    return out;
}

// The backup's database part checked and open in `copy` (a file the caller removes).
struct Opened {
    Db db;
    BackupSummary summary;
    QString keyHex; // of the backup's database
};

// The key the passphrase gives for `header`: normalised first, then as typed,
// which opens files written before passphrases were normalised.
std::optional<BackupKey> keyOpening(const Header &header, const QString &passphrase)
{
    QStringList candidates{normalizedPassphrase(passphrase)};
    // When normalising changes nothing, one candidate is enough, and a wrong passphrase does not
    // cost a second slow derivation.
    if (candidates.constFirst() != passphrase)
        candidates << passphrase;
    for (const QString &candidate : candidates) {
        const BackupKey key = deriveBackupKey(candidate, header.salt, header.iterations);
        const QByteArray check = keyCheck(key.key);
        // CRYPTO_memcmp takes the same time wherever the first difference lies.
        if (CRYPTO_memcmp(check.constData(), header.check.constData(), kCheckSize) == 0)
            return key;
    }
    return std::nullopt;
}

// Each refusal carries its own reason, so cheap tests on the header come before the copy and the
// slow integrity check. The backup itself is only opened for reading. The caller removes `copy`,
// also when this throws halfway, and must close the returned database first.
Opened openChecked(const QString &path, const QString &passphrase, const QString &copy)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BackupRefused(BackupRefused::kNotBackup, "the file cannot be read: " + file.errorString().toStdString());
    const Header header = readHeader(file);
    const std::optional<BackupKey> opening = keyOpening(header, passphrase);
    if (!opening)
        throw BackupRefused(BackupRefused::kWrongPassphrase, "the passphrase does not open this backup");
    const BackupKey &key = *opening;

    const qint64 payload = file.size() - kBackupHeaderSize;
    // A whole database is a number of full pages: 40960 bytes are 10 pages, while 40000 bytes are
    // 9 pages and 3136 bytes over, so the file was cut.
    if (payload <= 0 || payload % kPageSize != 0)
        throw BackupRefused(BackupRefused::kDamaged, "the backup's database part is cut short");
    {
        removeQuietly(copy);
        // Lives in its own block so that the file is flushed and closed before SQLite opens it.
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly))
            throw BackupError("could not write a working copy: " + out.errorString().toStdString());
        // Narrowed to the owner before the first chunk is written.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(1 << 20);
            // An empty chunk before the end of the file means the read failed. Without this test
            // the loop would never finish.
            if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                throw BackupError("could not write a working copy: " + out.errorString().toStdString());
        }
    }

    Opened o;
    o.keyHex = hexKey(key.key);
    o.summary.sequence = header.sequence;
    try {
        // Attached files inherit the open flags, and the restore writes a new one.
        o.db = Db::open(copy, Db::Mode::ReadWriteCreate);
        DbSecurity::applyKey(o.db, hexKey(key.key));
        // The key is used at the latest when the first page is read, so this query forces that.
        // The passphrase has already matched the key check, so a failure here is reported as
        // damage.
        o.db.scalar(QStringLiteral("select count(*) from sqlite_master"));
        // The check returns a single row "ok", or one row for each problem, of which the first
        // goes into the message.
        const QString integrity = o.db.scalar(QStringLiteral("pragma integrity_check")).toString();
        if (integrity != QLatin1String("ok"))
            throw BackupRefused(BackupRefused::kDamaged, "integrity check: " + integrity.toStdString());
    } catch (const DbError &e) {
        throw BackupRefused(BackupRefused::kDamaged, "the backup's database does not read: " + e.message().toStdString());
    }
    try {
        const qint64 version = o.db.scalar(QStringLiteral("pragma user_version")).toLongLong();
        if (version > kSchemaVersion)
            throw BackupRefused(BackupRefused::kNewer, "the backup comes from a newer version of the program");
        // SQLite gives 0 for a database whose version was never set, so such a file is refused
        // along with one that has no orders table.
        if (version < 1 || !o.db.first(QStringLiteral("select 1 from sqlite_master where name = 'orders'")))
            throw BackupRefused(BackupRefused::kNotBackup, "the backup holds no shop");
        o.summary.schemaVersion = int(version);
        o.summary.shopName = o.db.scalar(QStringLiteral("select value from settings where key = 'laundry_name'")).toString();
        o.summary.orders = o.db.scalar(QStringLiteral("select count(*) from orders")).toLongLong();
        o.summary.customers = o.db.scalar(QStringLiteral("select count(*) from customers")).toLongLong();
        // The maximum over an empty table is null, so a shop without orders leaves lastOrderAt
        // unset.
        const QVariant last = o.db.scalar(QStringLiteral("select max(created_at) from orders"));
        if (!last.isNull())
            o.summary.lastOrderAt = last.toLongLong();
    } catch (const DbError &e) {
        throw BackupRefused(BackupRefused::kDamaged, "the backup's shop does not read: " + e.message().toStdString());
    }
    return o;
}

// Eight random bytes become 16 hex digits, which keeps two checks running in the same folder from
// sharing a file.
QString workingCopy(const QString &dir)
{
    QByteArray tag(8, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(tag.data()), int(tag.size()));
    return QDir(dir).filePath(QStringLiteral("backup-check-") + QString::fromLatin1(tag.toHex()) + QStringLiteral(".db"));
}

// The highest sequence of the backups in `folder`.
quint64 highestSequence(const QString &folder)
{
    quint64 top = 0;
    const QDir dir(folder);
    // Backups of every shop in the folder count, not just one shop's. A file whose header does not
    // read counts as 0, and an empty folder gives 0, so the first backup gets sequence 1.
    for (const QString &name : dir.entryList({QStringLiteral("*") + kBackupSuffix}, QDir::Files))
        top = std::max(top, backupSequence(dir.filePath(name)));
    return top;
}

// Copies this program's tables (those of the attached, freshly created `as`) from
// main, column by column by name, with the autoincrement counters; then checks
// the counts. Runs in one transaction of main's connection.
void copyOurTables(Db &db, const QString &as)
{
    db.exec(QStringLiteral("pragma foreign_keys = off"));
    db.exec(QStringLiteral("begin"));
    try {
        const QStringList ours = tablesOf(db, as);
        for (const QString &t : ours) {
            // The list comes from the new layout, so additional tables in the backup are left
            // behind, while one that the layout needs and the backup lacks stops the restore.
            if (!db.first(QStringLiteral("select 1 from main.sqlite_master where type = 'table' and name = ?"), {t}))
                throw BackupRefused(BackupRefused::kDamaged, "the backup has no table " + t.toStdString());
            QStringList columns;
            // Naming the columns makes their order irrelevant, which differs once a column has
            // been added to an old table. table_info leaves out generated columns, which cannot be
            // inserted into.
            for (const Row &r : db.query(QStringLiteral("select name from pragma_table_info(?, ?)"), {t, as}))
                columns << Db::quoteIdentifier(r.at(0).toString());
            const QString list = columns.join(QLatin1Char(','));
            // In the original order: tables without an integer key get their rows' numbers anew.
            db.exec(QStringLiteral("insert into %1.%2 (%3) select %3 from main.%2 order by rowid")
                        .arg(as, Db::quoteIdentifier(t), list));
        }
        // SQLite creates sqlite_sequence only once a database has an autoincrement table, so
        // either side may lack it.
        const bool counters = db.first(QStringLiteral("select 1 from main.sqlite_master where name = 'sqlite_sequence'")).has_value()
                              && db.first(QStringLiteral("select 1 from %1.sqlite_master where name = 'sqlite_sequence'").arg(as)).has_value();
        if (counters) {
            // The inserts above have already set counters from the largest ids copied. They are
            // replaced by the backup's own, which may be higher: with orders up to 40 and a
            // counter of 42, the next order gets 43, and the numbers of deleted orders are not
            // used again.
            db.exec(QStringLiteral("delete from %1.sqlite_sequence").arg(as));
            db.run(QStringLiteral("insert into %1.sqlite_sequence (name, seq) select name, seq from main.sqlite_sequence "
                                  "where name in (select name from %1.sqlite_master where type = 'table')")
                       .arg(as));
        }
        compareCounts(db, as, true);
        db.exec(QStringLiteral("commit"));
    } catch (...) {
        if (db.inTransaction())
            db.exec(QStringLiteral("rollback"));
        throw;
    }
}

} // namespace

// Makes one passphrase give one key however it was typed: composed and decomposed letters become
// the same, and both Arabic digit ranges become ASCII, so U+0663 and U+06F3 turn into "3".
// Changing these rules changes the derived keys, and keyOpening tries only the current form and
// the text as typed.
QString normalizedPassphrase(const QString &passphrase)
{
    QString out = passphrase.normalized(QString::NormalizationForm_C);
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
    }
    return out;
}

// Needs no passphrase, since the sequence stands in the plain header. 0 stands for a file that
// cannot be opened or is refused, which makes it the oldest in rotateBackups.
quint64 backupSequence(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    try {
        return readHeader(file).sequence;
    } catch (const BackupRefused &) {
        return 0;
    }
}

// Uses the passphrase exactly as given: keyOpening also has to try the unnormalised text, so
// normalising is left to the callers. The salt and iterations are kept with the key because
// headerBytes stores them for the next reader.
BackupKey deriveBackupKey(const QString &passphrase, const QByteArray &salt, quint32 iterations)
{
    const QByteArray utf8 = passphrase.toUtf8();
    BackupKey k;
    k.salt = salt;
    k.iterations = iterations;
    k.key.resize(kKeySize);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), int(iterations), EVP_sha512(), kKeySize,
                          reinterpret_cast<unsigned char *>(k.key.data())) != 1)
        throw BackupError("the key derivation failed");
    return k;
}

// Draws a new salt, so the same passphrase gives a different key each time. The result is all
// writeBackup needs, so later backups can be written without the passphrase.
BackupKey newBackupKey(const QString &passphrase)
{
    QByteArray salt(kSaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltSize) != 1)
        throw BackupError("the secure random source failed");
    return deriveBackupKey(normalizedPassphrase(passphrase), salt, kBackupIterations);
}

void writeBackup(const QString &livePath, const QString &liveKey, const BackupKey &key, const QString &target,
                 const std::function<void()> &afterSnapshot)
{
    if (key.key.size() != kKeySize || key.salt.size() != kSaltSize)
        throw BackupError("the backup key is not set up");
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        throw BackupError("the backup folder does not exist: " + info.absolutePath().toStdString());
    // Opening below may create a file, so a missing shop would otherwise be backed up as an empty
    // database.
    if (!QFileInfo::exists(livePath))
        throw BackupError("the shop's database is missing");
    const QString part = target + QStringLiteral(".db-part");
    removeQuietly(part);
    try {
        {
            // The create mode is needed for the part file, as an attached database inherits the
            // open flags. The block closes this connection before the part is read as plain bytes.
            Db live = Db::open(livePath, Db::Mode::ReadWriteCreate);
            DbSecurity::applyKey(live, liveKey);
            exportInto(live, part, QStringLiteral("x'") + hexKey(key.key) + QStringLiteral("'"), QStringLiteral("backup"),
                       afterSnapshot);
        }
        QFile payload(part);
        if (!payload.open(QIODevice::ReadOnly))
            throw BackupError("could not read the copy: " + payload.errorString().toStdString());
        // QSaveFile writes to a temporary file and takes the target's name only on commit, so a
        // failed write leaves an earlier backup of that name as it was.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            throw BackupError("could not write " + target.toStdString() + ": " + out.errorString().toStdString());
        // One above the highest in the target's folder, so 7 is followed by 8. The order of
        // writing thus survives a clock that was set back.
        const quint64 sequence = highestSequence(info.absolutePath()) + 1;
        bool ok = out.write(headerBytes(key, sequence)) == kBackupHeaderSize;
        while (ok && !payload.atEnd()) {
            const QByteArray chunk = payload.read(1 << 20);
            ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        }
        if (!ok || !out.commit())
            throw BackupError("could not write " + target.toStdString() + ": " + out.errorString().toStdString());
    } catch (const DbError &e) {
        removeQuietly(part);
        throw BackupError("the copy failed: " + e.message().toStdString());
    } catch (...) {
        removeQuietly(part);
        throw;
    }
    removeQuietly(part);
}

BackupSummary inspectBackup(const QString &path, const QString &passphrase, const QString &workDir)
{
    const QString copy = workingCopy(workDir);
    try {
        Opened o = openChecked(path, passphrase, copy);
        // Closed before the removal, because Windows does not delete an open file. On a failure
        // the unwinding has already closed it when the handler runs.
        o.db.close();
        removeQuietly(copy);
        return o.summary;
    } catch (...) {
        removeQuietly(copy);
        throw;
    }
}

// Builds the restored database under the live key and leaves it at `restoreFile`; neither the
// backup nor the live database is written here. The rows go from the backup to a working copy,
// which is brought to the current layout, and from there into a fresh database. On any failure the
// copy, the part and `restoreFile` are all removed and the error is passed on.
BackupSummary prepareRestore(const QString &path, const QString &passphrase, const QString &liveKey,
                             const QString &restoreFile, qint64 now, const RestoreAmend &amend)
{
    const QString copy = workingCopy(QFileInfo(restoreFile).absolutePath());
    // Written under another name and renamed once checked: a file under the final
    // name is always whole, even if the program stops halfway.
    const QString part = restoreFile + QStringLiteral(".part");
    // A result of an earlier attempt must go first: it would pass for this one if the work stops,
    // and QFile::rename does not replace an existing file.
    removeQuietly(restoreFile);
    removeQuietly(part);
    try {
        BackupSummary summary;
        QString backupKey;
        {
            // The block closes the checked copy before openLaundryDatabase opens the same file
            // again to change its layout.
            Opened o = openChecked(path, passphrase, copy);
            summary = o.summary;
            backupKey = o.keyHex;
        }
        try {
            {
                // This program's layout, made by its own script, under the live key.
                Db fresh = Db::open(part, Db::Mode::ReadWriteCreate);
                DbSecurity::applyKey(fresh, liveKey);
                fresh.exec(QString::fromUtf8(kCreationScript));
                ensureIndexes(fresh);
                fresh.exec(QStringLiteral("pragma user_version = %1").arg(kSchemaVersion));
            }
            // The working copy brought to this program's layout, like any old file.
            Db work = openLaundryDatabase(copy, {}, backupKey, now);
            work.run(QStringLiteral("attach database ? as restored key ?"),
                     {part, QStringLiteral("x'") + liveKey + QStringLiteral("'")});
            copyOurTables(work, QStringLiteral("restored"));
            work.exec(QStringLiteral("detach database restored"));
        } catch (const DbError &e) {
            throw BackupRefused(BackupRefused::kDamaged, "the backup's shop does not copy: " + e.message().toStdString());
        } catch (const BackupRefused &) {
            // Both backup errors are passed on before the general handler below, which would
            // otherwise replace their own reason with "damaged".
            throw;
        } catch (const BackupError &) {
            throw;
        } catch (const std::runtime_error &e) {
            throw BackupRefused(BackupRefused::kDamaged, std::string("the backup's shop does not open: ") + e.what());
        }
        {
            // Opened without the create mode, as the part must exist by now.
            Db check = Db::open(part, Db::Mode::ReadWrite);
            DbSecurity::applyKey(check, liveKey);
            // Runs before the integrity check so that the caller's changes are checked too. It
            // sees the finished shop under the live key, while the file still has its temporary
            // name.
            if (amend)
                amend(check, summary);
            if (check.scalar(QStringLiteral("pragma integrity_check")).toString() != QLatin1String("ok"))
                throw BackupError("the restore copy failed its integrity check");
        }
        removeQuietly(copy);
        if (!QFile::rename(part, restoreFile))
            throw BackupError("could not name the restore copy " + restoreFile.toStdString());
        return summary;
    } catch (...) {
        removeQuietly(copy);
        removeQuietly(part);
        removeQuietly(restoreFile);
        throw;
    }
}

// Makes a shop name fit for a file name: " Al Noor: Main " becomes "Al-Noor-Main". Separators and
// characters that Windows forbids are dropped, and spaces become hyphens. A name with nothing
// left, such as "...", gives the fallback.
QString safeNamePart(const QString &text, const QString &fallback)
{
    QString name;
    for (const QChar c : text.trimmed()) {
        // Tested before isSpace, so a tab or line break is dropped and not turned into a hyphen.
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            continue;
        name += c.isSpace() ? QChar(u'-') : c;
    }
    while (name.startsWith(u'.') || name.startsWith(u'-'))
        name.remove(0, 1);
    // Cut before the end is trimmed, since the cut itself can leave a hyphen or dot last.
    name = name.left(60);
    while (name.endsWith(u'.') || name.endsWith(u'-'))
        name.chop(1);
    return name.isEmpty() ? fallback : name;
}

// "Al Noor" on 5 March 2024 at 14:07 gives "Al-Noor-2024-03-05-1407" and the suffix. The time
// stops at minutes, so two backups in the same minute get the same name. rotateBackups relies on
// this shape.
QString backupFileName(const QString &shopName, const QDateTime &when)
{
    return safeNamePart(shopName, QStringLiteral("backup")) + QLatin1Char('-')
           + when.toString(QStringLiteral("yyyy-MM-dd-HHmm")) + kBackupSuffix;
}

// Deletes this shop's older backups in the folder and returns how many went. With keep 3 and
// sequences 9, 8, 7, 6, 5, the last two are candidates; with protectAbove 5, number 6 stays and
// only 5 is deleted. Protected files can therefore leave more than `keep` behind.
int rotateBackups(const QString &folder, const QString &shopName, int keep, const QString &justWritten,
                  std::optional<quint64> protectAbove)
{
    // The name part is what backupFileName gives before the date.
    const QString sample = backupFileName(shopName, QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    // Cuts the 15 characters of the date and the suffix off a sample name, which leaves
    // "Al-Noor-". Going through backupFileName applies the same cleaning and fallback as when the
    // file was named.
    const QString prefix = sample.left(sample.size() - QStringLiteral("2000-01-01-0000").size() - kBackupSuffix.size());
    // The date must follow the prefix directly, so files of a shop called "Al Noor Main" are not
    // taken for those of "Al Noor". Escaping keeps dots or brackets in a shop name literal.
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(prefix) +
                                     QStringLiteral("\\d{4}-\\d{2}-\\d{2}-\\d{4}") +
                                     QRegularExpression::escape(kBackupSuffix) + QLatin1Char('$'));
    const QDir dir(folder);
    struct Ours {
        quint64 sequence;
        QString name;
    };
    std::vector<Ours> ours;
    for (const QString &name : dir.entryList(QDir::Files))
        if (pattern.match(name).hasMatch())
            ours.push_back({backupSequence(dir.filePath(name)), name});
    // Newest first: by writing order, then (files of older versions) by name.
    std::sort(ours.begin(), ours.end(), [](const Ours &a, const Ours &b) {
        // Files with sequence 0 come last. Among equals the names differ only in their date, so
        // the greater name is the later one.
        return a.sequence != b.sequence ? a.sequence > b.sequence : a.name > b.name;
    });
    const QString kept = justWritten.isEmpty() ? QString() : QFileInfo(justWritten).fileName();
    int removed = 0;
    // At least one file is kept, even when `keep` is 0 or negative.
    for (size_t i = size_t(std::max(keep, 1)); i < ours.size(); ++i) {
        if (ours[i].name == kept || (protectAbove && ours[i].sequence > *protectAbove))
            continue;
        // A file that cannot be deleted is not counted and does not stop the others.
        removed += QFile::remove(dir.filePath(ours[i].name)) ? 1 : 0;
    }
    return removed;
}
