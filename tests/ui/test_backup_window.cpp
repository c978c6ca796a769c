// The backup card in the real window over a shop kept in a file: the warning
// while nothing is set up, setting up (a passphrase typed differently twice is
// refused, its strength said as it is typed) with the first backup written, then
// the restore dialog refusing a wrong passphrase, showing what the file holds
// beside the current books (newer orders, another shop's name in red), and after
// the question preparing the restore and asking the application to start again.

#include "app/app_state.h"
#include "app/startup.h"
#include "app/backup_service.h"
#include "common/feedback.h"
#include "fakes/fake_desktop.h"
#include "shell/startup_controller.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/window_fixture.h"
#include "support/shop.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

class TestBackupWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    qint64 now = 1765000000000;
    std::unique_ptr<AppState> state;
    WindowFixture w;
    const QString passphrase = QStringLiteral("سدرة-المنتهى-9");

    QQuickItem *item(const QString &name) { return findItem(w.window->contentItem(), name); }
    // Popups' contents are found among the window's QObject children.
    QQuickItem *inDialog(const QString &name) { return w.window->findChild<QQuickItem *>(name); }
    // A dialog's form field's text input.
    QQuickItem *input(const QString &name) { return WindowFixture::input(inDialog(name)); }
    // A page reads what changed while it was hidden when it is shown again: each
    // read below shows its destination first, as the clerk would.
    void show(int destination)
    {
        w.navigation()->setProperty("currentIndex", destination);
    }
    QString panelTitle()
    {
        show(8);
        return item(QStringLiteral("backupTitle"))->property("text").toString();
    }
    // The home page's alert lines, as read (without the marks that keep numbers in order).
    QString homeAlerts()
    {
        show(0);
        QStringList texts;
        for (QQuickItem *line : WindowFixture::allItems(item(QStringLiteral("page_0")), QStringLiteral("alertLine")))
            texts << line->property("text").toString();
        return plain(texts.join(u'\n'));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString dbPath = dir.filePath(QStringLiteral("laundry.db"));
        const QString key = DbSecurity::generateKey();
        state = std::make_unique<AppState>(openLaundryDatabase(dbPath, {}, key, now), QStringLiteral("1.4.2"),
                                           [this] { return now; }, [] { return qint64(0); },
                                           std::make_unique<FakeDesktop>(dir.filePath(QStringLiteral("dl")),
                                                                         std::make_shared<QStringList>()));
        state->setDatabaseFile(dbPath, key);
        Engine &engine = state->engine();
        engine.setSetting(SettingKey::setupDone, QStringLiteral("1"));
        engine.setSetting(SettingKey::tourDone, QStringLiteral("1"));
        engine.setSetting(SettingKey::laundryName, QStringLiteral("مغسلة السحاب"));
        for (int i = 0; i < 3; ++i)
            testshop::thobeOrder(engine, testshop::addCustomer(engine, QStringLiteral("عميل %1").arg(i),
                                                               QStringLiteral("50000000%1").arg(i), false), 2);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("usb"))));
        configureApplication();
        QVERIFY(w.open(*state, QSize(1280, 2600)));
        QObject *nav = nullptr;
        QTRY_VERIFY(nav = w.window->findChild<QObject *>(QStringLiteral("navigation")));
        nav->setProperty("currentIndex", 8);
        QTRY_VERIFY(item(QStringLiteral("backupCard")));
    }

    void setUpThenRestore()
    {
        QTRY_COMPARE(panelTitle(), QStringLiteral("لا توجد نسخة احتياطية"));
        w.tap(item(QStringLiteral("backupSetUp")));
        QTRY_VERIFY(inDialog(QStringLiteral("backupFolder")) && inDialog(QStringLiteral("backupFolder"))->isVisible());
        QTRY_VERIFY(input(QStringLiteral("backupFolder"))->hasActiveFocus());
        inDialog(QStringLiteral("backupFolder"))->setProperty("text", dir.filePath(QStringLiteral("usb")));
        const auto strength = [&] { return inDialog(QStringLiteral("backupStrength"))->property("text").toString(); };
        QVERIFY(!inDialog(QStringLiteral("backupStrength"))->isVisible());
        inDialog(QStringLiteral("backupPassphrase"))->setProperty("text", QStringLiteral("١٢٣٤٥٦٧٨٩٠١"));
        QTRY_COMPARE(strength(), QStringLiteral("قوة كلمة المرور: ضعيفة: أرقام فقط، أضف كلمات أو حروفاً"));
        inDialog(QStringLiteral("backupPassphrase"))->setProperty("text", QStringLiteral("سدرة 12"));
        QTRY_COMPARE(strength(), QStringLiteral("قوة كلمة المرور: ضعيفة: 10 أحرف على الأقل"));
        inDialog(QStringLiteral("backupPassphrase"))->setProperty("text", passphrase);
        QTRY_COMPARE(strength(), QStringLiteral("قوة كلمة المرور: قوية"));
        inDialog(QStringLiteral("backupPassphraseAgain"))->setProperty("text", passphrase + QStringLiteral("x"));
        w.tap(inDialog(QStringLiteral("backupSetupSave")));
        QTRY_COMPARE(w.feedback.snackText(), QStringLiteral("كلمتا المرور غير متطابقتين"));
        QVERIFY(!state->backups().status().configured);

        inDialog(QStringLiteral("backupPassphraseAgain"))->setProperty("text", passphrase);
        inDialog(QStringLiteral("backupKeep"))->setProperty("value", 7);
        // Enter in the repeated passphrase saves, as the button does.
        input(QStringLiteral("backupPassphraseAgain"))->forceActiveFocus();
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w.feedback.snackText(), QStringLiteral("تم حفظ أول نسخة احتياطية"), 20000);
        QTRY_VERIFY(!w.window->findChild<QObject *>(QStringLiteral("backupSetupDialog"))->property("visible").toBool());
        QTRY_COMPARE(panelTitle(), QStringLiteral("النسخ الاحتياطي التلقائي يعمل"));
        const QString file = state->backups().status().lastFile;
        QVERIFY(QFile::exists(file));
        QCOMPARE(state->backups().status().keep, 7);

        // "تغيير" opens on the stored folder and count, the passphrase empty.
        w.tap(item(QStringLiteral("backupSetUp")));
        QObject *setup = w.window->findChild<QObject *>(QStringLiteral("backupSetupDialog"));
        QTRY_VERIFY(setup->property("opened").toBool());
        QCOMPARE(inDialog(QStringLiteral("backupFolder"))->property("text").toString(), dir.filePath(QStringLiteral("usb")));
        QCOMPARE(inDialog(QStringLiteral("backupKeep"))->property("value").toInt(), 7);
        QCOMPARE(inDialog(QStringLiteral("backupPassphrase"))->property("text").toString(), QString());
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTRY_VERIFY(!setup->property("visible").toBool());

        w.tap(item(QStringLiteral("restoreOpen")));
        QTRY_VERIFY(inDialog(QStringLiteral("restoreFile")) && inDialog(QStringLiteral("restoreFile"))->isVisible());
        QTRY_VERIFY(input(QStringLiteral("restoreFile"))->hasActiveFocus());
        inDialog(QStringLiteral("restoreFile"))->setProperty("text", file);
        inDialog(QStringLiteral("restorePassphrase"))->setProperty("text", QStringLiteral("ليست هي"));
        w.tap(inDialog(QStringLiteral("restoreCheck")));
        QTRY_COMPARE_WITH_TIMEOUT(inDialog(QStringLiteral("restoreError"))->property("text").toString(),
                                  QStringLiteral("كلمة مرور النسخة غير صحيحة"), 20000);
        QVERIFY(!inDialog(QStringLiteral("restoreConfirm"))->isVisible());

        // Since the backup: two orders, and the shop renamed.
        now += 60000;
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        testshop::thobeOrder(state->engine(), std::nullopt, 1);
        state->engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة الغيمة"));
        inDialog(QStringLiteral("restorePassphrase"))->setProperty("text", passphrase);
        input(QStringLiteral("restorePassphrase"))->forceActiveFocus();
        QTest::keyClick(w.window, Qt::Key_Return); // Enter after the passphrase checks the file
        QTRY_VERIFY_WITH_TIMEOUT(inDialog(QStringLiteral("restoreSummary"))->isVisible(), 20000);
        const QStringList summary = w.window->findChild<QObject *>(QStringLiteral("backupPanel"))->property("summary").toStringList();
        QVERIFY2(summary.join(u'\n').contains(QStringLiteral("الطلبات: 3")), qPrintable(summary.join(u'\n')));
        QVERIFY(summary.join(u'\n').contains(QStringLiteral("مغسلة السحاب")));
        QObject *panel = w.window->findChild<QObject *>(QStringLiteral("backupPanel"));
        const QString comparison = panel->property("comparison").toStringList().join(u'\n');
        QVERIFY2(comparison.contains(QStringLiteral("2 طلب على هذا الجهاز أحدث من النسخة")), qPrintable(comparison));
        QQuickItem *otherShop = inDialog(QStringLiteral("restoreOtherShop"));
        QTRY_VERIFY(otherShop->isVisible());
        QCOMPARE(otherShop->property("text").toString(),
                 QStringLiteral("تنبيه: هذه النسخة لمغسلة «مغسلة السحاب»، وبيانات هذا الجهاز لمغسلة «مغسلة الغيمة»"));

        QSignalSpy restart(state.get(), &AppState::restartRequested);
        w.tap(inDialog(QStringLiteral("restoreConfirm")));
        QTRY_VERIFY(w.feedback.confirmOpen());
        const QString question = w.feedback.confirmMessage().remove(QChar(0x200E)).remove(QChar(0x200F));
        QVERIFY2(question.contains(QStringLiteral("ويُحفظ جانباً 2 طلب أحدث منها")), qPrintable(question));
        QVERIFY(question.contains(QStringLiteral("والنسخة لمغسلة أخرى «مغسلة السحاب»")));
        w.feedback.answer(true);
        QTRY_COMPARE_WITH_TIMEOUT(restart.count(), 1, 20000);
        QVERIFY(QFile::exists(state->backups().pendingRestorePath()));
        QFile::remove(state->backups().pendingRestorePath());
        (void)w.window->findChild<QObject *>(QStringLiteral("restoreDialog"))->setProperty("visible", false);
    }

    // The folder goes missing: the card says so at the first failure; the home
    // page's alert comes only when a second day fails too.
    void failingFolderOnTheCardAndHome()
    {
        const QString gone = dir.filePath(QStringLiteral("usb-gone"));
        state->engine().setSetting(SettingKey::backupFolder, gone);
        auto failOnce = [&] {
            QSignalSpy recorded(&state->backups(), &BackupService::recorded);
            testshop::thobeOrder(state->engine(), std::nullopt, 1);
            QVERIFY(state->backups().due());
            state->backups().tick();
            QVERIFY(QTest::qWaitFor([&] { return recorded.count() == 1; }, 20000));
            state->notify();
        };
        now += 86400000;
        failOnce();
        QTRY_COMPARE(panelTitle(), QStringLiteral("تعذّر النسخ الاحتياطي"));
        QVERIFY(!homeAlerts().contains(QStringLiteral("النسخ الاحتياطي")));
        now += 86400000;
        failOnce();
        QTRY_VERIFY2(homeAlerts().contains(QStringLiteral("تعذّر النسخ الاحتياطي التلقائي منذ 2025-12-07")), qPrintable(homeAlerts()));
    }

    // "نسخ الآن" when the stored set-up cannot be read: the error snack, no escape
    // through the window.
    void unreadableSetUpIsSaid()
    {
        QObject *panel = w.window->findChild<QObject *>(QStringLiteral("backupPanel"));
        QSignalSpy failed(panel, SIGNAL(failed(QString)));
        state->engine().db().exec(QStringLiteral("alter table settings rename to settings_away"));
        QVERIFY(QMetaObject::invokeMethod(panel, "backupNow"));
        state->engine().db().exec(QStringLiteral("alter table settings_away rename to settings"));
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.constFirst().constFirst().toString().startsWith(QStringLiteral("تعذّر الحفظ")));
        QVERIFY(!panel->property("busy").toBool());
    }

    // Books a restore replaced are kept aside: the card offers to put them back,
    // which makes them the prepared restore and asks for the restart.
    void undoRestoreFromTheCard()
    {
        const QString dbPath = dir.filePath(QStringLiteral("laundry.db"));
        show(8);
        QVERIFY(!item(QStringLiteral("undoRestore"))->isVisible());
        state->engine().db().exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        const QString aside = restoreAsideFile(dbPath, now - 1000);
        QVERIFY(QFile::copy(dbPath, aside));
        state->notify();
        w.feedback.hideSnack();
        QSignalSpy restart(state.get(), &AppState::restartRequested);
        // The question of the restore before was answered from here, its dialog left open.
        QObject *question = w.window->findChild<QObject *>(QStringLiteral("confirmDialog"));
        QMetaObject::invokeMethod(question, "close");
        QTRY_VERIFY(!question->property("visible").toBool());
        // The card's new button row lies below the old window's edge: the whole tab in view.
        w.window->resize(1280, 3200);
        QTRY_COMPARE(w.window->height(), 3200);
        QQuickItem *undo = item(QStringLiteral("undoRestore"));
        QTRY_VERIFY(undo->isVisible() && undo->mapToScene(QPointF(0, undo->height())).y() < w.window->height());
        w.tap(undo);
        QTRY_VERIFY(w.feedback.confirmOpen());
        w.feedback.answer(true);
        QTRY_COMPARE(restart.count(), 1);
        QVERIFY(!QFile::exists(aside));
        QVERIFY(QFile::exists(pendingRestoreFile(dbPath)));
        QTRY_COMPARE(w.feedback.snackText(), QStringLiteral("جارٍ إعادة تشغيل التطبيق على البيانات السابقة..."));
        QVERIFY(QFile::remove(pendingRestoreFile(dbPath)));
    }

    // A restore that could not be put in place at start is said on the home page,
    // with what to do.
    void postponedRestoreOnTheHomePage()
    {
        state->setRestoreOutcome({RestoreOutcome::Kind::Kept, QStringLiteral("the file is in use"), {}});
        state->notify();
        QTRY_VERIFY2(homeAlerts().contains(QStringLiteral("لم تُستعد النسخة الاحتياطية بعد")), qPrintable(homeAlerts()));
        QVERIFY(homeAlerts().contains(QStringLiteral("the file is in use")));
        QVERIFY(homeAlerts().contains(QStringLiteral("أعد تشغيله")));
        state->setRestoreOutcome({});
    }

    // The last backup's file is gone (the USB stick pulled out): the card and the
    // home page say so at the next look at the folder, with no write in between.
    void goneBackupFileOnTheCardAndHome()
    {
        state->engine().setSetting(SettingKey::backupFolder, dir.filePath(QStringLiteral("usb")));
        QFuture<QString> written = state->backups().backupNow();
        QTRY_VERIFY_WITH_TIMEOUT(written.isFinished(), 20000);
        QVERIFY(!homeAlerts().contains(QStringLiteral("ملف آخر نسخة")));
        QVERIFY(QFile::remove(written.result()));
        state->backups().tick();
        QTRY_VERIFY2(homeAlerts().contains(QStringLiteral("ملف آخر نسخة احتياطية غير موجود في مجلد النسخ")),
                     qPrintable(homeAlerts()));
        QTRY_COMPARE(panelTitle(), QStringLiteral("ملف آخر نسخة احتياطية غير موجود"));
    }
};

QTEST_MAIN(TestBackupWindow)
#include "test_backup_window.moc"
