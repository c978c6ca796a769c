// A prepared restore put in place at start, on a real shop folder: the books it
// replaces are set aside apart from the upgrade copies and never deleted, and can
// be put back; a step that fails keeps the prepared restore for the next start; a
// prepared file that cannot be read is set aside and the books left alone; books
// that cannot be opened are moved aside byte for byte. A process killed at each
// step leaves the old books or the new ones, and the next start finishes.
//
// The program is also its own child: with RESTORE_KILL_AT set it puts the folder's
// prepared restore in place and kills itself at that step.

#include "app/startup.h"
#include "domain/engine.h"
#include "storage/backup.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/shop.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

constexpr qint64 kNow = 1765000000000; // 2025-12-06 08:46:40 in Riyadh
const QString kPassphrase = QStringLiteral("نخلة-الدار-77");

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The number of orders of the books at `path`, or -1 when they cannot be opened.
qint64 ordersIn(const QString &path, const QString &key)
{
    try {
        Db db = Db::open(path, Db::Mode::ReadWrite);
        DbSecurity::applyKey(db, key);
        return db.scalar(QStringLiteral("select count(*) from orders")).toLongLong();
    } catch (const std::exception &) {
        return -1;
    }
}

// A shop file at `path` holding `orders` orders, closed again.
void makeShop(const QString &path, const QString &key, int orders)
{
    Engine engine(openLaundryDatabase(path, {}, key, kNow), [] { return kNow; });
    for (int i = 0; i < orders; ++i)
        testshop::thobeOrder(engine, std::nullopt, 1);
}

const char *const kSteps[] = {"checked", "set_aside", "synced", "logs_removed", "renamed", "in_place"};

// The child: the folder's restore, killed at the step named by RESTORE_KILL_AT.
int killedAtStep(const QString &dbPath, const QString &key)
{
    const QByteArray step = qgetenv("RESTORE_KILL_AT");
    RestoreSteps steps;
    steps.reached = [&](const char *at) {
        if (step == at)
            std::raise(SIGKILL);
    };
    applyPendingRestore(dbPath, key, kNow + 1, steps);
    return 3; // the step was never reached
}

} // namespace

class TestRestoreAtStart : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString dbPath, key;

    // The live books (2 orders) and a prepared restore of a backup holding 5.
    void prepare()
    {
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));
        dbPath = dir.filePath(QStringLiteral("laundry.db"));
        key = DbSecurity::generateKey();
        makeShop(dbPath, key, 2);
        const QString other = dir.filePath(QStringLiteral("other.db"));
        const QString otherKey = DbSecurity::generateKey();
        makeShop(other, otherKey, 5);
        const QString backup = dir.filePath(QStringLiteral("shop") + kBackupSuffix);
        writeBackup(other, otherKey, newBackupKey(kPassphrase), backup);
        QFile::remove(other);
        prepareRestore(backup, kPassphrase, key, pendingRestoreFile(dbPath), kNow);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Three restores in a row with the upgrade copies' pool full: every set of
    // books replaced is still there, and undoing the last restore brings back the
    // books it replaced, setting the restored ones aside in turn.
    void restoresNeverDeleteTheBooksTheyReplace()
    {
        prepare();
        for (const char *old : {"laundry.db.before-v9-1", "laundry.db.before-v10-2", "laundry.db.before-v10-3"})
            QVERIFY(QFile::copy(dbPath, dir.filePath(QString::fromLatin1(old))));
        const QByteArray first = bytesOf(dbPath);
        QStringList asides;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) {
                makeShop(dir.filePath(QStringLiteral("next.db")), key, 7 + i);
                QVERIFY(QFile::rename(dir.filePath(QStringLiteral("next.db")), pendingRestoreFile(dbPath)));
            }
            const RestoreOutcome out = applyPendingRestore(dbPath, key, kNow + i);
            QCOMPARE(out.kind, RestoreOutcome::Kind::Applied);
            asides.prepend(out.aside);
        }
        QCOMPARE(restoreAsideFiles(dbPath), asides);
        QCOMPARE(bytesOf(asides.last()), first);
        QCOMPARE(ordersIn(asides.at(1), key), 5);
        QCOMPARE(ordersIn(asides.at(0), key), 8);
        QCOMPARE(ordersIn(dbPath, key), 9);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("laundry.db.before-v*")}).size(), 3);

        // Undo: the newest set-aside books come back, the current ones go aside.
        QVERIFY(prepareUndoRestore(dbPath));
        QVERIFY(!prepareUndoRestore(dbPath)); // one at a time
        const RestoreOutcome undone = applyPendingRestore(dbPath, key, kNow + 10);
        QCOMPARE(undone.kind, RestoreOutcome::Kind::Applied);
        QCOMPARE(ordersIn(dbPath, key), 8);
        QCOMPARE(ordersIn(undone.aside, key), 9);
        QCOMPARE(restoreAsideFiles(dbPath).size(), 3);
    }

    // A rename the system refuses (another program holds the file): the restore
    // waits for the next start, said why, and the books stay as they were.
    void aRefusedRenameKeepsTheRestore()
    {
        prepare();
        const QByteArray live = bytesOf(dbPath);
        RestoreSteps refuse;
        refuse.rename = [](const QString &, const QString &, QString *error) {
            *error = QStringLiteral("the file is in use by another process");
            return false;
        };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^restore postponed: could not rename")));
        const RestoreOutcome kept = applyPendingRestore(dbPath, key, kNow, refuse);
        QCOMPARE(kept.kind, RestoreOutcome::Kind::Kept);
        QVERIFY(kept.detail.contains(QStringLiteral("in use")));
        QVERIFY(QFile::exists(pendingRestoreFile(dbPath)));
        QCOMPARE(bytesOf(dbPath), live);

        const RestoreOutcome applied = applyPendingRestore(dbPath, key, kNow + 1);
        QCOMPARE(applied.kind, RestoreOutcome::Kind::Applied);
        QCOMPARE(ordersIn(dbPath, key), 5);
    }

    // A prepared file that cannot be read is no restore: it is set aside, not
    // deleted, and the books are left byte for byte.
    void anUnreadablePreparedFileIsSetAside()
    {
        prepare();
        const QByteArray live = bytesOf(dbPath);
        QFile garbage(pendingRestoreFile(dbPath));
        QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
        garbage.write(QByteArray(8192, 'z'));
        garbage.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^restore dropped: ")));
        const RestoreOutcome dropped = applyPendingRestore(dbPath, key, kNow + 5);
        QCOMPARE(dropped.kind, RestoreOutcome::Kind::Dropped);
        QVERIFY(!QFile::exists(pendingRestoreFile(dbPath)));
        QCOMPARE(bytesOf(dbPath + QStringLiteral(".restore-unusable-%1").arg(kNow + 5)), QByteArray(8192, 'z'));
        QCOMPARE(bytesOf(dbPath), live);
        QCOMPARE(applyPendingRestore(dbPath, key, kNow + 6).kind, RestoreOutcome::Kind::None);
    }

    // Books that cannot be opened (cut short) are moved aside untouched and the
    // backup's books take their place.
    void damagedBooksAreMovedAside()
    {
        prepare();
        QFile live(dbPath);
        QVERIFY(live.open(QIODevice::ReadWrite));
        QVERIFY(live.resize(live.size() / 2 + 100));
        live.close();
        const QByteArray damaged = bytesOf(dbPath);
        const RestoreOutcome out = applyPendingRestore(dbPath, key, kNow);
        QCOMPARE(out.kind, RestoreOutcome::Kind::Applied);
        QCOMPARE(bytesOf(out.aside), damaged);
        QCOMPARE(ordersIn(dbPath, key), 5);
    }

    // Killed at each step: the books at the database's name are the old ones or
    // the new ones (nothing, only while damaged books are being moved aside), and
    // the next start finishes the restore.
    void killedAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        for (const char *step : kSteps)
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void killedAtEachStep()
    {
        QFETCH(QString, step);
        prepare();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RESTORE_KILL_AT"), step);
        env.insert(QStringLiteral("RESTORE_DB"), dbPath);
        env.insert(QStringLiteral("RESTORE_KEY"), key);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit); // killed where asked

        const qint64 orders = ordersIn(dbPath, key);
        QVERIFY2(orders == 2 || orders == 5, qPrintable(QString::number(orders)));
        const RestoreOutcome next = applyPendingRestore(dbPath, key, kNow + 2);
        QCOMPARE(next.kind, orders == 5 ? RestoreOutcome::Kind::None : RestoreOutcome::Kind::Applied);
        QCOMPARE(ordersIn(dbPath, key), 5);
        // The old books are kept aside whatever the step.
        bool oldKept = false;
        for (const QString &aside : restoreAsideFiles(dbPath))
            oldKept = oldKept || ordersIn(aside, key) == 2;
        QVERIFY(oldKept);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("RESTORE_KILL_AT"))
        return killedAtStep(qEnvironmentVariable("RESTORE_DB"), qEnvironmentVariable("RESTORE_KEY"));
    QCoreApplication app(argc, argv);
    TestRestoreAtStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_restore_at_start.moc"
