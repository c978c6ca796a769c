// The shop's backups as the application runs them: setting them up stores a key,
// never the passphrase; the tick writes at most one a day, after the day's first
// order or in the evening, and keeps the newest; a failing folder alerts from the
// second day; a prepared restore is put in place by the next start, with the
// current database copied aside, and a refused file changes nothing.

#include "app/app_state.h"
#include "app/backup_service.h"
#include "app/startup.h"
#include "domain/engine.h"
#include "fakes/fake_desktop.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/fixtures.h"
#include "support/shop.h"
#include "vocabulary/settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr qint64 kHour = 3600000;
constexpr qint64 kDay = 24 * kHour;
// 2025-12-06 08:46:40 in Riyadh.
constexpr qint64 kMorning = 1765000000000;

QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestBackupService : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString dbPath, key, folder;
    qint64 now = kMorning;
    std::unique_ptr<AppState> state;
    const QString passphrase = QStringLiteral("نخلة-الدار-77");

    BackupService &backups() { return state->backups(); }
    QStringList files() { return QDir(folder).entryList({QStringLiteral("*") + kBackupSuffix}, QDir::Files, QDir::Name); }
    // Runs the tick and waits for the outcome when one was due.
    bool tick()
    {
        if (!backups().due())
            return false;
        backups().tick();
        // A failure can be recorded before tick() returns.
        return QTest::qWaitFor([&] { return !backups().running(); }, 20000);
    }
    void openState()
    {
        state = std::make_unique<AppState>(openLaundryDatabase(dbPath, {}, key, now), QStringLiteral("1.4.2"),
                                           [this] { return now; }, [] { return qint64(0); },
                                           std::make_unique<FakeDesktop>(dir.filePath(QStringLiteral("dl")),
                                                                         std::make_shared<QStringList>()));
        state->setDatabaseFile(dbPath, key);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        dbPath = dir.filePath(QStringLiteral("laundry.db"));
        key = DbSecurity::generateKey();
        folder = dir.filePath(QStringLiteral("usb"));
        QVERIFY(QDir().mkpath(folder));
        openState();
        state->engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة الندى"));
    }

    void setUpRefusals_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("error");
        QTest::newRow("short passphrase") << "usb" << "ورد 12345" << "كلمة مرور النسخ 10 أحرف على الأقل";
        QTest::newRow("only digits") << "usb" << "١٢٣٤٥ 67890" << "كلمة مرور النسخ لا تكون أرقاماً فقط: أضف كلمات أو حروفاً";
        QTest::newRow("missing folder") << "gone" << "ورد الربيع 12" << "اختر مجلداً موجوداً للنسخ";
    }
    void setUpRefusals()
    {
        QFETCH(QString, where);
        QFETCH(QString, pass);
        QFETCH(QString, error);
        QFuture<QString> f = backups().configure(dir.filePath(where), pass, 14);
        QString message;
        try {
            f.waitForFinished();
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, error);
        QVERIFY(!backups().status().configured);
    }

    // Setting up stores the derived key and writes a first backup that the
    // passphrase opens; no setting holds the passphrase.
    void setUpWritesTheFirstBackup()
    {
        QFuture<QString> f = backups().configure(folder, passphrase, 2);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 20000);
        const QString file = f.result();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("مغسلة-الندى-2025-12-06-0846.lumara-backup"));
        const BackupService::Status s = backups().status();
        QVERIFY(s.configured);
        QCOMPARE(s.lastAt, std::optional<qint64>(now));
        for (const Row &r : state->engine().db().query(QStringLiteral("select value from settings")))
            QVERIFY(!r.at(0).toString().contains(passphrase));
        QCOMPARE(inspectBackup(file, passphrase, dir.path()).shopName, QStringLiteral("مغسلة الندى"));
    }

    // One a day: not again the same day; the next morning only once an order is
    // taken, or from the evening on; the two newest kept.
    void onceADay()
    {
        testshop::thobeOrder(state->engine(), std::nullopt, 2);
        now += 3 * kHour;
        QVERIFY(!tick()); // today has one
        now += 21 * kHour; // the next morning, nothing sold yet
        QVERIFY(!tick());
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QVERIFY(tick());
        QCOMPARE(files().size(), 2);
        QVERIFY(!tick());
        now += kDay + 10 * kHour; // the day after, at 18:46, no order
        QVERIFY(tick());
        QCOMPARE(files(), QStringList({QStringLiteral("مغسلة-الندى-2025-12-07-0846.lumara-backup"),
                                       QStringLiteral("مغسلة-الندى-2025-12-08-1846.lumara-backup")}));
    }

    // The folder is gone: the first day's failure is kept quietly, retried after an
    // hour; a failure on the next day raises the alert; a success clears it.
    void failingFolderAlertsFromTheSecondDay()
    {
        QVERIFY(QDir(folder).removeRecursively());
        now += 16 * kHour; // 2025-12-09 10:46, an order taken
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QVERIFY(tick());
        BackupService::Status s = backups().status();
        QCOMPARE(s.failingSince, std::optional<qint64>(now));
        QVERIFY(s.lastError.contains(QStringLiteral("folder")));
        QVERIFY(!backups().status().alertSince.has_value());
        now += kHour / 2;
        QVERIFY(!backups().due());
        now += kDay;
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QVERIFY(tick());
        QVERIFY(backups().status().alertSince.has_value());
        QVERIFY(QDir().mkpath(folder));
        now += 2 * kHour;
        QVERIFY(tick());
        QVERIFY(!backups().status().alertSince.has_value());
        QCOMPARE(backups().status().failingSince, std::nullopt);
        QCOMPARE(files().size(), 1);
    }

    // A refused file: nothing pending, the live file unchanged. A good one: the next
    // start copies the current database aside and opens the backup's shop.
    void restoreOnTheNextStart()
    {
        const QString good = QDir(folder).filePath(files().constLast());
        const qint64 ordersInBackup = inspectBackup(good, passphrase, dir.path()).orders;
        testshop::thobeOrder(state->engine(), std::nullopt, 3); // after the backup
        state->engine().db().exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        const QByteArray live = digest(dbPath);

        QFuture<BackupSummary> refused = backups().prepareRestore(good, QStringLiteral("wrong passphrase"));
        QString code;
        try {
            refused.waitForFinished();
        } catch (const BackupRefused &e) {
            code = e.code();
        }
        QCOMPARE(code, QStringLiteral("wrong_passphrase"));
        QVERIFY(!QFile::exists(backups().pendingRestorePath()));
        QCOMPARE(digest(dbPath), live);

        QFuture<BackupSummary> prepared = backups().prepareRestore(good, passphrase);
        QTRY_VERIFY_WITH_TIMEOUT(prepared.isFinished(), 20000);
        QCOMPARE(prepared.result().orders, ordersInBackup);
        QVERIFY(QFile::exists(backups().pendingRestorePath()));

        state.reset(); // the application closes
        now += kHour;
        const RestoreOutcome outcome = applyPendingRestore(dbPath, key, now);
        QCOMPARE(outcome.kind, RestoreOutcome::Kind::Applied);
        QVERIFY(!QFile::exists(pendingRestoreFile(dbPath)));
        QCOMPARE(outcome.aside, restoreAsideFile(dbPath, now));
        QCOMPARE(digest(outcome.aside), live);
        openState();
        QCOMPARE(state->engine().db().scalar(QStringLiteral("select count(*) from orders")).toLongLong(), ordersInBackup);
    }

    // A backup written by an older version restores and is brought up to date on
    // open, like any old file.
    void olderBackupMigrates()
    {
        QTemporaryDir old;
        const QString oldDb = old.filePath(QStringLiteral("old.db"));
        const QString oldKey = DbSecurity::generateKey();
        fixtures::createPlainDatabase(oldDb, 6);
        DbSecurity::encryptPlainDatabase(oldDb, oldKey);
        const QString file = old.filePath(QStringLiteral("old") + kBackupSuffix);
        writeBackup(oldDb, oldKey, newBackupKey(passphrase), file);
        QCOMPARE(inspectBackup(file, passphrase, old.path()).schemaVersion, 6);

        const QString target = old.filePath(QStringLiteral("laundry.db"));
        const QString newKey = DbSecurity::generateKey();
        prepareRestore(file, passphrase, newKey, pendingRestoreFile(target), now);
        applyPendingRestore(target, newKey, now);
        Db db = openLaundryDatabase(target, {}, newKey, now);
        QCOMPARE(db.scalar(QStringLiteral("pragma user_version")).toInt(), kSchemaVersion);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from orders")).toInt(), 10);
    }

    // Each of the flows below backs up into a folder of its own.
    QStringList filesIn(const QString &where)
    {
        return QDir(where).entryList({QStringLiteral("*") + kBackupSuffix}, QDir::Files, QDir::Name);
    }
    QString configureIn(const QString &name, int keep)
    {
        const QString where = dir.filePath(name);
        QDir().mkpath(where);
        QFuture<QString> f = backups().configure(where, passphrase, keep);
        if (!QTest::qWaitFor([&] { return f.isFinished(); }, 20000))
            return {};
        f.waitForFinished();
        return where;
    }
    QString stamp() { return QDateTime::fromMSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd-HHmm")); }
    QString named(const QString &when) { return QStringLiteral("مغسلة-الندى-") + when + kBackupSuffix; }

    // A clock that falls back a year writes backups whose names sort first; the
    // rotation keeps the newest written all the same. A clock set ahead once
    // leaves a last backup in the future, which holds no backup back once the
    // clock is right.
    void clockFallsBackThenIsSetAhead()
    {
        now = kMorning + 40 * kDay; // 2026-01-15 08:46
        const QString usb = configureIn(QStringLiteral("clock"), 2);
        QVERIFY(!usb.isEmpty());
        const QString first = stamp();
        now += kDay;
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QVERIFY(tick());
        const QString second = stamp();
        QCOMPARE(filesIn(usb), QStringList({named(first), named(second)}));

        now -= 365 * kDay; // the motherboard's battery: 2025-01-16
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QVERIFY(tick());
        const QString third = stamp();
        QCOMPARE(filesIn(usb), QStringList({named(third), named(second)}));
        now += kDay;
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QVERIFY(tick());
        QCOMPARE(filesIn(usb), QStringList({named(third), named(stamp())}));

        now += 800 * kDay; // set ahead once, to 2027
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QVERIFY(tick());
        now -= 799 * kDay; // put right the next day: the last backup is ahead of it
        QVERIFY(!backups().due()); // nothing sold yet today
        QCOMPARE(backups().status().staleness, BackupService::Staleness::Fresh);
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QVERIFY(tick());
        QCOMPARE(backups().status().lastAt, std::optional<qint64>(now));
        QCOMPARE(backups().status().failingSince, std::nullopt);
    }

    // The day's last order is backed up: once the counter has been quiet half an
    // hour after sales, at most every three hours, and when the window closes
    // with anything sold since the last backup.
    void lastOrderOfTheDay()
    {
        now = kMorning + 50 * kDay; // 2026-01-25 08:46
        const QString usb = configureIn(QStringLiteral("evening"), 14);
        QVERIFY(!usb.isEmpty());
        const auto at = [&](int hour, int minute) {
            now = kMorning + 50 * kDay + (hour - 8) * kHour + (minute - 46) * 60000;
        };
        at(9, 16);
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        at(10, 16);
        QVERIFY(!backups().due()); // quiet an hour, but the last backup is recent
        at(11, 16);
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        at(11, 40);
        QVERIFY(!backups().due()); // busy
        at(13, 16);
        QVERIFY(tick());
        at(13, 31);
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        at(13, 51);
        QVERIFY(!backups().due());
        at(16, 51);
        QVERIFY(tick());
        at(19, 51);
        QVERIFY(!backups().due()); // nothing sold since
        QVERIFY(!backups().backUpBeforeClose());
        QCOMPARE(filesIn(usb).size(), 3);
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        at(19, 55);
        QVERIFY(backups().backUpBeforeClose());
        QCOMPARE(filesIn(usb).size(), 4);
        QCOMPARE(backups().status().lastAt, std::optional<qint64>(now));
        QVERIFY(!backups().backUpBeforeClose());
    }

    // The last good backup is stale when sales of more than two days are in none,
    // or when its file is gone (deleted, or the USB stick pulled out).
    void staleBackups()
    {
        now = kMorning + 60 * kDay;
        const QString usb = configureIn(QStringLiteral("stale"), 14);
        QVERIFY(!usb.isEmpty());
        QFuture<bool> there = backups().checkLastFile();
        QTRY_VERIFY(there.isFinished());
        QCOMPARE(there.result(), true);
        now += 3 * kDay;
        QCOMPARE(backups().status().staleness, BackupService::Staleness::Fresh); // nothing sold since
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        QCOMPARE(backups().status().staleness, BackupService::Staleness::Old);

        QVERIFY(QDir(usb).removeRecursively());
        QSignalSpy recorded(&backups(), &BackupService::recorded);
        QFuture<bool> look = backups().checkLastFile();
        QTRY_VERIFY(look.isFinished());
        QCOMPARE(look.result(), false);
        QCOMPARE(backups().status().staleness, BackupService::Staleness::FileGone);
        QCOMPARE(recorded.count(), 1);

        QVERIFY(QDir().mkpath(usb));
        QFuture<QString> again = backups().backupNow();
        QTRY_VERIFY_WITH_TIMEOUT(again.isFinished(), 20000);
        QCOMPARE(backups().status().staleness, BackupService::Staleness::Fresh);
    }

    // A write that never ends (a stalled network share) is given up after the
    // limit and counted as a failure; its late end changes nothing recorded.
    void hangingWriteIsGivenUp()
    {
        auto gate = std::make_shared<QSemaphore>();
        backups().setWriter(
            [gate](const QString &p, const QString &k, const BackupKey &b, const QString &to) {
                gate->acquire();
                writeBackup(p, k, b, to);
            },
            300);
        QFuture<QString> stalled = backups().backupNow();
        QTRY_VERIFY_WITH_TIMEOUT(stalled.isFinished(), 5000);
        QVERIFY_THROWS_EXCEPTION(BackupError, stalled.waitForFinished());
        QVERIFY(!backups().running());
        const BackupService::Status failed = backups().status();
        QVERIFY(failed.lastError.contains(QStringLiteral("given up")));
        QCOMPARE(failed.failingSince, std::optional<qint64>(now));
        gate->release();
        QVERIFY(waitForBackupWrites(20000));
        QTest::qWait(50); // the late end's continuation
        QCOMPARE(backups().status().lastError, failed.lastError);
        backups().setWriter({});
        QFuture<QString> next = backups().backupNow();
        QTRY_VERIFY_WITH_TIMEOUT(next.isFinished(), 20000);
        QCOMPARE(backups().status().failingSince, std::nullopt);
    }

    // After a restore, backups holding newer data than the restored one outlive
    // the rotation until a backup is made on purpose, or for a week.
    void newerBackupsOutliveARestore_data()
    {
        QTest::addColumn<bool>("onPurpose");
        QTest::newRow("until a backup on purpose") << true;
        QTest::newRow("for a week") << false;
    }
    void newerBackupsOutliveARestore()
    {
        QFETCH(bool, onPurpose);
        now = kMorning + (onPurpose ? 70 : 90) * kDay;
        const QString usb = configureIn(onPurpose ? QStringLiteral("purpose") : QStringLiteral("week"), 2);
        QVERIFY(!usb.isEmpty());
        QStringList written{filesIn(usb).constFirst()};
        const auto dailyBackup = [&] {
            now += kDay;
            testshop::thobeOrder(state->engine(), std::nullopt, 1);
            if (!tick())
                return false;
            written << QFileInfo(backups().status().lastFile).fileName();
            return true;
        };
        QVERIFY(dailyBackup());
        QVERIFY(dailyBackup());
        QCOMPARE(filesIn(usb), QStringList({written.at(1), written.at(2)}));

        // The owner restores the older of the two.
        QFuture<BackupSummary> prepared = backups().prepareRestore(QDir(usb).filePath(written.at(1)), passphrase);
        QTRY_VERIFY_WITH_TIMEOUT(prepared.isFinished(), 20000);
        prepared.waitForFinished();
        state.reset();
        QCOMPARE(applyPendingRestore(dbPath, key, now).kind, RestoreOutcome::Kind::Applied);
        openState();

        QVERIFY(dailyBackup());
        QVERIFY(dailyBackup());
        QCOMPARE(filesIn(usb), QStringList({written.at(2), written.at(3), written.at(4)}));
        if (onPurpose) {
            now += kHour;
            QFuture<QString> deliberate = backups().backupNow();
            QTRY_VERIFY_WITH_TIMEOUT(deliberate.isFinished(), 20000);
            written << QFileInfo(deliberate.result()).fileName();
        } else {
            now += 6 * kDay;
            QVERIFY(dailyBackup());
        }
        QCOMPARE(filesIn(usb), QStringList({written.at(4), written.at(5)}));
    }
};

QTEST_GUILESS_MAIN(TestBackupService)
#include "test_backup_service.moc"
