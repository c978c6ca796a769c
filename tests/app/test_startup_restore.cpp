// The application as main() runs it, over a data folder whose shop file was cut
// short: the start-up error page offers a restore, the backup is checked and
// put in place, the application starts on it, and the damaged file is kept
// beside it byte for byte.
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
#include "window_setup.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

constexpr qint64 kNow = 1765000000000;
const QString kPassphrase = QStringLiteral("نخلة-الدار-77");

struct Run {
    int argc = 0;
    char **argv = nullptr;
    QString folder, backup, key;
    QByteArray damaged;
    int result = -1;
} run;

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
    void restoreFromTheErrorPage()
    {
        QQuickItem *offer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((offer = findInWindows(QStringLiteral("startupRestore"))) && offer->isVisible(), 20000);
        QVERIFY(findInWindows(QStringLiteral("failureText"))
                    ->property("text").toString().startsWith(QStringLiteral("the shop's database file is damaged")));
        QVERIFY(waitForFrame(offer->window()));
        tapItem(offer->window(), offer);

        QObject *panel = nullptr;
        QTRY_VERIFY((panel = findObject(QStringLiteral("startupRestorePanel"))));
        QVERIFY(QMetaObject::invokeMethod(panel, "inspect", Q_ARG(QString, run.backup), Q_ARG(QString, kPassphrase)));
        QTRY_VERIFY_WITH_TIMEOUT(panel->property("restorable").toBool(), 20000);
        QVERIFY(panel->property("summary").toStringList().join(u'\n').contains(QStringLiteral("الطلبات: 4")));
        QVERIFY(QMetaObject::invokeMethod(panel, "restore"));

        // The chain runs again and the window reaches the shop.
        QTRY_VERIFY_WITH_TIMEOUT(findInWindows(QStringLiteral("shell")), 20000);
        const QString db = QDir(run.folder).filePath(QStringLiteral("laundry.db"));
        const QStringList asides = restoreAsideFiles(db);
        QCOMPARE(asides.size(), 1);
        QFile aside(asides.first());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QVERIFY2(aside.readAll() == run.damaged, "the damaged file was not kept byte for byte");
        Db restored = Db::open(db, Db::Mode::ReadWrite);
        DbSecurity::applyKey(restored, run.key);
        QCOMPARE(restored.scalar(QStringLiteral("select count(*) from orders")).toLongLong(), 4);
    }
};

namespace {

void scheduleChecks()
{
    QTimer::singleShot(0, qApp, [] {
        TestStartupRestore test;
        run.result = QTest::qExec(&test, run.argc, run.argv);
        QCoreApplication::exit(0);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleChecks)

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
    {
        // The disk cut the file short.
        QFile file(dbPath);
        file.open(QIODevice::ReadWrite);
        file.resize(file.size() / 2 + 100);
    }
    QFile file(dbPath);
    file.open(QIODevice::ReadOnly);
    run.damaged = file.readAll();
    file.close();
    run.argc = argc;
    run.argv = argv;

    runCashier(argc, argv);
    return run.result;
}

#include "test_startup_restore.moc"
