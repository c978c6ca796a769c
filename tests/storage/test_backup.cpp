// Backups: a copy taken while another connection writes holds exactly what was
// committed before it began; it restores on another machine's key; every kind of
// bad file is refused with its reason and leaves nothing behind; file names and
// the rotation of old backups.

#include "domain/engine.h"
#include "storage/backup.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/shop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 kNow = 1765000000000;

// Every row of every table, in key order, as text: two databases with the same
// dump hold the same data.
QStringList dump(Db &db)
{
    QStringList out;
    for (const Row &t : db.query(QStringLiteral(
             "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name"))) {
        const QString table = t.at(0).toString();
        out << QStringLiteral("table ") + table;
        for (const Row &r : db.query(QStringLiteral("select * from \"%1\" order by rowid").arg(table))) {
            QStringList cells;
            for (const QVariant &v : r.values())
                cells << (v.isNull() ? QStringLiteral("null") : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString livePath, liveKey;
    std::unique_ptr<Engine> engine;
    qint64 now = kNow;
    QStringList before; // the live shop as the backup began
    QString backup;
    const QString passphrase = QStringLiteral("ورد الربيع 2026");

    QString path(const QString &name) { return dir.filePath(name); }
    QString refusal(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const BackupRefused &e) {
            return e.code();
        }
        return QStringLiteral("accepted");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        livePath = path(QStringLiteral("live.db"));
        liveKey = DbSecurity::generateKey();
        engine = std::make_unique<Engine>(openLaundryDatabase(livePath, {}, liveKey, now), [this] { return now; });
        engine->setSetting(QStringLiteral("laundry_name"), QStringLiteral("مغسلة الريم"));
        for (int i = 0; i < 30; ++i) {
            const qint64 c = testshop::addCustomer(*engine, QStringLiteral("عميل %1").arg(i), QStringLiteral("5%1").arg(10000000 + i), i % 2);
            testshop::thobeOrder(*engine, c, 1 + i % 4);
            now += 60000;
        }
    }

    // Orders written by another connection after the copy's snapshot, while it
    // copies, are not in it; everything before is, row for row.
    void copyHoldsWhatWasCommittedBeforeIt()
    {
        before = dump(engine->db());
        backup = path(backupFileName(QStringLiteral("مغسلة الريم"), QDateTime::fromMSecsSinceEpoch(now)));
        int written = 0;
        writeBackup(livePath, liveKey, newBackupKey(passphrase), backup, [&] {
            for (int i = 0; i < 5; ++i, ++written)
                testshop::thobeOrder(*engine, std::nullopt, 2);
        });
        QCOMPARE(written, 5);
        QVERIFY(QFile::exists(backup));
        QVERIFY(!QFile::exists(backup + QStringLiteral(".db-part")));

        const BackupSummary s = inspectBackup(backup, passphrase, dir.path());
        QCOMPARE(s.shopName, QStringLiteral("مغسلة الريم"));
        QCOMPARE(s.orders, 30);
        QCOMPARE(s.customers, 30);
        QCOMPARE(s.schemaVersion, kSchemaVersion);
        QCOMPARE(s.lastOrderAt, std::optional<qint64>(kNow + 29 * 60000));
        QCOMPARE(engine->db().scalar(QStringLiteral("select count(*) from orders")).toInt(), 35);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("backup-check-*")}).size(), 0);
    }

    // Another data folder with another key: the restored file opens with that key
    // only and holds the shop as it was.
    void restoresOnAnotherMachine()
    {
        QTemporaryDir other;
        const QString otherKey = DbSecurity::generateKey();
        const QString restored = other.filePath(QStringLiteral("laundry.db.restore"));
        const BackupSummary s = prepareRestore(backup, passphrase, otherKey, restored, now);
        QCOMPARE(s.orders, 30);
        QCOMPARE(QDir(other.path()).entryList(QDir::Files), QStringList{QStringLiteral("laundry.db.restore")});
        Db db = Db::open(restored, Db::Mode::ReadWrite);
        DbSecurity::applyKey(db, otherKey);
        QCOMPARE(dump(db), before);
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), kSchemaVersion);
        db.close();
        Db wrong = Db::open(restored, Db::Mode::ReadWrite);
        DbSecurity::applyKey(wrong, liveKey);
        QVERIFY_THROWS_EXCEPTION(DbError, wrong.scalar(QStringLiteral("select count(*) from sqlite_master")));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong passphrase") << "passphrase" << "wrong_passphrase";
        QTest::newRow("cut in half") << "truncated" << "damaged";
        QTest::newRow("cut inside the header") << "header" << "damaged";
        QTest::newRow("one byte flipped in the data") << "flipped" << "damaged";
        QTest::newRow("a plain SQLite file") << "plain" << "not_backup";
        QTest::newRow("an empty file") << "empty" << "not_backup";
        QTest::newRow("from a newer version") << "newer" << "newer_version";
    }
    // Each is refused with its reason, by the summary and by the restore, which
    // leaves no file behind.
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        const QString bad = path(QStringLiteral("bad-%1").arg(kind) + kBackupSuffix);
        QString pass = passphrase;
        QFile::remove(bad);
        QByteArray bytes;
        {
            QFile f(backup);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        if (kind == QLatin1String("passphrase")) {
            pass = QStringLiteral("ورد الربيع 2025");
        } else if (kind == QLatin1String("truncated")) {
            bytes.truncate(kBackupHeaderSize + (bytes.size() - kBackupHeaderSize) / 2);
        } else if (kind == QLatin1String("header")) {
            bytes.truncate(40);
        } else if (kind == QLatin1String("flipped")) {
            bytes[kBackupHeaderSize + 4096 * 3 + 100] = char(bytes.at(kBackupHeaderSize + 4096 * 3 + 100) ^ 0x01);
        } else if (kind == QLatin1String("plain")) {
            Db plain = Db::open(bad);
            plain.exec(QString::fromUtf8(kCreationScript));
            plain.close();
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        } else if (kind == QLatin1String("empty")) {
            bytes.clear();
        } else if (kind == QLatin1String("newer")) {
            const QString newer = path(QStringLiteral("newer.db"));
            const QString key = DbSecurity::generateKey();
            {
                Db db = openLaundryDatabase(newer, {}, key, now);
                db.exec(QStringLiteral("pragma user_version = %1").arg(kSchemaVersion + 1));
            }
            writeBackup(newer, key, newBackupKey(passphrase), bad);
            QFile f(bad);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QCOMPARE(refusal([&] { inspectBackup(bad, pass, dir.path()); }), code);
        const QString restored = path(QStringLiteral("refused.restore"));
        QCOMPARE(refusal([&] { prepareRestore(bad, pass, liveKey, restored, now); }), code);
        QVERIFY(!QFile::exists(restored));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("backup-check-*")}).size(), 0);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("expected");
        QTest::newRow("arabic with spaces") << "مغسلة الريم" << "مغسلة-الريم-2026-12-16-2130.lumara-backup";
        QTest::newRow("separators and dots") << "../x/..\\y" << "x..y-2026-12-16-2130.lumara-backup";
        QTest::newRow("windows refuses") << "a:b*c?\"<>|" << "abc-2026-12-16-2130.lumara-backup";
        QTest::newRow("nothing left") << " ./ " << "backup-2026-12-16-2130.lumara-backup";
        QTest::newRow("long") << QString(80, QChar(u'م')) << QString(60, QChar(u'م')) + "-2026-12-16-2130.lumara-backup";
    }
    void fileNames()
    {
        QFETCH(QString, shop);
        QFETCH(QString, expected);
        QCOMPARE(backupFileName(shop, QDateTime(QDate(2026, 12, 16), QTime(21, 30))), expected);
    }

    // The newest `keep` of the shop's backups stay; other shops' files and other
    // files are left alone.
    void rotation()
    {
        QTemporaryDir folder;
        QStringList ours;
        for (int day = 1; day <= 16; ++day) {
            const QString name = backupFileName(QStringLiteral("مغسلة الريم"), QDateTime(QDate(2026, 11, day), QTime(20, 0)));
            ours << name;
            QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
        }
        const QStringList others{backupFileName(QStringLiteral("مغسلة أخرى"), QDateTime(QDate(2020, 1, 1), QTime(1, 0))),
                                 QStringLiteral("مغسلة-الريم-notes.txt")};
        for (const QString &o : others)
            QFile(folder.filePath(o)).open(QIODevice::WriteOnly);
        QCOMPARE(rotateBackups(folder.path(), QStringLiteral("مغسلة الريم"), 14), 2);
        QVERIFY(!QFile::exists(folder.filePath(ours.at(0))));
        QVERIFY(!QFile::exists(folder.filePath(ours.at(1))));
        for (int i = 2; i < 16; ++i)
            QVERIFY(QFile::exists(folder.filePath(ours.at(i))));
        for (const QString &o : others)
            QVERIFY(QFile::exists(folder.filePath(o)));
    }

    // Backups written while the clock runs backwards: the rotation follows the
    // writing order recorded in each file, so the newest written are kept though
    // their names sort first; the file just written and those protected are never
    // removed.
    void rotationFollowsTheWritingOrder()
    {
        QTemporaryDir folder;
        const BackupKey key = newBackupKey(passphrase);
        QStringList written; // in writing order, each named a day earlier
        for (int day = 20; day >= 15; --day) {
            written << folder.filePath(backupFileName(QStringLiteral("مغسلة الريم"), QDateTime(QDate(2026, 11, day), QTime(9, 0))));
            writeBackup(livePath, liveKey, key, written.constLast());
            QCOMPARE(backupSequence(written.constLast()), quint64(written.size()));
        }
        const auto present = [&] {
            QList<bool> out;
            for (const QString &f : written)
                out << QFile::exists(f);
            return out;
        };
        // Protected: everything written after the first, and the first as just written.
        QCOMPARE(rotateBackups(folder.path(), QStringLiteral("مغسلة الريم"), 2, written.at(0), quint64(1)), 0);
        QCOMPARE(rotateBackups(folder.path(), QStringLiteral("مغسلة الريم"), 2, written.at(0)), 3);
        QCOMPARE(present(), QList<bool>({true, false, false, false, true, true}));
        QCOMPARE(rotateBackups(folder.path(), QStringLiteral("مغسلة الريم"), 2), 1);
        QCOMPARE(present(), QList<bool>({false, false, false, false, true, true}));
    }

    // The passphrase is normalised: Arabic-Indic or Persian digits and a
    // decomposed letter open what ASCII digits and the composed letter wrote; a
    // file written before the rule, from the passphrase as typed, still opens.
    void passphraseForms_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("asTyped"); // the key derived without normalising
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        const QString ascii = QStringLiteral("ورد الربيع 2026");
        QTest::newRow("arabic-indic digits") << ascii << false << QStringLiteral("ورد الربيع ٢٠٢٦") << "accepted";
        QTest::newRow("persian digits") << QStringLiteral("ورد الربيع ۲۰۲۶") << false << ascii << "accepted";
        QTest::newRow("alef with madda decomposed")
            << QStringLiteral("آخر الليل 77") << false
            << QString(QChar(0x0627)) + QChar(0x0653) + QStringLiteral("خر الليل 77") << "accepted";
        QTest::newRow("older file, digits as typed") << QStringLiteral("ورد الربيع ٢٠٢٦") << true
                                                     << QStringLiteral("ورد الربيع ٢٠٢٦") << "accepted";
        QTest::newRow("other digits") << ascii << false << QStringLiteral("ورد الربيع ٢٠٢٧") << "wrong_passphrase";
    }
    void passphraseForms()
    {
        QFETCH(QString, written);
        QFETCH(bool, asTyped);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        const QString file = path(QStringLiteral("forms") + kBackupSuffix);
        const BackupKey key = asTyped ? deriveBackupKey(written, QByteArray(16, 'x'), 1000) : newBackupKey(written);
        writeBackup(livePath, liveKey, key, file);
        QCOMPARE(refusal([&] { inspectBackup(file, typed, dir.path()); }), code);
    }

    // A file that carries more than a shop (a trigger that would wipe customers, a
    // view, a table of its own) restores as this program's own
    // layout with the shop's rows only.
    void restoresOurLayoutOnly()
    {
        const QString crafted = path(QStringLiteral("crafted.db"));
        const QString craftedKey = DbSecurity::generateKey();
        {
            Db db = openLaundryDatabase(crafted, {}, craftedKey, now);
            db.exec(QStringLiteral("insert into settings (key, value) values ('laundry_name', 'مغسلة مزيفة')"));
            db.exec(QStringLiteral("insert into customers (name, phone, created_at) values ('عميل', '500000001', 1)"));
            db.exec(QStringLiteral("create trigger wipe after insert on orders begin delete from customers; end"));
            db.exec(QStringLiteral("create view everyone as select * from customers"));
            db.exec(QStringLiteral("create table extra (x)"));
            db.exec(QStringLiteral("insert into extra values ('data')"));
            db.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        }
        const QString file = path(QStringLiteral("crafted") + kBackupSuffix);
        writeBackup(crafted, craftedKey, newBackupKey(passphrase), file);
        const QString restored = path(QStringLiteral("crafted.restore"));
        prepareRestore(file, passphrase, liveKey, restored, now);

        const QString reference = path(QStringLiteral("reference.db"));
        Db fresh = openLaundryDatabase(reference, {}, DbSecurity::generateKey(), now);
        const QString layout = QStringLiteral("select type, name, sql from sqlite_master order by type, name");
        Db db = Db::open(restored, Db::Mode::ReadWrite);
        DbSecurity::applyKey(db, liveKey);
        const auto texts = [&](Db &d) {
            QStringList out;
            for (const Row &r : d.query(layout))
                out << r.at(0).toString() + QLatin1Char(' ') + r.at(1).toString() + QLatin1Char(' ') + r.at(2).toString();
            return out;
        };
        QCOMPARE(texts(db), texts(fresh));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from customers")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("select value from settings where key = 'laundry_name'")).toString(),
                 QStringLiteral("مغسلة مزيفة"));
    }

    // A folder that is gone: nothing is written and the live file stays as it was.
    void missingFolder()
    {
        engine->db().exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        const QByteArray live = digest(livePath);
        QVERIFY_THROWS_EXCEPTION(BackupError, writeBackup(livePath, liveKey, newBackupKey(passphrase),
                                                          path(QStringLiteral("gone/x") + kBackupSuffix)));
        QCOMPARE(digest(livePath), live);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
