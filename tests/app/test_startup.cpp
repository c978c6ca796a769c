// The start-up chain over a real data folder: first start, later starts, lost or
// foreign keys, damaged files, plain files of older versions, and upgrade copies.
#include "storage/schema.h"
#include "app/startup.h"
#include "storage/db_security.h"
#include "support/fixtures.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// The folder's files, without the write-ahead log files of a database still open.
QStringList folderListing(const QString &dir)
{
    QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    files.removeIf([](const QString &f) { return f.endsWith(QLatin1String("-wal")) || f.endsWith(QLatin1String("-shm")); });
    return files;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    qint64 now = 1760000000000;
    std::unique_ptr<platform::KeyProtector> protector = machineProtector();

    Db start(const DataFiles &files) { return openShopDatabase(files, *protector, [this] { return now; }); }

    // Start-up must fail with `text`, leaving every file exactly as it was.
    void expectFailureKeepingFiles(const DataFiles &files, const QString &textStart)
    {
        const QStringList before = folderListing(files.dir);
        const QByteArray db = readFile(files.database), key = readFile(files.keyFile);
        try {
            start(files);
            QFAIL("start-up succeeded");
        } catch (const std::exception &e) {
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(textStart), e.what());
        }
        QCOMPARE(folderListing(files.dir), before);
        QCOMPARE(readFile(files.database), db);
        QCOMPARE(readFile(files.keyFile), key);
    }

private Q_SLOTS:
    void firstAndSecondStart_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain folder") << "Lumara";
        QTest::newRow("single quote in the path") << "Lumara's data";
    }

    void firstAndSecondStart()
    {
        QFETCH(QString, folder);
        QTemporaryDir tmp;
        const DataFiles files(tmp.filePath(folder));
        QVERIFY(QDir().mkpath(files.dir));
        {
            Db db = start(files);
            QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), kSchemaVersion);
            QCOMPARE(count(db, QStringLiteral("plans")), 2);
            db.run(QStringLiteral("insert into settings values ('laundry_name', 'مغسلة')"));
        }
        QCOMPARE(folderListing(files.dir), QStringList({"laundry.db", "laundry.key"}));
        QVERIFY(!DbSecurity::isPlain(files.database));
        try {
            Db plain = Db::open(files.database, Db::Mode::ReadOnly);
            plain.scalar(QStringLiteral("select count(*) from sqlite_master"));
            QFAIL("the database reads without its key");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("file is not a database"));
        }

        const QByteArray key = readFile(files.keyFile);
        Db again = start(files);
        QCOMPARE(again.scalar(QStringLiteral("select value from settings where key = 'laundry_name'")).toString(),
                 QStringLiteral("مغسلة"));
        QCOMPARE(readFile(files.keyFile), key);
    }

    void aDeletedKeyFileIsALostKey()
    {
        QTemporaryDir tmp;
        const DataFiles files(tmp.path());
        start(files);
        QVERIFY(QFile::remove(files.keyFile));
        expectFailureKeepingFiles(files, QStringLiteral("the database key is missing from the key store"));
    }

    void garbageOrForeignKeyFilesStopStartUp()
    {
        QTemporaryDir tmp;
        const DataFiles files(tmp.path());
        start(files);
        const QByteArray good = readFile(files.keyFile);

        writeFile(files.keyFile, QByteArray("this is not a protected key at all, just text"));
        expectFailureKeepingFiles(files, QStringLiteral("AES-GCM unprotect failed"));

        writeFile(files.keyFile, good);
        protector = machineProtector("another-pc");
        expectFailureKeepingFiles(files, QStringLiteral("AES-GCM unprotect failed"));
        protector = machineProtector();
        start(files); // the right key file on the right machine still opens
    }

    void aDamagedDatabaseStopsStartUp()
    {
        QTemporaryDir tmp;
        const DataFiles files(tmp.path());
        start(files);
        QByteArray bytes = readFile(files.database);
        for (int i = 0; i < 4096 && i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        writeFile(files.database, bytes);
        expectFailureKeepingFiles(files, QStringLiteral("file is not a database"));
    }

    void aPlainOlderDatabaseIsEncryptedUpgradedAndCopied()
    {
        QTemporaryDir tmp;
        const DataFiles files(tmp.path());
        fixtures::createPlainDatabase(files.database, 7);
        {
            Db db = start(files);
            QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), kSchemaVersion);
            QCOMPARE(count(db, QStringLiteral("orders")), 10);
            QCOMPARE(count(db, QStringLiteral("customers")), 3);
        }
        QVERIFY(!DbSecurity::isPlain(files.database));
        const QString copy = QStringLiteral("laundry.db.before-v7-%1").arg(now);
        QCOMPARE(folderListing(files.dir), QStringList({"laundry.db", copy, "laundry.key"}));
        // The copy is of the file before the upgrade (already encrypted, still version 7).
        {
            Db before = Db::open(QDir(files.dir).filePath(copy));
            Db current = start(files); // and the next start opens the converted file as it is
            Q_UNUSED(current);
            const QString key = DbSecurity::loadOrCreateKey(true, false, files.keyFile, *protector);
            DbSecurity::applyKey(before, key);
            QCOMPARE(before.scalar(QStringLiteral("pragma user_version")).toInt(), 7);
        }
        QCOMPARE(folderListing(files.dir).size(), 3); // no second copy
    }

    void theCheckedInVersion4FileUpgrades()
    {
        QTemporaryDir tmp;
        const DataFiles files(tmp.path());
        QVERIFY(QFile::copy(fixtures::checkedInV4(), files.database));
        QFile::setPermissions(files.database, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(DbSecurity::isPlain(files.database));
        Db db = start(files);
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), kSchemaVersion);
        QCOMPARE(count(db, QStringLiteral("customers")), 3);
        QCOMPARE(count(db, QStringLiteral("orders")), 10);
        QCOMPARE(count(db, QStringLiteral("order_lines"), QStringLiteral("item_name = 'ثوب صوف'")), 10);
        QCOMPARE(count(db, QStringLiteral("items"), QStringLiteral("name = 'ثوب صوف' and active = 0")), 1);
        QCOMPARE(count(db, QStringLiteral("plans")), 0); // plans are seeded into new files only
        QVERIFY(folderListing(files.dir).contains(QStringLiteral("laundry.db.before-v4-%1").arg(now)));
    }

    void onlyTheThreeCopiesThatSortLastRemain()
    {
        QTemporaryDir tmp;
        const DataFiles files(tmp.path());
        for (const char *old : {"laundry.db.before-v10-1700000000000", "laundry.db.before-v8-1600000000000",
                                "laundry.db.before-v10-1800000000000", "laundry.db.before-v1-1900000000000"})
            writeFile(QDir(files.dir).filePath(QString::fromLatin1(old)), "old");
        QVERIFY(QDir(files.dir).mkdir(QStringLiteral("laundry.db.before-v0-folder")));
        Db db = start(files);
        backupBeforeUpgrade(db, files.database, 9, 1650000000000);
        // Compared as text: v9 and v8 outrank v10 and v1.
        QCOMPARE(folderListing(files.dir),
                 QStringList({"laundry.db", "laundry.db.before-v10-1800000000000", "laundry.db.before-v8-1600000000000",
                              "laundry.db.before-v9-1650000000000", "laundry.key"}));
        QVERIFY(QFileInfo(QDir(files.dir).filePath(QStringLiteral("laundry.db.before-v0-folder"))).isDir());
        QCOMPARE(readFile(QDir(files.dir).filePath(QStringLiteral("laundry.db.before-v9-1650000000000"))),
                 readFile(files.database));
    }

    void aFailedCopyIsLoggedAndTheUpgradeGoesOn()
    {
        QTemporaryDir tmp;
        const DataFiles files(tmp.path());
        fixtures::createPlainDatabase(files.database, 9);
        // A folder already has the copy's name, so the copy fails.
        QVERIFY(QDir(files.dir).mkdir(QStringLiteral("laundry.db.before-v9-%1").arg(now)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^backup before upgrade failed: ")));
        Db db = start(files);
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), kSchemaVersion);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
