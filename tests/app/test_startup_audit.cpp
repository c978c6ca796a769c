// The application as main() runs it, over a shop whose audit trail was changed
// in the file with its key (LAUNDRY_TEST_TAMPER: "edit" changes an entry,
// "delete" removes one): the home page is drawn, the check after the first
// frame finds the broken chain and the home page says where, and the shop works
// on (an order is taken and the trail goes on growing).
#include "app/app_state.h"
#include "common/services.h"
#include "domain/engine.h"
#include "platform/key_protector.h"
#include "shell/run_cashier.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/quick_items.h"
#include "support/shop.h"
#include "support/test_support.h"
#include "vocabulary/settings.h"

#include <QDir>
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

struct Run {
    int argc = 0;
    char **argv = nullptr;
    QString tamper;
    bool rootShown = false;
    int result = -1;
} run;

QString withoutMarks(QString text)
{
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

void collectTexts(QQuickItem *item, QStringList &out)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText"))
        out << withoutMarks(item->property("text").toString());
    for (QQuickItem *child : item->childItems())
        collectTexts(child, out);
}

QStringList windowTexts()
{
    QStringList texts;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (auto *quick = qobject_cast<QQuickWindow *>(w))
            collectTexts(quick->contentItem(), texts);
    return texts;
}

} // namespace

class TestStartupAudit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void brokenTrailIsSaidAndTheShopWorksOn()
    {
        const QString expected = run.tamper == QLatin1String("edit")
                                     ? QStringLiteral("سجل العمليات عُدِّل خارج البرنامج: القيد رقم 2 تغيّر")
                                     : QStringLiteral("سجل العمليات عُدِّل خارج البرنامج: القيد رقم 2 حُذف");
        const auto alertShown = [&] {
            for (const QString &t : windowTexts())
                if (t.startsWith(expected))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(alertShown(), 20000);
        QVERIFY(run.rootShown);
        // The frame, not the start-up error page.
        QVERIFY(!windowTexts().contains(QStringLiteral("تعذّر فتح قاعدة بيانات المغسلة")));

        AppState *state = AppService::published.data();
        QVERIFY(state);
        QVERIFY(state->auditBreak());
        const qint64 id = testshop::thobeOrder(state->engine(), std::nullopt, 2);
        QVERIFY(id > 0);
        state->engine().openShift(0);
        QCOMPARE(state->engine().db().scalar(QStringLiteral("select action from audit_log order by id desc limit 1")).toString(),
                 QStringLiteral("shift_opened"));
    }
};

namespace {

void scheduleChecks()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        TestStartupAudit test;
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
    run.tamper = qEnvironmentVariable("LAUNDRY_TEST_TAMPER", QStringLiteral("edit"));
    const QString folder = testsupport::useHomeForTheApplication(home.path());
    const QString dbPath = QDir(folder).filePath(QStringLiteral("laundry.db"));
    {
        const QString key = DbSecurity::loadOrCreateKey(false, false, QDir(folder).filePath(QStringLiteral("laundry.key")),
                                                        *platform::systemKeyProtector());
        Engine engine(openLaundryDatabase(dbPath, {}, key, kNow), [] { return kNow; });
        engine.setSetting(SettingKey::setupDone, QStringLiteral("1"));
        engine.setSetting(SettingKey::tourDone, QStringLiteral("1"));
        // Nothing leaves this machine: the relay at a closed loopback port.
        engine.setSetting(SettingKey::relayUrl, QStringLiteral("http://127.0.0.1:9"));
        // Three entries: the opening, a change of the deferred payment, the closing.
        engine.openShift(5000);
        engine.setSetting(SettingKey::allowDeferred, QStringLiteral("0"));
        engine.closeShift({{"cash", 5000}, {"card", 0}, {"transfer", 0}, {"other", 0}});
        // Someone with the key, past the triggers.
        engine.db().exec(QStringLiteral("drop trigger audit_log_no_update; drop trigger audit_log_no_delete"));
        engine.db().exec(run.tamper == QLatin1String("edit")
                             ? QStringLiteral("update audit_log set after = 'مسموح' where id = 2")
                             : QStringLiteral("delete from audit_log where id = 2"));
    }
    run.argc = argc;
    run.argv = argv;
    runCashier(argc, argv, [](QQuickWindow &) { run.rootShown = true; });
    return run.result;
}

#include "test_startup_audit.moc"
