// The database key, the key file and the conversion of plain databases.
#include "platform/linux_key_protector.h"
#include "storage/db_security.h"
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// Replaces any existing content. The QVERIFY inside records a failure but only leaves this helper,
// so the calling test carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, just like a zero-length one. Tests that need to
// tell the two apart also ask QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Seals any text, valid key or not, so a test can have a key file that decrypts properly but holds
// something unusable.
void writeProtectedKey(const QString &path, const platform::KeyProtector &p, const std::string &text)
{
    const platform::Bytes sealed = p.protect(text);
    // The size is passed explicitly because sealed bytes are binary and may contain zeros.
    writeFile(path, QByteArray(sealed.data(), qsizetype(sealed.size())));
}

// An encrypted database with one table, keyed with `key`.
void makeEncrypted(const QString &path, const QString &key)
{
    // The key has to be applied before the first statement that touches the file. The connection
    // closes when the function returns, so callers find a complete file on disk.
    Db db = Db::open(path);
    DbSecurity::applyKey(db, key);
    db.exec(QStringLiteral("create table t (x); insert into t values (1);"));
}

} // namespace

// The tests follow the key from its creation through the protected key file to its use on a
// database. Every test works in its own temporary folder. Most failure tests take a copy of the
// file's bytes first and compare them afterwards, since a refused operation must leave the key
// file or database as it was.
class TestDbSecurity : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keysAreRandomHexAndLiteralsAreRawKeys()
    {
        const QString a = DbSecurity::generateKey(), b = DbSecurity::generateKey();
        QVERIFY(DbSecurity::isValidKey(a));
        QVERIFY(a != b);
        // In the x'...' form SQLCipher takes the 64 hex digits as the 32-byte key itself, without
        // deriving one from a passphrase. Among the bad inputs below, 62 letters plus two quotes
        // also has length 64, so checking the length alone would let quotes into the SQL; capital
        // A shows that only lower case is accepted.
        QCOMPARE(DbSecurity::keyLiteral(a), QStringLiteral("\"x'") + a + QStringLiteral("'\""));
        // Anything but 64 hex digits never reaches SQL text.
        for (const QString &bad : {QString(63, 'a'), QString(64, 'A'), QString(62, 'a') + "'\"", QString()})
            QVERIFY_THROWS_EXCEPTION(DbSecurityError, DbSecurity::keyLiteral(bad));
    }

    void cipherIsPresentAndAKeyIsProvenByTheFirstRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("k.db"));
        const QString key = DbSecurity::generateKey();
        makeEncrypted(path, key);

        Db right = Db::open(path);
        DbSecurity::ensureCipher(right);
        // This pins the exact version of the linked SQLCipher library, so the line has to change
        // together with the library.
        QCOMPARE(right.scalar(QStringLiteral("pragma cipher_version")).toString(), QStringLiteral("4.5.5 community"));
        DbSecurity::applyKey(right, key);
        QCOMPARE(right.scalar(QStringLiteral("select x from t")).toInt(), 1);

        Db wrong = Db::open(path);
        // Applying a wrong key raises no error by itself. It shows only at the first read of the
        // file, so code that needs proof of a key must run a query.
        DbSecurity::applyKey(wrong, DbSecurity::generateKey());
        try {
            wrong.scalar(QStringLiteral("select count(*) from sqlite_master"));
            QFAIL("a wrong key read the file");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("file is not a database"));
        }
    }

    void isPlainTellsPlainFromEncryptedAndEmpty()
    {
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain.db"));
        fixtures::createPlainDatabase(plain, 8, false);
        const QString encrypted = dir.filePath(QStringLiteral("enc.db"));
        makeEncrypted(encrypted, DbSecurity::generateKey());
        const QString empty = dir.filePath(QStringLiteral("empty.db"));
        writeFile(empty, QByteArray());

        QVERIFY(DbSecurity::isPlain(plain));
        QVERIFY(!DbSecurity::isPlain(encrypted));
        // A zero-length file has no SQLite header and therefore does not count as plain. This
        // decides the "zero-length db" case of unusableKeyFiles.
        QVERIFY(!DbSecurity::isPlain(empty));
        QVERIFY(!DbSecurity::isPlain(dir.filePath(QStringLiteral("missing.db"))));
    }

    void aNewKeyIsStoredProtectedForTheOwnerOnly()
    {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("laundry.key"));
        const auto protector = machineProtector();
        // The two flags say whether a database exists and whether it is plain. With neither, there
        // is nothing a new key could lock out, so one is created and stored.
        const QString key = DbSecurity::loadOrCreateKey(false, false, keyFile, *protector);
        QVERIFY(DbSecurity::isValidKey(key));

        const QByteArray stored = readFile(keyFile);
        QVERIFY(!stored.contains(key.toLatin1()));
        // Masks out reading and writing by the owner, which Qt reports under both User and Owner;
        // any bit left over would give access to the group or others, or allow execution.
        QCOMPARE(QFile::permissions(keyFile) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        // Read back, also for an existing encrypted database.
        QCOMPARE(DbSecurity::loadOrCreateKey(true, false, keyFile, *protector), key);
        // Opening the file with the protector directly shows that it holds the key text and
        // nothing else.
        QCOMPARE(QString::fromStdString(protector->unprotect(stored.toStdString())), key);
    }

    // The rule behind the rows: an unusable or absent key is replaced by a new one unless a
    // database exists that is not plain. In that case a new key could not read the data, so the
    // call must throw DbKeyLost.
    void unusableKeyFiles_data()
    {
        QTest::addColumn<QByteArray>("keyText");   // what the key file decrypts to; empty = no key file
        QTest::addColumn<QString>("database");     // "none", "encrypted", "plain", "empty"
        QTest::addColumn<bool>("keyLost");
        QTest::newRow("63 chars, encrypted db") << QByteArray(63, 'a') << "encrypted" << true;
        QTest::newRow("63 chars, no db") << QByteArray(63, 'a') << "none" << false;
        QTest::newRow("63 chars, plain db") << QByteArray(63, 'a') << "plain" << false;
        QTest::newRow("no key file, encrypted db") << QByteArray() << "encrypted" << true;
        // The file exists and isPlain is false for it, so it is treated like an encrypted database
        // although it holds no data.
        QTest::newRow("no key file, zero-length db") << QByteArray() << "empty" << true;
        QTest::newRow("no key file, plain db") << QByteArray() << "plain" << false;
    }

    void unusableKeyFiles()
    {
        QFETCH(QByteArray, keyText);
        QFETCH(QString, database);
        QFETCH(bool, keyLost);
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("laundry.key"));
        const QString dbPath = dir.filePath(QStringLiteral("laundry.db"));
        const auto protector = machineProtector();
        if (!keyText.isEmpty())
            writeProtectedKey(keyFile, *protector, keyText.toStdString());
        if (database == QLatin1String("encrypted"))
            makeEncrypted(dbPath, DbSecurity::generateKey());
        else if (database == QLatin1String("plain"))
            fixtures::createPlainDatabase(dbPath, 9, false);
        else if (database == QLatin1String("empty"))
            writeFile(dbPath, QByteArray());
        // Empty when the row has no key file; the comparison after the failure then needs the
        // QFile::exists check to notice a file that was created.
        const QByteArray keyFileBefore = readFile(keyFile);

        const bool exists = database != QLatin1String("none");
        // The state is worked out from the file on disk, not from the row's text, so isPlain takes
        // part in the test.
        const bool plain = exists && DbSecurity::isPlain(dbPath);
        if (keyLost) {
            try {
                DbSecurity::loadOrCreateKey(exists, plain, keyFile, *protector);
                QFAIL("a key was made for an encrypted database");
            } catch (const DbKeyLost &e) {
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("the database key is missing from the key store"));
            }
            QCOMPARE(readFile(keyFile), keyFileBefore); // left untouched
            QCOMPARE(QFile::exists(keyFile), !keyText.isEmpty());
        } else {
            const QString key = DbSecurity::loadOrCreateKey(exists, plain, keyFile, *protector);
            QVERIFY(DbSecurity::isValidKey(key));
            // The second call returns the same key only if the first one wrote its replacement to
            // the key file. Had it not, another random key would come back.
            QCOMPARE(DbSecurity::loadOrCreateKey(exists, plain, keyFile, *protector), key);
        }
    }

    // The type of the error matters here. KeyProtectionError means the key is there but cannot be
    // opened in this place, while DbKeyLost would say that it is gone.
    void aKeyFileOfAnotherMachineOrUserIsAFailureNotALostKey()
    {
        QTemporaryDir dir;
        const QString keyFile = dir.filePath(QStringLiteral("laundry.key"));
        const QString key = DbSecurity::loadOrCreateKey(false, false, keyFile, *machineProtector("machine-a"));
        const QByteArray before = readFile(keyFile);

        // Same machine name but another user number, so this one fails because of the user alone;
        // the next protector differs by the machine.
        const platform::LinuxKeyProtector otherUser("machine-a", 1001);
        const auto otherMachine = machineProtector("machine-b");
        for (const platform::KeyProtector *p : std::initializer_list<const platform::KeyProtector *>{otherMachine.get(), &otherUser}) {
            try {
                DbSecurity::loadOrCreateKey(true, false, keyFile, *p);
                QFAIL("another machine or user read the key");
            } catch (const platform::KeyProtectionError &e) {
                QVERIFY2(QString::fromUtf8(e.what()).startsWith(QLatin1String("AES-GCM unprotect failed (")), e.what());
            }
        }
        QCOMPARE(readFile(keyFile), before);
        // The file was left alone by the failed attempts, so the machine that wrote it can still
        // open it.
        QCOMPARE(DbSecurity::loadOrCreateKey(true, false, keyFile, *machineProtector("machine-a")), key);

        // A damaged key file fails the same way.
        QByteArray damaged = before;
        // Flips a single bit in the middle. AES-GCM authenticates its data, so even this makes
        // decryption fail instead of yielding a slightly different key.
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x40);
        writeFile(keyFile, damaged);
        QVERIFY_THROWS_EXCEPTION(platform::KeyProtectionError,
                                 DbSecurity::loadOrCreateKey(true, false, keyFile, *machineProtector("machine-a")));
    }

    void convertsAPlainDatabaseInPlace_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain folder") << "data";
        // An apostrophe ends a string literal in SQL, so a path put into a statement without
        // escaping would break on this folder.
        QTest::newRow("single quote in the path") << "O'Brien's shop";
    }

    void convertsAPlainDatabaseInPlace()
    {
        QFETCH(QString, folder);
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkpath(folder));
        const QString dbPath = QDir(tmp.filePath(folder)).filePath(QStringLiteral("laundry.db"));
        fixtures::createPlainDatabase(dbPath, 8);
        // Leftovers of an interrupted conversion.
        writeFile(dbPath + ".enc", "half written");
        // SQLite looks for a "-wal" file beside a database of the same name, so an old one must
        // not be left to meet the new copy.
        writeFile(dbPath + ".enc-wal", "x");

        const QString key = DbSecurity::generateKey();
        DbSecurity::encryptPlainDatabase(dbPath, key);

        QVERIFY(!DbSecurity::isPlain(dbPath));
        QVERIFY(!QFile::exists(dbPath + ".enc"));
        QVERIFY(!QFile::exists(dbPath + ".enc-wal"));
        Db db = Db::open(dbPath);
        DbSecurity::applyKey(db, key);
        // user_version is kept in the file header and not in a table. A copy of the tables alone
        // would lose it, and the schema upgrade would then start from the wrong version.
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), 8);
        QCOMPARE(count(db, QStringLiteral("customers")), 3);
        QCOMPARE(count(db, QStringLiteral("orders")), 10);
        QCOMPARE(count(db, QStringLiteral("order_lines")), 10);
        QCOMPARE(db.scalar(QStringLiteral("select value from settings where key = 'laundry_name'")).toString(),
                 QStringLiteral("مغسلة الاختبار"));
    }

    void aFailedConversionKeepsThePlainFile()
    {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("laundry.db"));
        fixtures::createPlainDatabase(dbPath, 8);
        const QByteArray before = readFile(dbPath);
        // The temporary copy cannot be created: a folder stands in its place.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("laundry.db.enc/x")));
        // Any exception type will do; what counts is that the plain file is byte for byte the same
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(std::exception, DbSecurity::encryptPlainDatabase(dbPath, DbSecurity::generateKey()));
        QCOMPARE(readFile(dbPath), before);
        QVERIFY(DbSecurity::isPlain(dbPath));
    }

    // The encrypted copy is damaged between the export and its checks: the
    // conversion must refuse it, delete it and leave the plain file as it was.
    void aDamagedCopyIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("failure");
        // The fixture has ten order lines and the hook deletes one, so the message shows 9 in the
        // copy against 10 in the original.
        QTest::newRow("a table lost a row") << "rows" << "encryption check failed on table order_lines (9 != 10)";
        QTest::newRow("index pages overwritten") << "pages" << "integrity check failed";
    }
    void aDamagedCopyIsRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("laundry.db"));
        fixtures::createPlainDatabase(dbPath, 8);
        const QByteArray before = readFile(dbPath);
        const QString key = DbSecurity::generateKey();

        // Set only when the hook has reached its end. It proves that the copy really was damaged,
        // since the hook can return early.
        bool damaged = false;
        // Called by encryptPlainDatabase with the path of the temporary copy, after the export and
        // before its checks. The copy must still be at that path, not yet in place of the plain
        // file.
        auto damageCopy = [&](const QString &encPath) {
            if (damage == QLatin1String("rows")) {
                Db enc = Db::open(encPath);
                DbSecurity::applyKey(enc, key);
                // The row is deleted through a keyed connection, so the pages stay well formed and
                // only the row counts can reveal the loss.
                enc.run(QStringLiteral("delete from order_lines where id = (select max(id) from order_lines)"));
            } else {
                // The root page of an index that counting rows never reads: orders
                // has several, and its count goes through one of them only.
                qint64 root = 0, pageSize = 0;
                {
                    // The connection lives in a block of its own so that it is closed before the
                    // file is overwritten directly below.
                    Db enc = Db::open(encPath);
                    DbSecurity::applyKey(enc, key);
                    // SQLite names the index it uses for counting in the plan. That one is
                    // skipped, so the row count still works and the integrity check has to find
                    // the damage.
                    const QString plan = enc.query(QStringLiteral("explain query plan select count(*) c from \"orders\""))
                                             .constFirst().text(u"detail");
                    for (const Row &index : enc.query(QStringLiteral(
                             "select name, rootpage from sqlite_master where type = 'index' and tbl_name = 'orders'")))
                        if (!root && !plan.contains(index.text(u"name")))
                            root = index.integer(u"rootpage");
                    pageSize = enc.scalar(QStringLiteral("pragma page_size")).toLongLong();
                }
                // Without a suitable index the copy stays intact and the damaged flag stays false.
                if (!root)
                    return;
                QFile f(encPath);
                // Pages are numbered from 1, so page n begins at (n - 1) * pageSize. With root 5
                // and pages of 4096 bytes the write starts at 4 * 4096 + 100 = 16484, inside that
                // page.
                if (!f.open(QIODevice::ReadWrite) || !f.seek((root - 1) * pageSize + 100))
                    return;
                f.write(QByteArray(64, '\x5a'));
            }
            damaged = true;
        };
        try {
            DbSecurity::encryptPlainDatabase(dbPath, key, damageCopy);
            QFAIL("the damaged copy replaced the plain database");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
        QVERIFY(damaged);
        QCOMPARE(readFile(dbPath), before);
        QVERIFY(DbSecurity::isPlain(dbPath));
        QVERIFY(!QFile::exists(dbPath + ".enc"));
    }

    // The same text sealed twice gives different bytes, yet each result opens to the same secret.
    // Sealed files can therefore not be compared to find out whether they hold the same key.
    void protectorRoundTripsAndRejectsTampering()
    {
        const platform::LinuxKeyProtector p("machine", 7);
        const std::string secret(64, 'f');
        const platform::Bytes sealed = p.protect(secret);
        QVERIFY(sealed != p.protect(secret)); // a fresh nonce every time
        QCOMPARE(p.unprotect(sealed), secret);
        // Input cut to ten bytes must give the protector's own error, not a read past the end or
        // an empty secret.
        QVERIFY_THROWS_EXCEPTION(platform::KeyProtectionError, p.unprotect(sealed.substr(0, 10)));
        const platform::LinuxKeyProtector noMachine("", 7);
        try {
            noMachine.protect(secret);
            QFAIL("protected without a machine id");
        } catch (const platform::KeyProtectionError &e) {
            QCOMPARE(std::string(e.what()), std::string("AES-GCM protect failed (no machine id)"));
        }
    }
};

// As in the other test programs, no GUI application is created, and the .moc include must follow
// the class for its Q_OBJECT code.
QTEST_GUILESS_MAIN(TestDbSecurity)
#include "test_db_security.moc"
