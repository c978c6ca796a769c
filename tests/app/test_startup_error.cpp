// The application as main() runs it, over a data folder whose encrypted database
// has lost its key file: the window leaves the splash for the start-up error page
// with the failure's text, and no file in the folder is touched.
#include "storage/db_security.h"
#include "support/quick_items.h"
#include "support/test_support.h"
#include "shell/run_cashier.h"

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

// The texts drawn by the window's text items, in tree order.
void collectTexts(QQuickItem *item, QStringList &out)
{
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))
        out << item->property("text").toString();
    for (QQuickItem *child : item->childItems())
        collectTexts(child, out);
}


} // namespace

class TestStartupError : public QObject {
    Q_OBJECT

public:
    TestStartupError(QString folder, QMap<QString, QByteArray> before)
        : folder_(std::move(folder)), before_(std::move(before))
    {
    }

private Q_SLOTS:
    void errorPageShowsTheFailure()
    {
        // The chain runs once the splash has been drawn; the page replaces it.
        QQuickItem *failure = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((failure = findFailureText()), 20000);
        QCOMPARE(failure->property("text").toString(), QStringLiteral("the database key is missing from the key store"));
        // Selectable, so the clerk can copy it for support, and not editable.
        QVERIFY(failure->property("selectByMouse").toBool());
        QVERIFY(failure->property("readOnly").toBool());

        QStringList texts;
        collectTexts(failure->window()->contentItem(), texts);
        QCOMPARE(texts, (QStringList{QStringLiteral("تعذّر فتح قاعدة بيانات المغسلة"),
                                     QStringLiteral("البيانات مشفّرة ومرتبطة بهذا الجهاز وحسابه. لا تحذف الملفات، "
                                                    "وتواصل مع مزوّد الخدمة."),
                                     QStringLiteral("the database key is missing from the key store")}));
        QVERIFY(!findItem(failure->window()->contentItem(), QStringLiteral("setupPage")));
        // A missing key is no case for a backup: no restore is offered.
        QVERIFY(!findItem(failure->window()->contentItem(), QStringLiteral("startupRestore"))->isVisible());
        QVERIFY(!findItem(failure->window()->contentItem(), QStringLiteral("shell")));
    }

    void nothingWasDeletedOrChanged()
    {
        QMap<QString, QByteArray> after = testsupport::folderSnapshot(folder_);
        // The running copy's lock on the folder, gone when it ends.
        QVERIFY(after.remove(QStringLiteral("laundry.lock")) == 1);
        // No key made, no copy, no file removed.
        QCOMPARE(after.keys(), QStringList{QStringLiteral("laundry.db")});
        QVERIFY2(after.value(QStringLiteral("laundry.db")) == before_.value(QStringLiteral("laundry.db")),
                 "the database file changed");
    }

private:
    static QQuickItem *findFailureText()
    {
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (auto *quick = qobject_cast<QQuickWindow *>(w))
                if (QQuickItem *found = findItem(quick->contentItem(), QStringLiteral("failureText")))
                    return found;
        return nullptr;
    }

    QString folder_;
    QMap<QString, QByteArray> before_;
};

namespace {

struct Run {
    int argc = 0;
    char **argv = nullptr;
    QString folder;
    QMap<QString, QByteArray> before;
    int result = -1;
} run;

// The checks start with the application's event loop, whatever the window does;
// they end it when they are done.
void scheduleChecks()
{
    QTimer::singleShot(0, qApp, [] {
        TestStartupError test(run.folder, run.before);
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
    {
        // An encrypted shop database whose key file is gone.
        Db db = Db::open(QDir(run.folder).filePath(QStringLiteral("laundry.db")));
        DbSecurity::applyKey(db, DbSecurity::generateKey());
        db.exec(QStringLiteral("create table t (x); insert into t values (1);"));
    }
    run.before = testsupport::folderSnapshot(run.folder);
    run.argc = argc;
    run.argv = argv;

    // The application exactly as main() runs it.
    runCashier(argc, argv);
    return run.result;
}

#include "test_startup_error.moc"
