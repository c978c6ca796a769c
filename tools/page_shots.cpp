// Renders every screen of the window over a copy of a demo data folder, for
// people to look at:
//   page_shots <data folder made by demo_data> <output folder>
// At 1280 × 800 and 800 × 900 it writes setup, home (with the tax and update
// banners, and scrolled to its end), each destination, the counter with a full
// cart (and its sheet on the narrow window) and the dialog after the order, the
// on-screen invoice of a plain and of a tax order (invoice-plain, invoice-tax),
// the help page's tabs (about-contact, about-privacy, about-terms, about-app),
// the guided tour's offer (tour-intro) and its eight steps (tour-1 … tour-8),
// the settings' laundry tab (settings-laundry), its tax card in each body
// (tax-incomplete, tax-off, tax-on) and the tax report (tax-report),
// the orders list filtered to the ready orders (orders-ready), the scan page
// with outcomes (scan-page) and a scan's green message (scan-snack), an order's page in each status (order-page, order-ready, order-ready-walkin,
// order-ready-paid, order-delivered-debt, order-cancelled-tax), a customer's
// page on each tab with its editor showing an error, the customer picker, the
// debts page (debts) with its settlement refusing an amount (debts-settle-error),
// the subscriptions page (subscriptions), the plan editor (plan-editor) and the
// activation dialog (activate-plan), the backup card and the restore dialog
// (backup-*, restore-*), the "المزيد" sheet, the waiting overlay and the
// required-update page as <name>-<width>x<height>.png. The data folder itself is
// not touched: the tool works on a copy. The release answers come from a local
// fake service.

#include "app/app_state.h"
#include "app/backup_service.h"
#include "app/startup.h"
#include "customers/customer_records.h"
#include "domain/repository.h"
#include "common/record_list_model.h"
#include "vocabulary/settings.h"
#include "fakes/fake_relay.h"
#include "common/feedback.h"
#include "platform/key_protector.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "shell/startup_controller.h"
#include "shell/run_cashier.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPromise>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <memory>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

QByteArray manifest(const char *latest, const char *minSupported)
{
    return QByteArray("{\"latest\":\"") + latest + "\",\"min_supported\":\"" + minSupported +
           "\",\"notes\":[\"تحسين سرعة الطباعة\",\"إصلاح عرض الفواتير\"],"
           "\"windows\":{\"file\":\"lumara.zip\",\"sha256\":\"\"}}";
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <data folder> <output folder>\n", argv[0]);
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    configureApplication();

    QTemporaryDir work;
    for (const char *name : {"laundry.db", "laundry.key"})
        if (!QFile::copy(source.filePath(QString::fromLatin1(name)), work.filePath(QString::fromLatin1(name)))) {
            std::fprintf(stderr, "cannot copy %s from %s\n", name, argv[1]);
            return 1;
        }

    FakeRelay relay;
    if (!relay.listen())
        return 1;
    relay.enqueue("/v1/app", 200, manifest("9.1.0", "0.0.0"));

    StartupController startup;
    Feedback feedback;
    std::unique_ptr<AppState> state;
    try {
        const auto protector = platform::systemKeyProtector();
        QString key;
        state = std::make_unique<AppState>(openShopDatabase(DataFiles(work.path()), *protector, wallClock(), &key),
                                           QStringLiteral("1.0.0"));
        state->setDatabaseFile(DataFiles(work.path()).database, key);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    Engine &engine = state->engine();
    engine.setSetting(SettingKey::relayUrl, relay.baseUrl());
    engine.setSetting(SettingKey::relayAccessKey, QStringLiteral("shots"));
    // Switched on for VAT without a number: the tax banner shows.
    engine.setSetting(SettingKey::taxPlan, QStringLiteral("vat"));
    engine.setSetting(SettingKey::taxVatNumber, QString());
    engine.setSetting(SettingKey::taxLocalVat, QString());
    engine.setSetting(SettingKey::setupDone, QStringLiteral("0"));

    QQmlApplicationEngine qml;
    if (!loadMainWindow(qml, startup))
        return 1;
    publishAppState(*state);
    publishFeedback(feedback);
    startup.setReady();
    auto *window = qobject_cast<QQuickWindow *>(qml.rootObjects().constFirst());

    QString suffix;
    auto shoot = [&](const QString &name) {
        QTest::qWait(400);
        const QString path = out.filePath(name + suffix + QStringLiteral(".png"));
        if (!window->grabWindow().save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        else
            std::printf("%s\n", qPrintable(path));
    };
    auto navigation = [&]() -> QObject * { return window->findChild<QObject *>(QStringLiteral("navigation")); };

    // The counter with a full cart (in its sheet on a narrow window), then the
    // order made of it and the dialog after it.
    auto shootCounter = [&](QObject *nav, bool narrow) {
        nav->setProperty("currentIndex", 1);
        QTest::qWait(100);
        QObject *desk = window->findChild<QObject *>(QStringLiteral("orderDesk"));
        auto *grid = desk ? desk->property("items").value<RecordListModel *>() : nullptr;
        if (!grid || grid->count() < 4)
            return;
        for (int row = 0; row < 4; ++row)
            for (int n = 0; n <= row % 3; ++n)
                QMetaObject::invokeMethod(desk, "addItem", Q_ARG(qint64, grid->rows().at(row).at(0).toLongLong()));
        QMetaObject::invokeMethod(desk, "chooseType", Q_ARG(QString, QStringLiteral("express")));
        QMetaObject::invokeMethod(desk, "addItem", Q_ARG(qint64, grid->rows().at(0).at(0).toLongLong()));
        QMetaObject::invokeMethod(desk, "chooseType", Q_ARG(QString, QStringLiteral("wash_iron")));
        for (const CustomerView &c : state->repo().customers({}))
            if (c.credit > 0 && c.credit < 3000) {
                QMetaObject::invokeMethod(desk, "pickCustomer", Q_ARG(QVariantMap, customerRecord(c)));
                break;
            }
        QMetaObject::invokeMethod(desk, "setUseCredit", Q_ARG(bool, true));
        QMetaObject::invokeMethod(desk, "setDiscountText", Q_ARG(QString, QStringLiteral("2")));
        QMetaObject::invokeMethod(desk, "chooseSpecial", Q_ARG(QString, QStringLiteral("starch")), Q_ARG(QString, QStringLiteral("light")));
        QMetaObject::invokeMethod(desk, "setPaidNow", Q_ARG(bool, true));
        shoot(QStringLiteral("order-cart"));
        if (narrow) {
            if (auto *sheet = window->findChild<QObject *>(QStringLiteral("cartSheet"))) {
                QMetaObject::invokeMethod(sheet, "open");
                shoot(QStringLiteral("order-sheet"));
                QMetaObject::invokeMethod(sheet, "close");
                QTest::qWait(300);
            }
        }
        QMetaObject::invokeMethod(desk, "create");
        QTest::qWait(1500);
        shoot(QStringLiteral("order-done"));
        if (auto *done = window->findChild<QObject *>(QStringLiteral("orderDone")))
            QMetaObject::invokeMethod(done, "close");
        QTest::qWait(300);
    };

    bool released = false;
    QObject::connect(state.get(), &AppState::updateCheckFinished, [&] { released = true; });
    state->checkUpdate(true);
    if (!QTest::qWaitFor([&] { return released; }, 5000))
        qWarning("the fake release service did not answer; the update banner may be missing");

    // The backup card in its four bodies (backup-none, backup-working,
    // backup-failed, backup-stale), the set-up dialog (backup-setup) and the restore dialog with a file's summary and with each
    // refusal (restore-summary, restore-wrong, restore-damaged, restore-newer,
    // restore-not-backup), the card scrolled into view; made at the first width,
    // the bodies set again from the stored outcome at the second.
    const QString usb = work.filePath(QStringLiteral("usb"));
    QDir().mkpath(usb);
    const QString backupPass = QStringLiteral("نخلة-الدار-77");
    QString goodBackup, backupKeyHex;
    auto backupShots = [&](bool first) {
        auto settle = [&](const std::function<bool()> &done) { (void)QTest::qWaitFor(done, 60000); };
        auto showCard = [&] {
            navigation()->setProperty("currentIndex", 6);
            if (auto *tabs = window->findChild<QObject *>(QStringLiteral("settingsTabs")))
                tabs->setProperty("currentIndex", 0);
            QTest::qWait(600);
            if (auto *tab = window->findChild<QObject *>(QStringLiteral("laundryTab"))) {
                const qreal end = tab->property("contentHeight").toReal() - tab->property("height").toReal();
                tab->setProperty("contentY", std::max<qreal>(0, end));
            }
        };
        feedback.hideSnack();
        if (!first)
            engine.setSetting(SettingKey::backupKey, QString());
        state->notify();
        showCard();
        shoot(QStringLiteral("backup-none"));
        if (first) {
            QFuture<QString> made = state->backups().configure(usb, backupPass, 14);
            settle([&] { return made.isFinished(); });
            goodBackup = state->backups().status().lastFile;
            backupKeyHex = engine.setting(SettingKey::backupKey).value_or(QString());
        } else {
            engine.setSetting(SettingKey::backupKey, backupKeyHex);
            engine.setSetting(SettingKey::backupFailingSince, QString());
        }
        state->notify();
        feedback.hideSnack();
        showCard();
        shoot(QStringLiteral("backup-working"));
        if (first) {
            engine.setSetting(SettingKey::backupFolder, work.filePath(QStringLiteral("usb-unplugged")));
            QFuture<QString> failed = state->backups().backupNow();
            settle([&] { return failed.isFinished(); });
            engine.setSetting(SettingKey::backupFolder, usb);
        } else {
            engine.setSetting(SettingKey::backupFailingSince, QString::number(engine.clock() - 3600000));
        }
        state->notify();
        feedback.hideSnack();
        showCard();
        shoot(QStringLiteral("backup-failed"));
        engine.setSetting(SettingKey::backupFailingSince, QString());
        // Stale: the last good backup three days old with orders since.
        const QString lastAt = engine.setting(SettingKey::backupLastAt).value_or(QString());
        engine.setSetting(SettingKey::backupLastAt, QString::number(engine.clock() - 3 * 86400000LL));
        state->notify();
        showCard();
        shoot(QStringLiteral("backup-stale"));
        engine.setSetting(SettingKey::backupLastAt, lastAt);
        state->notify();
        // The set-up dialog with a passphrase typed: its strength line.
        if (auto *setUp = window->findChild<QObject *>(QStringLiteral("backupSetUp")))
            QMetaObject::invokeMethod(setUp, "clicked");
        QTest::qWait(300);
        if (auto *field = window->findChild<QObject *>(QStringLiteral("backupPassphrase")))
            field->setProperty("text", QStringLiteral("نخلة الدار"));
        shoot(QStringLiteral("backup-setup"));
        if (auto *dialog = window->findChild<QObject *>(QStringLiteral("backupSetupDialog")))
            QMetaObject::invokeMethod(dialog, "close");
        QTest::qWait(300);

        // The files each refusal is shown for.
        const QString damaged = work.filePath(QStringLiteral("damaged") + kBackupSuffix);
        const QString newer = work.filePath(QStringLiteral("newer") + kBackupSuffix);
        const QString notBackup = work.filePath(QStringLiteral("notes.txt"));
        if (first) {
            QFile::copy(goodBackup, damaged);
            QFile(damaged).resize(QFileInfo(goodBackup).size() / 2 + 1000);
            const QString db = work.filePath(QStringLiteral("newer.db"));
            const QString k = DbSecurity::generateKey();
            {
                Db small = openLaundryDatabase(db, {}, k, engine.clock());
                small.exec(QStringLiteral("pragma user_version = %1").arg(kSchemaVersion + 1));
            }
            writeBackup(db, k, newBackupKey(backupPass), newer);
            QFile f(notBackup);
            f.open(QIODevice::WriteOnly);
            f.write("not a backup\n");
        }
        auto *panel = window->findChild<QObject *>(QStringLiteral("backupPanel"));
        const std::pair<QString, std::pair<QString, QString>> cases[] = {
            {QStringLiteral("restore-summary"), {goodBackup, backupPass}},
            {QStringLiteral("restore-wrong"), {goodBackup, QStringLiteral("كلمة أخرى")}},
            {QStringLiteral("restore-damaged"), {damaged, backupPass}},
            {QStringLiteral("restore-newer"), {newer, backupPass}},
            {QStringLiteral("restore-not-backup"), {notBackup, backupPass}},
        };
        for (const auto &[name, input] : cases) {
            const auto &[file, passphrase] = input;
            if (auto *open = window->findChild<QObject *>(QStringLiteral("restoreOpen")))
                QMetaObject::invokeMethod(open, "clicked");
            QTest::qWait(300);
            if (auto *field = window->findChild<QObject *>(QStringLiteral("restoreFile")))
                field->setProperty("text", file);
            if (auto *field = window->findChild<QObject *>(QStringLiteral("restorePassphrase")))
                field->setProperty("text", passphrase);
            // The summary beside books of another name: the red warning.
            const QString shopName = engine.setting(SettingKey::laundryName).value_or(QString());
            if (name == QLatin1String("restore-summary"))
                engine.setSetting(SettingKey::laundryName, QStringLiteral("مغسلة أخرى"));
            if (panel) {
                QMetaObject::invokeMethod(panel, "inspect", Q_ARG(QString, file), Q_ARG(QString, passphrase));
                settle([&] { return !panel->property("busy").toBool(); });
            }
            engine.setSetting(SettingKey::laundryName, shopName);
            shoot(name);
            if (auto *dialog = window->findChild<QObject *>(QStringLiteral("restoreDialog")))
                QMetaObject::invokeMethod(dialog, "close");
            QTest::qWait(300);
        }
        navigation()->setProperty("currentIndex", 0);
    };

    for (const QSize size : {QSize(1280, 800), QSize(800, 900)}) {
        suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        window->resize(size);
        engine.setSetting(SettingKey::setupDone, QStringLiteral("0"));
        state->notify();
        shoot(QStringLiteral("setup"));

        engine.setSetting(SettingKey::setupDone, QStringLiteral("1"));
        state->notify();
        QObject *nav = navigation();
        for (int i = 0; i < 7; ++i) {
            nav->setProperty("currentIndex", i);
            shoot(QStringLiteral("page-%1").arg(i));
        }
        // The settings' items tab, the item editor refusing a missing steam price
        // (an item without one), and the options tab.
        nav->setProperty("currentIndex", 6);
        if (auto *tabs = window->findChild<QObject *>(QStringLiteral("settingsTabs"))) {
            tabs->setProperty("currentIndex", 1);
            QTest::qWait(1500); // the swipe to the tab
            shoot(QStringLiteral("settings-items"));
            auto *editor = window->findChild<QObject *>(QStringLiteral("itemEditor"));
            auto *form = window->findChild<QObject *>(QStringLiteral("itemEditorForm"));
            const QVariant item = engine.db().scalar(QStringLiteral(
                "select id from items i where active = 1 and not exists (select 1 from item_prices p "
                "where p.item_id = i.id and p.service_type = 'steam') order by sort_order, id limit 1"));
            if (editor && form) {
                QMetaObject::invokeMethod(editor, "openFor", Q_ARG(QVariant, QVariant(item.toInt())));
                QMetaObject::invokeMethod(form, "setOffered", Q_ARG(QString, QStringLiteral("steam")), Q_ARG(bool, true));
                QMetaObject::invokeMethod(form, "save");
                shoot(QStringLiteral("settings-item-error"));
                QMetaObject::invokeMethod(editor, "close");
            }
            tabs->setProperty("currentIndex", 2);
            QTest::qWait(1500);
            shoot(QStringLiteral("settings-options"));
            tabs->setProperty("currentIndex", 0);
        }
        // The orders list filtered to the ready orders, then back to all.
        nav->setProperty("currentIndex", 2);
        if (auto *orders = window->findChild<QObject *>(QStringLiteral("orderList"))) {
            orders->setProperty("status", QStringLiteral("ready"));
            shoot(QStringLiteral("orders-ready"));
            orders->setProperty("status", QString());
        }
        shootCounter(nav, size.width() < 900);
        // An order's page in each status, above the frame; the history opened on the first.
        if (auto *shell = window->findChild<QObject *>(QStringLiteral("shell"))) {
            const QString owing = QStringLiteral("total > paid_amount + credit_applied");
            const QString withCredit = QStringLiteral(
                "customer_id in (select customer_id from credit_lots where status = 'active' and remaining > 0 "
                "and expires_at > %1)").arg(engine.clock());
            const std::pair<QString, QString> orders[] = {
                {QStringLiteral("order-page"), QStringLiteral("status = 'in_progress' and invoice_kind = 'simplified'")},
                {QStringLiteral("order-ready"), QStringLiteral("status = 'ready' and %1 and %2").arg(owing, withCredit)},
                {QStringLiteral("order-ready-walkin"), QStringLiteral("status = 'ready' and customer_id is null and %1").arg(owing)},
                {QStringLiteral("order-ready-paid"), QStringLiteral("status = 'ready' and not %1").arg(owing)},
                {QStringLiteral("order-delivered-debt"), QStringLiteral("status = 'delivered' and %1").arg(owing)},
                {QStringLiteral("order-cancelled-tax"), QStringLiteral("status = 'cancelled' and invoice_kind = 'simplified'")},
            };
            for (const auto &[name, where] : orders) {
                const qint64 id = engine.db().scalar(QStringLiteral("select max(id) from orders where ") + where).toLongLong();
                if (id == 0) {
                    std::fprintf(stderr, "no order for %s in this shop\n", qPrintable(name));
                    continue;
                }
                QMetaObject::invokeMethod(shell, "openOrder", Q_ARG(QVariant, QVariant(int(id))));
                QTest::qWait(600);
                if (name == QLatin1String("order-page"))
                    if (auto *toggle = window->findChild<QObject *>(QStringLiteral("historyToggle")))
                        QMetaObject::invokeMethod(toggle, "clicked");
                shoot(name);
                if (auto *detail = window->findChild<QQuickItem *>(QStringLiteral("orderDetail")))
                    if (auto *back = detail->findChild<QObject *>(QStringLiteral("backButton")))
                        QMetaObject::invokeMethod(back, "clicked");
                QTest::qWait(600);
            }
        }
        // The scan page with this visit's outcomes: an order made ready and a number
        // that names no order; then the green message of a scan outside it.
        if (auto *shell = window->findChild<QObject *>(QStringLiteral("shell"))) {
            QMetaObject::invokeMethod(shell, "openScan");
            QTest::qWait(600);
            if (auto *scans = window->findChild<QObject *>(QStringLiteral("scanResults"))) {
                const QString token = engine.db().scalar(QStringLiteral(
                    "select scan_token from orders where status = 'in_progress' order by id limit 1")).toString();
                QMetaObject::invokeMethod(scans, "handle", Q_ARG(QString, token));
                QMetaObject::invokeMethod(scans, "handle", Q_ARG(QString, QStringLiteral("999999")));
                feedback.hideSnack();
                shoot(QStringLiteral("scan-page"));
            }
            if (auto *page = window->findChild<QQuickItem *>(QStringLiteral("scanPage")))
                if (auto *back = page->findChild<QObject *>(QStringLiteral("backButton")))
                    QMetaObject::invokeMethod(back, "clicked");
            QTest::qWait(600);
            feedback.outcome(QStringLiteral("الطلب #1024: أصبح جاهزاً وجُدولت رسالة لـ منى"), true);
            shoot(QStringLiteral("scan-snack"));
            feedback.hideSnack();
        }
        // The settings' laundry tab, then its tax card in each body (switched on but
        // incomplete, off, on by hand) and the month's tax report.
        if (QObject *nav = navigation()) {
            nav->setProperty("currentIndex", 6);
            QTest::qWait(300);
            shoot(QStringLiteral("settings-laundry"));
            auto *laundry = window->findChild<QObject *>(QStringLiteral("laundryTab"));
            auto *card = window->findChild<QQuickItem *>(QStringLiteral("taxCard"));
            auto showCard = [&](const QString &name) {
                state->notify();
                QTest::qWait(200);
                if (laundry && card)
                    laundry->setProperty("contentY", card->y());
                shoot(name);
            };
            showCard(QStringLiteral("tax-incomplete"));
            engine.setSetting(SettingKey::taxPlan, QStringLiteral("basic"));
            showCard(QStringLiteral("tax-off"));
            engine.setSetting(SettingKey::taxLocalVat, QStringLiteral("310122393500003"));
            engine.setSetting(SettingKey::taxLocalName, QStringLiteral("مؤسسة لومارا للغسيل والكوي"));
            engine.setSetting(SettingKey::taxManual, QStringLiteral("1"));
            showCard(QStringLiteral("tax-on"));
            if (auto *report = window->findChild<QObject *>(QStringLiteral("taxReport"))) {
                QMetaObject::invokeMethod(report, "clicked");
                QTest::qWait(300);
                shoot(QStringLiteral("tax-report"));
                if (auto *dialog = window->findChild<QObject *>(QStringLiteral("taxReportDialog")))
                    QMetaObject::invokeMethod(dialog, "close");
            }
            // Back to the state the other images expect: VAT switched on, no number.
            engine.setSetting(SettingKey::taxManual, QStringLiteral("0"));
            engine.setSetting(SettingKey::taxLocalVat, QString());
            engine.setSetting(SettingKey::taxPlan, QStringLiteral("vat"));
            state->notify();
            if (laundry)
                laundry->setProperty("contentY", 0);
            nav->setProperty("currentIndex", 0);
        }
        // The messages tab: a message in every status, the folded address and key
        // (a stored key shows only as stored) and a connection test's result.
        if (QObject *nav = navigation()) {
            if (!engine.db().scalar(QStringLiteral("select count(*) from message_outbox where to_phone = '966555000111'"))
                     .toLongLong()) {
                // Orders without a message yet (one message per order and template); the
                // failed one has lost its order.
                QList<QVariant> orders;
                for (const Row &r : engine.db().query(QStringLiteral(
                         "select id from orders where id not in (select order_id from message_outbox "
                         "where order_id is not null) order by id desc limit 4")))
                    orders << r.integer(u"id");
                int next = 0;
                for (const auto &[status, error] : {std::pair{"failed", "http_400"}, std::pair{"read", ""},
                                                    std::pair{"delivered", ""}, std::pair{"sent", ""},
                                                    std::pair{"queued", ""}})
                    engine.db().run(QStringLiteral("insert into message_outbox (order_id, template, to_phone, status, error, "
                                                   "created_at) values (?, ?, '966555000111', ?, ?, ?)"),
                                    {*error || next >= orders.size() ? QVariant() : orders.at(next++),
                                     QString::fromLatin1(*error ? "order_invoice" : "order_ready"),
                                     QString::fromLatin1(status), *error ? QVariant(QString::fromLatin1(error)) : QVariant(),
                                     engine.clock()});
            }
            relay.enqueue("/v1/account", 200, FakeRelay::accountBody(312, 1000));
            // The flush after the test finds the month's quota used up: the rows stay as they are.
            relay.enqueue("/v1/messages", 403, R"({"error": "quota_exceeded"})");
            nav->setProperty("currentIndex", 6);
            if (auto *tabs = window->findChild<QObject *>(QStringLiteral("settingsTabs")))
                tabs->setProperty("currentIndex", 3);
            QTest::qWait(500);
            if (auto *toggle = window->findChild<QObject *>(QStringLiteral("advancedToggle")))
                toggle->setProperty("expanded", true);
            if (auto *board = window->findChild<QObject *>(QStringLiteral("outboxBoard")))
                QMetaObject::invokeMethod(board, "saveAndTest", Q_ARG(QString, relay.baseUrl()), Q_ARG(QString, QString()));
            QTest::qWait(500);
            shoot(QStringLiteral("settings-messages"));
            if (auto *tabs = window->findChild<QObject *>(QStringLiteral("settingsTabs")))
                tabs->setProperty("currentIndex", 0);
            nav->setProperty("currentIndex", 0);
        }
        // The help and policies page on each of its tabs.
        if (auto *shell = window->findChild<QObject *>(QStringLiteral("shell"))) {
            const char *tabs[] = {"about-contact", "about-privacy", "about-terms", "about-app"};
            for (int tab = 0; tab < 4; ++tab) {
                QMetaObject::invokeMethod(shell, "openAbout", Q_ARG(QVariant, QVariant(tab)));
                QTest::qWait(600);
                shoot(QString::fromLatin1(tabs[tab]));
                if (auto *page = window->findChild<QQuickItem *>(QStringLiteral("aboutPage")))
                    if (auto *back = page->findChild<QObject *>(QStringLiteral("backButton")))
                        QMetaObject::invokeMethod(back, "clicked");
                QTest::qWait(600);
            }
        }
        // The guided tour: its offer as on a first start, then each of its steps.
        if (auto *shell = window->findChild<QObject *>(QStringLiteral("shell"))) {
            QMetaObject::invokeMethod(shell, "startTour", Q_ARG(QVariant, true));
            QTest::qWait(600);
            shoot(QStringLiteral("tour-intro"));
            if (auto *start = window->findChild<QObject *>(QStringLiteral("tourStart")))
                QMetaObject::invokeMethod(start, "clicked");
            auto *tour = window->findChild<QObject *>(QStringLiteral("tour"));
            (void)QTest::qWaitFor([tour] { return tour && tour->property("running").toBool(); }, 2000);
            for (int step = 1; tour && tour->property("running").toBool(); ++step) {
                QTest::qWait(400);
                shoot(QStringLiteral("tour-%1").arg(step));
                QMetaObject::invokeMethod(tour, "next");
            }
            QTest::qWait(300);
        }
        backupShots(size.width() == 1280);
        // A customer's page on each tab, its editor refusing a phone, and the picker.
        feedback.hideSnack(); // the counter's last message would lie over them
        const QVariant customerId = engine.db().scalar(QStringLiteral(
            "select customer_id from credit_ledger group by customer_id order by count(*) desc limit 1"));
        nav->setProperty("currentIndex", 3);
        auto *shell = window->findChild<QObject *>(QStringLiteral("shell"));
        QMetaObject::invokeMethod(shell, "openCustomer", Q_ARG(QVariant, customerId));
        QTest::qWait(100);
        if (auto *page = window->findChild<QObject *>(QStringLiteral("customerPage"))) {
            for (const char *tab : {"tabLots", "tabOrders", "tabLedger"}) {
                page->findChild<QObject *>(QString::fromLatin1(tab))->setProperty("checked", true);
                shoot(QStringLiteral("customer-") + QString::fromLatin1(tab + 3).toLower());
            }
            QMetaObject::invokeMethod(page->findChild<QObject *>(QStringLiteral("customerEdit")), "clicked");
            auto *editor = page->findChild<QObject *>(QStringLiteral("customerEditor"));
            editor->findChild<QObject *>(QStringLiteral("editorPhone"))->setProperty("text", QStringLiteral("0412345"));
            QMetaObject::invokeMethod(editor->findChild<QObject *>(QStringLiteral("editorSave")), "clicked");
            shoot(QStringLiteral("customer-editor-error"));
            QMetaObject::invokeMethod(editor, "close");
            QMetaObject::invokeMethod(page->findChild<QObject *>(QStringLiteral("backButton")), "clicked");
        }
        QQmlComponent pickerSource(&qml);
        pickerSource.setData("import QtQuick\nimport Lumara\nItem { CustomerPicker { objectName: \"picker\" } }", QUrl());
        std::unique_ptr<QObject> holder(pickerSource.beginCreate(qml.rootContext()));
        if (auto *item = qobject_cast<QQuickItem *>(holder.get())) {
            item->setParentItem(window->contentItem());
            pickerSource.completeCreate();
            QObject *picker = holder->findChild<QObject *>(QStringLiteral("picker"));
            QMetaObject::invokeMethod(picker, "open");
            shoot(QStringLiteral("customer-picker"));
            QMetaObject::invokeMethod(picker, "close");
        }
        // The debts page and its settlement refusing more than the debt; the
        // subscriptions page, the plan editor on the first plan and the activation
        // dialog for a customer holding credit.
        feedback.hideSnack();
        if (auto *shell = window->findChild<QObject *>(QStringLiteral("shell"))) {
            nav->setProperty("currentIndex", 5);
            shoot(QStringLiteral("debts"));
            const QVariant debtor = engine.db().scalar(QStringLiteral(
                "select customer_id from orders where status = 'delivered' and total > paid_amount + credit_applied "
                "and customer_id is not null group by customer_id order by sum(total - paid_amount - credit_applied) desc "
                "limit 1"));
            QMetaObject::invokeMethod(shell, "settleDebt", Q_ARG(QVariant, QVariant(debtor.toInt())));
            if (auto *settle = window->findChild<QObject *>(QStringLiteral("settleDialog"))) {
                if (auto *amount = settle->findChild<QObject *>(QStringLiteral("settleAmount")))
                    amount->setProperty("text", QStringLiteral("99999"));
                QMetaObject::invokeMethod(settle->findChild<QObject *>(QStringLiteral("settleSave")), "clicked");
                shoot(QStringLiteral("debts-settle-error"));
                QMetaObject::invokeMethod(settle, "close");
            }
            nav->setProperty("currentIndex", 4);
            shoot(QStringLiteral("subscriptions"));
            auto *board = window->findChild<QObject *>(QStringLiteral("subscriptionBoard"));
            auto *plans = board ? board->property("plans").value<RecordListModel *>() : nullptr;
            auto *planEditor = window->findChild<QObject *>(QStringLiteral("planEditor"));
            if (plans && plans->count() > 0 && planEditor) {
                QVariantMap plan;
                QMetaObject::invokeMethod(board, "plan", Q_RETURN_ARG(QVariantMap, plan),
                                          Q_ARG(int, plans->rows().first().at(0).toInt()));
                QMetaObject::invokeMethod(planEditor, "openFor", Q_ARG(QVariant, QVariant(plan)));
                shoot(QStringLiteral("plan-editor"));
                QMetaObject::invokeMethod(planEditor, "close");
            }
            const QVariant holder = engine.db().scalar(
                QStringLiteral("select customer_id from credit_lots where status = 'active' and remaining > 0 "
                               "and expires_at > ? limit 1"),
                {engine.clock()});
            QMetaObject::invokeMethod(shell, "activatePlan", Q_ARG(QVariant, QVariant(holder.toInt())));
            shoot(QStringLiteral("activate-plan"));
            if (auto *activation = window->findChild<QObject *>(QStringLiteral("activatePlanDialog")))
                QMetaObject::invokeMethod(activation, "close");
            QTest::qWait(300);
        }
        nav->setProperty("currentIndex", 0);
        // The home page scrolled to its end: the subscriptions about to expire.
        if (auto *scroll = window->findChild<QObject *>(QStringLiteral("homeScroll"))) {
            const qreal top = scroll->property("originY").toReal();
            const qreal end = top + scroll->property("contentHeight").toReal() - scroll->property("height").toReal();
            scroll->setProperty("contentY", std::max(top, end));
            shoot(QStringLiteral("home-end"));
            scroll->setProperty("contentY", top);
        }
        // The sheet is made on the first tap of "المزيد".
        if (auto *more = window->findChild<QObject *>(QStringLiteral("bar_4")); more && size.width() < 840) {
            QMetaObject::invokeMethod(more, "clicked");
            shoot(QStringLiteral("more-sheet"));
            if (auto *sheet = window->findChild<QObject *>(QStringLiteral("moreSheet")))
                QMetaObject::invokeMethod(sheet, "close");
        }
        // The waiting overlay over the home page, held open by an unfinished task.
        QPromise<int> task;
        task.start();
        QFuture<int> waiting = feedback.withLoader(task.future(), QStringLiteral("جارٍ حفظ الطلب وتجهيز الفاتورة..."));
        shoot(QStringLiteral("loader"));
        task.addResult(1);
        task.finish();
        feedback.snack(QStringLiteral("تم حفظ الإعدادات"));
        shoot(QStringLiteral("snack"));
        feedback.hideSnack();
    }

    // The on-screen invoice of a plain and of a tax order, each in a window of its own.
    for (const auto &[name, sql] : {std::pair{QStringLiteral("invoice-plain"),
                                             QStringLiteral("select min(id) from orders where invoice_kind = 'plain' "
                                                            "and customer_id is not null and discount > 0")},
                                   std::pair{QStringLiteral("invoice-tax"),
                                             QStringLiteral("select max(id) from orders where invoice_kind = 'simplified' "
                                                            "and customer_id is not null")}}) {
        const qint64 id = engine.db().scalar(sql).toLongLong();
        QQmlComponent component(&qml);
        component.setData(QStringLiteral(
                              "import QtQuick\nimport QtQuick.Controls\nimport Lumara\n"
                              "ApplicationWindow { width: 520; height: 1250; visible: true; color: Theme.pageBackground\n"
                              "  LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                              "  InvoiceView { x: 16; y: 16; width: parent.width - 32; orderId: %1 } }")
                              .arg(id)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> shown(component.create());
        auto *invoiceWindow = qobject_cast<QQuickWindow *>(shown.get());
        if (!invoiceWindow) {
            std::fprintf(stderr, "the invoice view did not load: %s\n", qPrintable(component.errorString()));
            continue;
        }
        QTest::qWait(400);
        const QString path = out.filePath(name + QStringLiteral(".png"));
        if (invoiceWindow->grabWindow().save(path))
            std::printf("%s\n", qPrintable(path));
    }

    // Last: the release now demands an update and the whole window gives way.
    relay.clearRoutes();
    relay.enqueue("/v1/app", 200, manifest("9.1.0", "9.0.0"));
    released = false;
    state->checkUpdate(true);
    if (!QTest::qWaitFor([&] { return released; }, 5000))
        qWarning("the fake release service did not answer; the update banner may be missing");
    for (const QSize size : {QSize(1280, 800), QSize(800, 900)}) {
        suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        window->resize(size);
        shoot(QStringLiteral("update-required"));
    }
    state->dispose();
    return 0;
}
