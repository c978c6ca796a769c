// The application as main() runs it, over a data folder whose shop file has a
// page overwritten where the first screen never reads (inside an invoice kept
// for sending): the home page is drawn on the key's proof alone, then the check
// of the whole file finds the damage, the window goes to the start-up error page
// before anything is written, and offers a restore. The backup is checked and
// prepared there, and the program asks to start anew; the next start puts it in
// place, and the damaged file is kept beside it byte for byte.
#include "app/startup.h"
#include "domain/engine.h"
#include "platform/key_protector.h"
#include "storage/backup.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/quick_items.h"
#include "support/shop.h"
#include "support/test_support.h"
#include "vocabulary/settings.h"
#include "common/services.h"
#include "shell/startup_controller.h"
#include "shell/run_cashier.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <utility>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

constexpr qint64 kNow = 1765000000000;
const QString kPassphrase = QStringLiteral("نخلة-الدار-77");

struct Run {
    int argc = 0;
    char **argv = nullptr;
    QString folder, backup, key;
    QByteArray damaged;
    bool rootShown = false;
    bool startedAgain = false;
    int result = -1;
} run;

QString shopFile()
{
    return QDir(run.folder).filePath(QStringLiteral("laundry.db"));
}

QQuickItem *findInWindows(const QString &name)
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(w))
            if (QQuickItem *found = findItem(quick->contentItem(), name))
                return found;
    return nullptr;
}

QObject *findObject(const QString &name)
{
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (QObject *found = w->findChild<QObject *>(name))
            return found;
    return nullptr;
}

} // namespace

class TestStartupRestore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void damageFoundAfterTheFirstScreen()
    {
        QQuickItem *offer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((offer = findInWindows(QStringLiteral("startupRestore"))) && offer->isVisible(), 20000);
        QVERIFY(findInWindows(QStringLiteral("failureText"))
                    ->property("text").toString().startsWith(QStringLiteral("the shop's database file is damaged")));
        // The root screen was shown first: the key was proved, the damaged page unread.
        QVERIFY(run.rootShown);
        QVERIFY(!findInWindows(QStringLiteral("shell")));
        // Nothing was written: the file as it was, its log without a frame.
        QFile file(shopFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() == run.damaged, "the damaged file changed");
        QVERIFY(QFileInfo(shopFile() + QStringLiteral("-wal")).size() == 0);
    }

    void restoreFromTheErrorPage()
    {
        QQuickItem *offer = findInWindows(QStringLiteral("startupRestore"));
        QVERIFY(offer);
        QVERIFY(waitForFrame(offer->window()));
        tapItem(offer->window(), offer);

        QObject *panel = nullptr;
        QTRY_VERIFY((panel = findObject(QStringLiteral("startupRestorePanel"))));
        QVERIFY(QMetaObject::invokeMethod(panel, "inspect", Q_ARG(QString, run.backup), Q_ARG(QString, kPassphrase)));
        QTRY_VERIFY_WITH_TIMEOUT(panel->property("restorable").toBool(), 20000);
        QVERIFY(panel->property("summary").toStringList().join(u'\n').contains(QStringLiteral("الطلبات: 4")));
        QSignalSpy again(StartupService::published.data(), &StartupController::startRequested);
        QVERIFY(QMetaObject::invokeMethod(panel, "restore"));
        // Prepared; the program then closes to start anew (checked once it returned).
        QTRY_COMPARE_WITH_TIMEOUT(again.count(), 1, 20000);
        QVERIFY(QFile::exists(pendingRestoreFile(shopFile())));
    }
};

namespace {

void scheduleChecks()
{
    // For the application's run only, not for the next start's checks after it.
    static bool scheduled = false;
    if (std::exchange(scheduled, true))
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        TestStartupRestore test;
        run.result = QTest::qExec(&test, run.argc, run.argv);
        QCoreApplication::exit(0);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleChecks)

// The start after the restore: the backup's books in place, the damaged file
// beside them byte for byte.
class TestNextStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void restoredBooksInPlace()
    {
        QVERIFY(run.startedAgain);
        const DataFiles files(run.folder);
        RestoreOutcome outcome;
        {
            Db db = openShopDatabase(files, *platform::systemKeyProtector(), [] { return kNow + 60000; }, nullptr,
                                     &outcome);
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from orders")).toLongLong(), 4);
        }
        QCOMPARE(outcome.kind, RestoreOutcome::Kind::Applied);
        QFile aside(outcome.aside);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QVERIFY2(aside.readAll() == run.damaged, "the damaged file was not kept byte for byte");
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    run.folder = testsupport::useHomeForTheApplication(home.path());
    const QString dbPath = QDir(run.folder).filePath(QStringLiteral("laundry.db"));
    {
        // The shop as this machine keeps it: its key sealed for this user.
        run.key = DbSecurity::loadOrCreateKey(false, false, QDir(run.folder).filePath(QStringLiteral("laundry.key")),
                                              *platform::systemKeyProtector());
        Engine engine(openLaundryDatabase(dbPath, {}, run.key, kNow), [] { return kNow; });
        engine.setSetting(SettingKey::setupDone, QStringLiteral("1"));
        engine.setSetting(SettingKey::tourDone, QStringLiteral("1"));
        // Nothing leaves this machine: the relay at a closed loopback port.
        engine.setSetting(SettingKey::relayUrl, QStringLiteral("http://127.0.0.1:9"));
        for (int i = 0; i < 4; ++i)
            testshop::thobeOrder(engine, std::nullopt, 1);
    }
    run.backup = home.filePath(QStringLiteral("shop") + kBackupSuffix);
    writeBackup(dbPath, run.key, newBackupKey(kPassphrase), run.backup);
    qint64 before = 0, after = 0;
    {
        // Then an invoice kept for sending: its PDF fills pages no screen reads.
        Engine engine(openLaundryDatabase(dbPath, {}, run.key, kNow), [] { return kNow; });
        before = engine.db().scalar(QStringLiteral("pragma page_count")).toLongLong();
        engine.db().run(QStringLiteral("insert into message_outbox (template, to_phone, status, created_at, attachment, "
                                       "attachment_name) values ('invoice', '966500000001', 'delivered', ?, ?, 'x.pdf')"),
                        {kNow, QByteArray(200000, 'p')});
        after = engine.db().scalar(QStringLiteral("pragma page_count")).toLongLong();
        engine.db().exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
    }
    {
        // The disk overwrote one page in the middle of it.
        QFile file(dbPath);
        file.open(QIODevice::ReadWrite);
        file.seek(((before + after) / 2 - 1) * 4096);
        QByteArray noise(4096, '\0');
        for (char &c : noise)
            c = char(QRandomGenerator::global()->bounded(256));
        file.write(noise);
    }
    QFile file(dbPath);
    file.open(QIODevice::ReadOnly);
    run.damaged = file.readAll();
    file.close();
    run.argc = argc;
    run.argv = argv;

    runCashier(argc, argv, [](QQuickWindow &) { run.rootShown = true; }, [] { run.startedAgain = true; });
    if (run.result != 0)
        return run.result;
    QCoreApplication next(argc, argv);
    TestNextStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup_restore.moc"
