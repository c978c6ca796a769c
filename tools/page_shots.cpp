// Renders every screen of the window over a copy of a demo data folder, for
// people to look at:
//   page_shots <data folder made by demo_data> <output folder>
// Each scene below drives the window to a group of screens and writes each as
// <name>-<width>x<height>.png at 1280 × 800 and at 800 × 900 (the on-screen
// invoices, in a window of their own, as <name>.png), once the window is still:
// what the scene waits for is there (a page shown, a dialog opened) and nothing
// moves. The data folder itself is not touched: the tool works on a copy. The
// release answers come from a local fake service.

#include "app/app_state.h"
#include "app/backup_service.h"
#include "app/startup.h"
#include "common/feedback.h"
#include "common/record_list_model.h"
#include "customers/customer_records.h"
#include "domain/owner_pin.h"
#include "printing/shift_report.h"
#include "domain/repository.h"
#include "fakes/fake_relay.h"
#include "platform/key_protector.h"
#include "shell/run_cashier.h"
#include "shell/startup_controller.h"
#include "storage/db_security.h"
#include "storage/schema.h"
#include "support/main_window.h"
#include "support/quick_items.h"
#include "vocabulary/settings.h"

#include <QAnimationDriver>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QPromise>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

const QSize kSizes[] = {QSize(1280, 800), QSize(800, 900)};

QByteArray manifest(const char *latest, const char *minSupported)
{
    return QByteArray("{\"latest\":\"") + latest + "\",\"min_supported\":\"" + minSupported
           + "\",\"notes\":[\"تحسين سرعة الطباعة\",\"إصلاح عرض الفواتير\"],"
             "\"windows\":{\"file\":\"lumara.zip\",\"sha256\":\"\"}}";
}

// The clock of every animation (a dialog's fade, a page's slide, a tab bar's
// line): it ticks every 16 ms while one runs, as Qt's own, but a tick is 16 ms
// of the animations' time however long it took, so an animation ends on the same
// value in every run (on Qt's clock a dialog's scale could end a hair short of
// 1, its text drawn a shade apart). Running does not say that anything moves:
// Qt's QML animation timer can stay on it with no animation left.
class AnimationClock : public QAnimationDriver {
public:
    AnimationClock()
    {
        connect(this, &QAnimationDriver::started, this, [this] { startTick_ = ticks; });
        tick_.callOnTimeout(this, [this] { isRunning() ? ++ticks, advance() : void(); });
        tick_.start(16);
    }
    qint64 elapsed() const override { return (ticks - startTick_) * 16; }
    qint64 ticks = 0;

private:
    QTimer tick_;
    qint64 startTick_ = 0;
};

// Waits for `done`; says on stderr what never came.
bool await(const std::function<bool()> &done, const QString &what, int ms = 10000)
{
    const bool came = QTest::qWaitFor(done, ms);
    if (!came)
        std::fprintf(stderr, "page_shots: still waiting for %s after %d ms\n", qPrintable(what), ms);
    return came;
}

// Calls a method of an object of the window (a QML function takes QVariants).
template <typename... Args>
void call(QObject *object, const char *method, const Args &...args)
{
    if (object)
        QMetaObject::invokeMethod(object, method, QGenericArgument(QMetaType::fromType<Args>().name(), &args)...);
}

// Stores the settings, then has the screens read the state again.
void store(AppState &state, std::initializer_list<std::pair<QString, QString>> settings)
{
    for (const auto &[key, value] : settings)
        state.engine().setSetting(key, value);
    state.notify();
}

// True while a picture under `item` is still being read (the counter's tiles
// read theirs away from the window's thread).
bool readingPicture(const QQuickItem *item)
{
    const QList<QQuickItem *> children = item->childItems();
    return (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2) // Image.Loading
           || std::any_of(children.begin(), children.end(), readingPicture);
}

// The window's picture once still: a frame drawn, every picture in it read, and
// nothing on the animation clock, or else the same picture three ticks in a row.
QImage still(QQuickWindow *window, const AnimationClock &clock)
{
    waitForFrame(window);
    QCoreApplication::processEvents(); // an animation the frame started is on the clock now
    await([&] { return !readingPicture(window->contentItem()); }, "the pictures read");
    QImage last = window->grabWindow();
    for (int same = 0, round = 0; same < 3 && clock.isRunning(); ++round) {
        if (round == 600) { // ten seconds
            std::fprintf(stderr, "page_shots: the window still moves; taken as it is\n");
            break;
        }
        const qint64 tick = clock.ticks;
        await([&] { return clock.ticks > tick || !clock.isRunning(); }, "a tick");
        QImage now = window->grabWindow();
        same = now == last ? same + 1 : 0;
        last = std::move(now);
    }
    return last;
}

void save(const QImage &picture, const QString &path)
{
    const bool saved = picture.save(path);
    std::fprintf(saved ? stdout : stderr, saved ? "%s\n" : "could not write %s\n", qPrintable(path));
}

// What every scene works with, and the ways it drives the window.
struct Shots {
    QQuickWindow *window;
    QQmlEngine &qml;
    AppState &state;
    Feedback &feedback;
    FakeRelay &relay;
    const AnimationClock &clock;
    QDir out;
    QDir work;           // the data folder's copy; the backup files are made in it
    QString suffix = {}; // "-<width>x<height>": the window size being shot
    bool first = true;   // the first size: the backups are made then, and shown again at the second
    QString goodBackup = {}, backupKeyHex = {};

    Engine &engine() const { return state.engine(); }
    QVariant scalar(const QString &sql, const QVariantList &args = {}) const { return engine().db().scalar(sql, args); }

    // Asks the release service for the latest version and waits for its answer.
    void checkRelease() const
    {
        bool answered = false;
        QObject receiver;
        QObject::connect(&state, &AppState::updateCheckFinished, &receiver, [&] { answered = true; });
        state.checkUpdate(true);
        await([&] { return answered; }, "the release service's answer (the update banner may be missing)", 5000);
    }
    void resize(QSize size)
    {
        suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        window->resize(size);
        await([&] { return window->size() == size; }, "the window's new size");
    }
    void shoot(const QString &name) const { save(still(window, clock), out.filePath(name + suffix + ".png")); }

    // A named object of the window, or of `root` (a page, a dialog).
    QObject *find(const QString &name, QObject *root = nullptr) const { return findNamed(root ? root : window, name); }
    void click(const QString &name, QObject *root = nullptr) const { call(find(name, root), "clicked"); }
    // The item once the window shows it (a destination, a page above the frame),
    // looked for along the item tree, which a page taken away has left.
    QQuickItem *shown(const QString &name) const
    {
        QQuickItem *item = nullptr;
        await([&] { return (item = findItem(window->contentItem(), name)) && item->isVisible(); }, name);
        return item;
    }
    // A destination chosen as from the rail or the bar, once its page shows.
    QQuickItem *choose(int destination) const
    {
        find("navigation")->setProperty("currentIndex", destination);
        return shown(QStringLiteral("page_%1").arg(destination));
    }
    void settingsTab(int tab) const { find("settingsTabs", choose(8))->setProperty("currentIndex", tab); }
    // A page pushed above the frame by one of the shell's actions, once shown.
    QQuickItem *push(const char *action, const QVariant &argument, const QString &page) const
    {
        call(find("shell"), action, argument);
        return shown(page);
    }
    // Back from a pushed page: its "رجوع", then the page gone.
    void back(QQuickItem *page) const
    {
        const QPointer<QQuickItem> gone(page);
        click("backButton", page);
        await([&] { return gone.isNull(); }, "the page taken away");
    }
    // The named popup (a dialog, a sheet; some made on first use) once fully open: its fade done.
    QObject *opened(const QString &name, QObject *root = nullptr) const
    {
        QObject *popup = nullptr;
        const auto open = [&] { return (popup = find(name, root)) && popup->property("opened").toBool(); };
        await([&] { return open() && popup->property("opacity") == 1.0; }, name + " opened");
        return popup;
    }
    // The open popup's picture, then the popup closed and gone, its fade done.
    void shootPopup(QObject *popup, const QString &name) const
    {
        shoot(name);
        call(popup, "close");
        await([popup] { return !popup || !popup->property("visible").toBool(); }, name + "'s popup closed");
    }
    // The flickable at its end once laid out: its lengths are right after a frame.
    void scrollToEnd(QObject *flickable) const
    {
        waitForFrame(window);
        const qreal top = flickable->property("originY").toReal();
        const qreal end = top + flickable->property("contentHeight").toReal() - flickable->property("height").toReal();
        flickable->setProperty("contentY", std::max(top, end));
    }
};

// The first-run setup, then the frame made again over the stored setting.
void shootSetup(Shots &s)
{
    store(s.state, {{SettingKey::setupDone, QStringLiteral("0")}});
    s.shown("setupPage");
    await([&] { return !s.find("shell"); }, "the last size's frame gone"); // and its navigation
    s.shoot("setup");
    store(s.state, {{SettingKey::setupDone, QStringLiteral("1")}});
    s.shown("page_0");
}

void shootDestinations(Shots &s)
{
    for (int i = 0; i < 9; ++i) {
        s.choose(i);
        s.shoot(QStringLiteral("page-%1").arg(i));
    }
}

// The settings' items tab, the item editor refusing a missing steam price (an
// item without one), and the options tab.
void shootSettingsItems(Shots &s)
{
    s.settingsTab(1);
    s.shoot("settings-items");
    const QVariant item = s.scalar(
        QStringLiteral("select id from items i where active = 1 and not exists (select 1 from item_prices p "
                       "where p.item_id = i.id and p.service_type = 'steam') order by sort_order, id limit 1"));
    call(s.find("itemEditor"), "openFor", QVariant(item.toInt()));
    QObject *editor = s.opened("itemEditor");
    call(s.find("itemEditorForm"), "setOffered", QStringLiteral("steam"), true);
    call(s.find("itemEditorForm"), "save");
    s.shootPopup(editor, "settings-item-error");
    s.settingsTab(2);
    s.shoot("settings-options");
    s.settingsTab(0);
}

// The orders list filtered to the ready orders, then back to all.
void shootOrdersList(Shots &s)
{
    s.choose(2);
    s.find("orderList")->setProperty("status", QStringLiteral("ready"));
    s.shoot("orders-ready");
    s.find("orderList")->setProperty("status", QString());
}

// The counter with a full cart (in its sheet on a narrow window), then the
// order made of it and the dialog after it.
void shootCounter(Shots &s)
{
    s.choose(1);
    QObject *desk = s.find("orderDesk");
    auto *grid = desk->property("items").value<RecordListModel *>();
    if (!grid || grid->count() < 4)
        return;
    const auto add = [&](int row) { call(desk, "addItem", grid->rows().at(row).at(0).toLongLong()); };
    for (int row = 0; row < 4; ++row)
        for (int n = 0; n <= row % 3; ++n)
            add(row);
    call(desk, "chooseType", QStringLiteral("express"));
    add(0);
    call(desk, "chooseType", QStringLiteral("wash_iron"));
    const QList<CustomerView> customers = s.state.repo().customers({});
    const auto holder = std::find_if(customers.begin(), customers.end(),
                                     [](const CustomerView &c) { return c.credit > 0 && c.credit < 3000; });
    if (holder != customers.end())
        call(desk, "pickCustomer", customerRecord(*holder));
    call(desk, "setUseCredit", true);
    call(desk, "setDiscountText", QStringLiteral("2"));
    call(desk, "chooseSpecial", QStringLiteral("starch"), QStringLiteral("light"));
    call(desk, "setPaidNow", true);
    s.shoot("order-cart");
    if (s.window->width() < 900) {
        call(s.find("cartSheet"), "open");
        s.shootPopup(s.opened("cartSheet"), "order-sheet");
    }
    call(desk, "create");
    s.shootPopup(s.opened("orderDone"), "order-done");
    s.feedback.hideSnack(); // the order's message would lie over the next pages
}

// An order's page in each status, above the frame; the history opened on the first.
void shootOrderPages(Shots &s)
{
    const QString owing = QStringLiteral("total > paid_amount + credit_applied");
    const QString withCredit = QStringLiteral("customer_id in (select customer_id from credit_lots where status = "
                                              "'active' and remaining > 0 and expires_at > %1)")
                                   .arg(s.engine().clock());
    const std::pair<const char *, QString> orders[] = {
        {"order-page", QStringLiteral("status = 'in_progress' and invoice_kind = 'simplified'")},
        {"order-ready", QStringLiteral("status = 'ready' and %1 and %2").arg(owing, withCredit)},
        {"order-ready-walkin", QStringLiteral("status = 'ready' and customer_id is null and %1").arg(owing)},
        {"order-ready-paid", QStringLiteral("status = 'ready' and not %1").arg(owing)},
        {"order-delivered-debt", QStringLiteral("status = 'delivered' and %1").arg(owing)},
        {"order-cancelled-tax", QStringLiteral("status = 'cancelled' and invoice_kind = 'simplified'")},
    };
    for (const auto &[name, where] : orders) {
        const qint64 id = s.scalar(QStringLiteral("select max(id) from orders where ") + where).toLongLong();
        if (id == 0) {
            std::fprintf(stderr, "no order for %s in this shop\n", name);
            continue;
        }
        QQuickItem *page = s.push("openOrder", int(id), "orderDetail");
        if (name == orders[0].first)
            s.click("historyToggle", page);
        s.shoot(name);
        s.back(page);
    }
}

// The scan page with this visit's outcomes: an order made ready and a number
// that names no order; then the green message of a scan outside it.
void shootScan(Shots &s)
{
    call(s.find("shell"), "openScan");
    QQuickItem *page = s.shown("scanPage");
    QObject *scans = s.find("scanResults", page);
    call(scans, "handle",
         s.scalar("select scan_token from orders where status = 'in_progress' order by id limit 1").toString());
    call(scans, "handle", QStringLiteral("999999"));
    s.feedback.hideSnack();
    s.shoot("scan-page");
    s.back(page);
    s.feedback.outcome(QStringLiteral("الطلب #1024: أصبح جاهزاً وجُدولت رسالة لـ منى"), true);
    s.shoot("scan-snack");
    s.feedback.hideSnack();
}

// The settings' laundry tab, then its tax card in each body (switched on but
// incomplete, off, on by hand) and the month's tax report.
void shootTax(Shots &s)
{
    s.choose(8);
    s.shoot("settings-laundry");
    QObject *laundry = s.find("laundryTab");
    const auto showCard = [&](const char *name) {
        waitForFrame(s.window); // the card's place once laid out
        laundry->setProperty("contentY", s.find("taxCard")->property("y"));
        s.shoot(name);
    };
    s.state.notify();
    showCard("tax-incomplete");
    store(s.state, {{SettingKey::taxPlan, QStringLiteral("basic")}});
    showCard("tax-off");
    store(s.state, {{SettingKey::taxLocalVat, QStringLiteral("310122393500003")},
                    {SettingKey::taxLocalName, QStringLiteral("مؤسسة لومارا للغسيل والكوي")},
                    {SettingKey::taxManual, QStringLiteral("1")}});
    showCard("tax-on");
    s.click("taxReport");
    s.shootPopup(s.opened("taxReportDialog"), "tax-report");
    // Back to the state the other images expect: VAT switched on, no number.
    store(s.state, {{SettingKey::taxManual, QStringLiteral("0")},
                    {SettingKey::taxLocalVat, QString()},
                    {SettingKey::taxPlan, QStringLiteral("vat")}});
    laundry->setProperty("contentY", 0);
    s.choose(0);
}

// The messages tab: a message in every status, the folded address and key (a
// stored key shows only as stored) and a connection test's result.
void shootMessages(Shots &s)
{
    Db &db = s.engine().db();
    if (!s.scalar("select count(*) from message_outbox where to_phone = '966555000111'").toLongLong()) {
        // Orders without a message yet (one message per order and template); the
        // failed one has lost its order.
        QList<QVariant> orders;
        for (const Row &r : db.query("select id from orders where id not in (select order_id from message_outbox "
                                     "where order_id is not null) order by id desc limit 4"))
            orders << r.integer(u"id");
        int next = 0;
        for (const auto &[status, error] : {std::pair{"failed", "http_400"}, std::pair{"read", ""},
                                            std::pair{"delivered", ""}, std::pair{"sent", ""}, std::pair{"queued", ""}})
            db.run("insert into message_outbox (order_id, template, to_phone, status, error, created_at) "
                   "values (?, ?, '966555000111', ?, ?, ?)",
                   {*error || next >= orders.size() ? QVariant() : orders.at(next++),
                    QString::fromLatin1(*error ? "order_invoice" : "order_ready"), QString::fromLatin1(status),
                    *error ? QVariant(QString::fromLatin1(error)) : QVariant(), s.engine().clock()});
    }
    s.relay.enqueue("/v1/account", 200, FakeRelay::accountBody(312, 1000));
    // The flush after the test finds the month's quota used up: the rows stay as they are.
    s.relay.enqueue("/v1/messages", 403, R"({"error": "quota_exceeded"})");
    s.settingsTab(3);
    s.find("advancedToggle")->setProperty("expanded", true);
    QObject *board = s.find("outboxBoard");
    call(board, "saveAndTest", s.relay.baseUrl(), QString());
    // The test's result shown, and the flush it started answered.
    const auto tested = [&] { return board->property("hasResult").toBool() && !board->property("testing").toBool(); };
    await([&] { return tested() && !s.state.flushing(); }, "the connection test");
    s.shoot("settings-messages");
    s.settingsTab(0);
    s.choose(0);
}

// The help and policies page on each of its tabs.
void shootAbout(Shots &s)
{
    const char *tabs[] = {"about-contact", "about-privacy", "about-terms", "about-app"};
    for (int tab = 0; tab < 4; ++tab) {
        QQuickItem *page = s.push("openAbout", tab, "aboutPage");
        s.shoot(tabs[tab]);
        s.back(page);
    }
}

// The guided tour: its offer as on a first start, then each of its steps.
void shootTour(Shots &s)
{
    call(s.find("shell"), "startTour", QVariant(true));
    s.opened("tourIntro");
    s.shoot("tour-intro");
    s.click("tourStart");
    QObject *tour = s.find("tour");
    await([tour] { return tour->property("running").toBool(); }, "the tour");
    for (int step = 1; tour->property("running").toBool(); ++step) {
        s.shoot(QStringLiteral("tour-%1").arg(step));
        call(tour, "next");
    }
}

// The backup card in its four bodies (backup-none, backup-working,
// backup-failed, backup-stale), the set-up dialog (backup-setup) and the restore
// dialog with a file's summary and with each refusal (restore-summary,
// restore-wrong, restore-damaged, restore-newer, restore-not-backup), the card
// scrolled into view; made at the first size, the bodies set again from the
// stored outcome at the second.
void shootBackup(Shots &s)
{
    Engine &engine = s.engine();
    const QString usb = s.work.filePath("usb");
    const QString passphrase = QStringLiteral("نخلة-الدار-77");
    const auto finish = [](const auto &future) { await([&] { return future.isFinished(); }, "the backup", 60000); };
    const auto showCard = [&](const char *name) {
        s.state.notify();
        s.feedback.hideSnack();
        s.settingsTab(0);
        s.scrollToEnd(s.find("laundryTab"));
        s.shoot(name);
    };
    if (!s.first)
        engine.setSetting(SettingKey::backupKey, QString());
    showCard("backup-none");
    if (s.first) {
        s.work.mkpath("usb");
        finish(s.state.backups().configure(usb, passphrase, 14));
        s.goodBackup = s.state.backups().status().lastFile;
        s.backupKeyHex = engine.setting(SettingKey::backupKey).value_or(QString());
    } else {
        engine.setSetting(SettingKey::backupKey, s.backupKeyHex);
        engine.setSetting(SettingKey::backupFailingSince, QString());
    }
    showCard("backup-working");
    if (s.first) {
        engine.setSetting(SettingKey::backupFolder, s.work.filePath("usb-unplugged"));
        finish(s.state.backups().backupNow());
        engine.setSetting(SettingKey::backupFolder, usb);
    } else {
        engine.setSetting(SettingKey::backupFailingSince, QString::number(engine.clock() - 3600000));
    }
    showCard("backup-failed");
    engine.setSetting(SettingKey::backupFailingSince, QString());
    // Stale: the last good backup three days old with orders since.
    const QString lastAt = engine.setting(SettingKey::backupLastAt).value_or(QString());
    engine.setSetting(SettingKey::backupLastAt, QString::number(engine.clock() - 3 * 86400000LL));
    showCard("backup-stale");
    store(s.state, {{SettingKey::backupLastAt, lastAt}});
    // The set-up dialog with a passphrase typed: its strength line.
    s.click("backupSetUp");
    QObject *setUp = s.opened("backupSetupDialog");
    s.find("backupPassphrase", setUp)->setProperty("text", QStringLiteral("نخلة الدار"));
    s.shootPopup(setUp, "backup-setup");
    // The files each refusal is shown for.
    const QString damaged = s.work.filePath(QStringLiteral("damaged") + kBackupSuffix);
    const QString newer = s.work.filePath(QStringLiteral("newer") + kBackupSuffix);
    const QString notBackup = s.work.filePath("notes.txt");
    if (s.first) {
        QFile::copy(s.goodBackup, damaged);
        QFile(damaged).resize(QFileInfo(s.goodBackup).size() / 2 + 1000);
        const QString db = s.work.filePath("newer.db");
        const QString key = DbSecurity::generateKey();
        openLaundryDatabase(db, {}, key, engine.clock())
            .exec(QStringLiteral("pragma user_version = %1").arg(kSchemaVersion + 1));
        writeBackup(db, key, newBackupKey(passphrase), newer);
        QFile f(notBackup);
        f.open(QIODevice::WriteOnly);
        f.write("not a backup\n");
    }
    QObject *panel = s.find("backupPanel");
    const std::pair<const char *, std::pair<QString, QString>> cases[] = {
        {"restore-summary", {s.goodBackup, passphrase}}, {"restore-wrong", {s.goodBackup, QStringLiteral("كلمة أخرى")}},
        {"restore-damaged", {damaged, passphrase}},      {"restore-newer", {newer, passphrase}},
        {"restore-not-backup", {notBackup, passphrase}},
    };
    for (const auto &[name, input] : cases) {
        const auto &[file, typed] = input;
        s.click("restoreOpen");
        QObject *dialog = s.opened("restoreDialog");
        s.find("restoreFile", dialog)->setProperty("text", file);
        s.find("restorePassphrase", dialog)->setProperty("text", typed);
        // The summary beside books of another name: the red warning.
        const QString shopName = engine.setting(SettingKey::laundryName).value_or(QString());
        if (name == cases[0].first)
            engine.setSetting(SettingKey::laundryName, QStringLiteral("مغسلة أخرى"));
        call(panel, "inspect", file, typed);
        await([&] { return !panel->property("busy").toBool(); }, "the backup's reading", 60000);
        engine.setSetting(SettingKey::laundryName, shopName);
        s.shootPopup(dialog, name);
    }
    s.choose(0);
}

// A customer's page on each tab, its editor refusing a phone, and the picker.
void shootCustomers(Shots &s)
{
    s.feedback.hideSnack(); // the counter's last message would lie over them
    s.choose(3);
    const QVariant customer =
        s.scalar("select customer_id from credit_ledger group by customer_id order by count(*) desc limit 1");
    QQuickItem *page = s.push("openCustomer", customer, "customerPage");
    for (const char *tab : {"tabLots", "tabOrders", "tabLedger"}) {
        s.find(tab, page)->setProperty("checked", true);
        s.shoot("customer-" + QString::fromLatin1(tab + 3).toLower());
    }
    s.click("customerEdit", page);
    QObject *editor = s.opened("customerEditor", page);
    s.find("editorPhone", editor)->setProperty("text", QStringLiteral("0412345"));
    s.click("editorSave", editor);
    s.shootPopup(editor, "customer-editor-error");
    s.back(page);
    // The picker, made on its own over the window.
    QQmlComponent source(&s.qml);
    source.setData("import QtQuick\nimport Lumara\nItem { CustomerPicker { objectName: \"picker\" } }", QUrl());
    std::unique_ptr<QObject> holder(source.beginCreate(s.qml.rootContext()));
    qobject_cast<QQuickItem *>(holder.get())->setParentItem(s.window->contentItem());
    source.completeCreate();
    call(s.find("picker", holder.get()), "open");
    s.shootPopup(s.opened("picker", holder.get()), "customer-picker");
}

// The debts page and its settlement refusing more than the debt; the
// subscriptions page, the plan editor on the first plan and the activation
// dialog for a customer holding credit.
void shootDebtsAndPlans(Shots &s)
{
    s.feedback.hideSnack();
    s.choose(5);
    s.shoot("debts");
    const QVariant debtor = s.scalar(QStringLiteral(
        "select customer_id from orders where status = 'delivered' and total > paid_amount + credit_applied "
        "and customer_id is not null group by customer_id order by sum(total - paid_amount - credit_applied) desc "
        "limit 1"));
    call(s.find("shell"), "settleDebt", QVariant(debtor.toInt()));
    QObject *settle = s.opened("settleDialog");
    s.find("settleAmount", settle)->setProperty("text", QStringLiteral("99999"));
    s.click("settleSave", settle);
    s.shootPopup(settle, "debts-settle-error");
    s.choose(4);
    s.shoot("subscriptions");
    QObject *board = s.find("subscriptionBoard");
    auto *plans = board->property("plans").value<RecordListModel *>();
    if (plans && plans->count() > 0) {
        QVariantMap plan;
        QMetaObject::invokeMethod(board, "plan", Q_RETURN_ARG(QVariantMap, plan),
                                  Q_ARG(int, plans->rows().first().at(0).toInt()));
        call(s.find("planEditor"), "openFor", QVariant(plan));
        s.shootPopup(s.opened("planEditor"), "plan-editor");
    }
    const QVariant holder = s.scalar("select customer_id from credit_lots where status = 'active' "
                                     "and remaining > 0 and expires_at > ? limit 1",
                                     {s.engine().clock()});
    call(s.find("shell"), "activatePlan", QVariant(holder.toInt()));
    s.shootPopup(s.opened("activatePlanDialog"), "activate-plan");
}

// The cash drawer open with its X report and the closing dialog; the owner's PIN
// dialog; the drawer closed 5 riyals short with its Z report; the audit trail;
// the PIN's settings card, the recovery code shown once, and the settings behind
// their lock.
void shootOwnerControls(Shots &s)
{
    s.feedback.hideSnack();
    Engine &engine = s.engine();
    if (!s.state.repo().openShift()) {
        engine.openShift(20000);
        const qint64 thobe = s.scalar(QStringLiteral("select id from items where name = 'ثوب'")).toLongLong();
        engine.createOrder({.lines = {{thobe, QStringLiteral("wash_iron"), 4}}, .payNow = true});
        engine.createOrder({.lines = {{thobe, QStringLiteral("wash_iron"), 2}}, .payNow = true, .payMethod = QStringLiteral("card")});
        engine.cancelOrder(engine.createOrder({.lines = {{thobe, QStringLiteral("wash_iron"), 1}}, .payNow = true}).orderId);
        s.state.notify();
    }
    QQuickItem *drawer = s.choose(6);
    s.shoot("drawer-open");
    s.click("closeShift", drawer);
    QObject *closing = s.opened("closeShiftDialog");
    s.find("count_cash", closing)->setProperty("text", QStringLiteral("200"));
    s.shootPopup(closing, "drawer-close");

    QJSValue nothing = s.qml.evaluate(QStringLiteral("(function () {})"));
    s.feedback.withOwner(ownerGuardText(OwnerGuard::CancelPaid), nothing);
    QObject *pin = s.opened("ownerPinDialog");
    s.shootPopup(pin, "owner-pin");

    std::optional<ShiftReport> x = engine.openShiftReport();
    QMap<QString, qint64> counted;
    for (const DrawerLine &line : x->drawer)
        counted.insert(line.method, line.method == PayMethod::cash ? line.expected - 500 : line.expected);
    const ShiftReport z = engine.closeShift(counted);
    s.state.notify();
    s.shoot("drawer-closed");
    if (s.first)
        for (const bool a4 : {false, true})
            save(printableShiftReport(z, a4, engine.clock()).image,
                 s.out.filePath(a4 ? QStringLiteral("z-report-a4.png") : QStringLiteral("z-report-roll.png")));
    call(s.find("closingRow", drawer), "clicked");
    s.shootPopup(s.opened("shiftReportDialog"), "drawer-z-report");

    call(s.find("shell"), "openAudit");
    QQuickItem *trail = s.shown(QStringLiteral("auditPage"));
    s.shoot("audit-trail");
    s.back(trail);

    s.settingsTab(2);
    s.scrollToEnd(s.find("optionsScroll")->property("contentItem").value<QObject *>());
    s.shoot("settings-owner-pin");
    call(s.find("ownerPinSet"), "clicked");
    QObject *setup = s.opened("ownerPinSetup");
    s.find("ownerPinNew", setup)->setProperty("text", QStringLiteral("2468"));
    s.find("ownerPinRepeat", setup)->setProperty("text", QStringLiteral("2468"));
    s.click("ownerPinSetupSave", setup);
    await([&] { return !s.find("ownerRecoveryCode", setup)->property("text").toString().isEmpty(); }, "the recovery code");
    s.shootPopup(setup, "owner-pin-recovery");
    s.choose(0);
    s.state.owner().lock();
    s.choose(8);
    s.shoot("settings-locked");
    s.state.owner().removePin(QStringLiteral("2468"));
    s.state.notify();
    s.choose(0);
}

// The reports page: today, this month (top and bottom), a period with nothing
// in it, and the accountant's export dialog.
void shootReports(Shots &s)
{
    s.feedback.hideSnack();
    QQuickItem *page = s.choose(7);
    QObject *reports = s.find("reports", page);
    const auto settled = [&] {
        await([&] { return reports->property("ready").toBool() && !reports->property("loading").toBool(); }, "the report");
        waitForFrame(s.window);
    };
    call(reports, "choosePeriod", QStringLiteral("today"));
    settled();
    s.shoot("reports-today");
    call(reports, "choosePeriod", QStringLiteral("month"));
    settled();
    s.shoot("reports-month");
    s.scrollToEnd(s.find("reportsScroll", page));
    s.shoot("reports-month-end");
    s.find("reportsScroll", page)->setProperty("contentY", 0);
    QMetaObject::invokeMethod(reports, "chooseRange", Q_ARG(QString, QStringLiteral("1/1/2020")),
                              Q_ARG(QString, QStringLiteral("7/1/2020")));
    settled();
    s.shoot("reports-empty");
    s.click("exportButton", page);
    s.shootPopup(s.opened("exportDialog"), "reports-export");
    call(s.find("exportDialog"), "close");
    call(reports, "choosePeriod", QStringLiteral("today"));
    s.choose(0);
}


// The home page scrolled to its end (the subscriptions about to expire); then,
// back at its top, the waiting overlay held open by an unfinished task, and a
// plain message.
void shootHome(Shots &s)
{
    s.choose(0);
    QObject *scroll = s.find("homeScroll");
    s.scrollToEnd(scroll);
    s.shoot("home-end");
    scroll->setProperty("contentY", scroll->property("originY"));
    QPromise<int> task;
    task.start();
    QFuture<int> waiting = s.feedback.withLoader(task.future(), QStringLiteral("جارٍ حفظ الطلب وتجهيز الفاتورة..."));
    s.opened("waitOverlay");
    // Its washer turns for as long as it shows, so the window is never still:
    // the picture is taken on the clock's tick that ends the overlay's fade, the
    // washer as far along in every run.
    save(s.window->grabWindow(), s.out.filePath("loader" + s.suffix + ".png"));
    task.addResult(1);
    task.finish();
    s.feedback.snack(QStringLiteral("تم حفظ الإعدادات"));
    s.shoot("snack");
    s.feedback.hideSnack();
}

// The on-screen invoice of a plain and of a tax order, each in a window of its own.
void shootInvoices(Shots &s)
{
    const char *invoices[][2] = {
        {"invoice-plain",
         "select min(id) from orders where invoice_kind = 'plain' and customer_id is not null and discount > 0"},
        {"invoice-tax", "select max(id) from orders where invoice_kind = 'simplified' and customer_id is not null"},
    };
    for (const auto &[name, sql] : invoices) {
        QQmlComponent component(&s.qml);
        component.setData(
            QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Lumara\n"
                           "ApplicationWindow { width: 520; height: 1250; visible: true; color: Theme.pageBackground\n"
                           "  LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                           "  InvoiceView { x: 16; y: 16; width: parent.width - 32; orderId: %1 } }")
                .arg(s.scalar(sql).toLongLong())
                .toUtf8(),
            QUrl());
        std::unique_ptr<QObject> shown(component.create());
        auto *window = qobject_cast<QQuickWindow *>(shown.get());
        if (!window || !QTest::qWaitForWindowExposed(window)) {
            std::fprintf(stderr, "the invoice view did not load: %s\n", qPrintable(component.errorString()));
            continue;
        }
        save(still(window, s.clock), s.out.filePath(QString::fromLatin1(name) + ".png"));
    }
}

// Last: the release now demands an update and the whole window gives way.
void shootUpdateRequired(Shots &s)
{
    s.relay.clearRoutes();
    s.relay.enqueue("/v1/app", 200, manifest("9.1.0", "9.0.0"));
    s.checkRelease();
    for (const QSize size : kSizes) {
        s.resize(size);
        s.shown("updateRequiredPage");
        s.shoot("update-required");
    }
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
    AnimationClock clock;
    clock.install();
    const QDir source(QString::fromLocal8Bit(argv[1])), out(QString::fromLocal8Bit(argv[2]));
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
    // Switched on for VAT without a number: the tax banner shows.
    store(*state, {{SettingKey::relayUrl, relay.baseUrl()},
                   {SettingKey::relayAccessKey, QStringLiteral("shots")},
                   {SettingKey::taxPlan, QStringLiteral("vat")},
                   {SettingKey::taxVatNumber, QString()},
                   {SettingKey::taxLocalVat, QString()},
                   {SettingKey::setupDone, QStringLiteral("0")}});
    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow *window = openMainWindow(qml, startup, *state, feedback, kSizes[0]);
    if (!window)
        return 1;
    Shots shots{window, *qml, *state, feedback, relay, clock, out, QDir(work.path())};
    shots.checkRelease();
    using Scene = void (*)(Shots &);
    const Scene scenes[] = {shootSetup,      shootDestinations, shootSettingsItems, shootOrdersList,    shootCounter,
                            shootOrderPages, shootScan,         shootTax,           shootMessages,      shootAbout,
                            shootTour,       shootBackup,       shootCustomers,     shootDebtsAndPlans, shootOwnerControls,
                            shootReports,    shootHome};
    for (const QSize size : kSizes) {
        shots.resize(size);
        for (const Scene scene : scenes)
            scene(shots);
        shots.first = false;
    }
    shootInvoices(shots);
    shootUpdateRequired(shots);
    state->dispose();
    return 0;
}
