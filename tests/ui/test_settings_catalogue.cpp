// The settings page's items and options tabs: the order a drop stores, the rows'
// texts, the item editor's checks, fields and saves, the new category, the
// payment methods and services switched on and off; then the real window, from
// the settings page to what the counter offers.

#include "domain/engine.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "settings/item_editor_form.h"
#include "settings/item_list.h"
#include "settings/options_form.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QAbstractItemModel>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML module is linked in as a static plugin. Without this import nothing in the executable
// refers to it, so the engine would not find its types when the window tests load the interface.
Q_IMPORT_QML_PLUGIN(LumaraPlugin)

using Ids = QList<qint64>;
using Prices = QMap<QString, qint64>;

namespace {

const QString kWashIron = QStringLiteral("wash_iron");
const QString kSteam = QStringLiteral("steam");

// One role of every row of a list model, top to bottom.
QVariantList column(const QAbstractItemModel *model, const QByteArray &role)
{
    QVariantList out;
    // Looks the role's number up by its name. An unknown name gives -1, not 0, because 0 is
    // Qt::DisplayRole and a misspelt role would then read the display text.
    const int r = model->roleNames().key(role, -1);
    for (int i = 0; i < model->rowCount(); ++i)
        out.append(model->data(model->index(i, 0), r));
    return out;
}

// Keeps the order of the items, so comparing two results checks the order as well as the content.
Ids ids(const QList<ItemView> &items)
{
    Ids out;
    for (const ItemView &item : items)
        out.append(item.id);
    return out;
}

// Searches the full list, stopped items included, for an exact name and returns a copy of the
// first match. The result is empty when there is none.
std::optional<ItemView> itemNamed(Repository &repo, const QString &name)
{
    for (const ItemView &item : repo.items())
        if (item.name == name)
            return item;
    return std::nullopt;
}

} // namespace

// The tests before initWindow() build their own AppFixture and can run alone. The window tests
// share `app` and `w`, run in the order they are declared, and each starts from the data and
// settings the previous one left behind.
class TestSettingsCatalogue : public QObject {
    Q_OBJECT

    AppFixture app;
    // Declared after `app` so that it is destroyed first: the window is opened on app.state and
    // must not outlive it.
    WindowFixture w;

    QQuickItem *page(int index) { return w.showPage(index); }
    // The settings page on one of its tabs, once the swipe has settled there.
    QQuickItem *settingsTab(const QString &tabButton, const QString &tabName)
    {
        QQuickItem *settings = page(8);
        QQuickItem *tab = nullptr;
        // QVERIFY and QTRY_VERIFY contain a bare `return;`, which a function returning a pointer
        // can't hold, so they run inside a lambda. A failure leaves only the lambda, and `tab` is
        // then returned as it stands, null if the settings page was missing. That is why callers
        // check the result themselves.
        [&] {
            QVERIFY(settings);
            w.tap(w.find<QQuickItem>(tabButton, settings));
            QQuickItem *swipe = w.find<QQuickItem>(QStringLiteral("settingsSwipe"), settings);
            // Being visible is not enough, since a tab can be visible while it still slides. The
            // tab counts as settled when its left edge is within one pixel of the swipe's own left
            // edge in scene coordinates. The lookup is repeated on every try, so a tab created
            // late is found too.
            QTRY_VERIFY((tab = w.find<QQuickItem>(tabName, settings)) && tab->isVisible() &&
                        qAbs(tab->mapToScene({0, 0}).x() - swipe->mapToScene({0, 0}).x()) < 1);
            QVERIFY(waitForFrame(w.window));
        }();
        return tab;
    }
    // The counter's desk with `type` chosen.
    QObject *desk(const QString &type)
    {
        // Gives null when the page or the desk on it is missing. The type is chosen by a call
        // through the meta-object whose result isn't looked at, so a test that depends on the
        // choice should check `currentType` as well.
        QQuickItem *counter = page(1);
        QObject *found = counter ? counter->findChild<QObject *>(QStringLiteral("orderDesk")) : nullptr;
        if (found)
            QMetaObject::invokeMethod(found, "chooseType", Q_ARG(QString, type));
        return found;
    }
    static const QAbstractItemModel *model(QObject *backend, const char *name)
    {
        // Gives null when the property holds no model. column() dereferences its model without a
        // check, so the name must be one the backend really has.
        return backend->property(name).value<QAbstractItemModel *>();
    }

private Q_SLOTS:
    // ---------------------------------------------------------------- rules without a window

    void dropOrder_data()
    {
        // The column names and types must match the QFETCH lines of dropOrder(), which look each
        // value up by name at run time.
        QTest::addColumn<Ids>("shown");
        QTest::addColumn<Ids>("stopped");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<Ids>("expected");
        // The ids start at 11 so that no id equals a row number; code that mixed up the two would
        // give a visibly wrong list.
        const Ids four{11, 12, 13, 14};
        QTest::newRow("first to the end") << four << Ids{} << 0 << 3 << Ids{12, 13, 14, 11};
        // `to` is the row the item ends up on, counted with the item already taken out. Moving 11
        // from row 0 to row 1 therefore puts it after 12; read as "insert before row 1" it would
        // not move at all.
        QTest::newRow("down by one") << four << Ids{} << 0 << 1 << Ids{12, 11, 13, 14};
        QTest::newRow("up to the top") << four << Ids{} << 3 << 0 << Ids{14, 11, 12, 13};
        QTest::newRow("up by one") << four << Ids{} << 2 << 1 << Ids{11, 13, 12, 14};
        QTest::newRow("dropped on its own place") << four << Ids{} << 1 << 1 << four;
        // A target beyond the list is brought back to its nearest end: 9 becomes the last row
        // here, and -3 becomes row 0 in the next case.
        QTest::newRow("past the end") << four << Ids{} << 1 << 9 << Ids{11, 13, 14, 12};
        QTest::newRow("above the top") << four << Ids{} << 2 << -3 << Ids{13, 11, 12, 14};
        // Rows run from 0 to 3, so 4 is the first invalid source. The order comes back unchanged.
        QTest::newRow("no such row") << four << Ids{} << 4 << 0 << four;
        // Active rows stay ahead of stopped ones. Item 11 is aimed at row 3, but 14 is stopped and
        // keeps the end, so 11 stops at row 2.
        QTest::newRow("an active row past the stopped ones") << four << Ids{14} << 0 << 3 << Ids{12, 13, 11, 14};
        // The same rule from the other side: 14 is aimed at row 0 but can rise only to the top of
        // the stopped group, row 2, just ahead of 13.
        QTest::newRow("a stopped row above the active ones") << four << Ids{13, 14} << 3 << 0 << Ids{11, 12, 14, 13};
    }
    void dropOrder()
    {
        QFETCH(Ids, shown);
        QFETCH(Ids, stopped);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(Ids, expected);
        // The stopped ids are passed as a set, so only membership counts; the order of the rows
        // comes from `shown` alone.
        QCOMPARE(reorderedIds(shown, QSet<qint64>(stopped.cbegin(), stopped.cend()), from, to), expected);
    }

    void rowSubtitle_data()
    {
        QTest::addColumn<std::optional<qint64>>("category");
        QTest::addColumn<Prices>("prices");
        QTest::addColumn<QString>("expected");
        // Prices are whole hundredths, so 1250 reads 12.50 and 2000 reads 20. The map sorts its
        // keys as express, steam, wash_iron, while the expected text runs wash_iron, express,
        // steam. The first case thus fails if the subtitle simply walks the map.
        const Prices prices{{kSteam, 700}, {kWashIron, 1250}, {QStringLiteral("express"), 2000}};
        QTest::newRow("category, then services in their order")
            << std::optional<qint64>(2) << prices << QStringLiteral("رجالي • غسيل وكوي 12.50 • مستعجل 20 • بخار 7");
        // Without a category the text starts with the service, with no separator before it. A
        // price of 0 is still a price and is shown.
        QTest::newRow("no category") << std::optional<qint64>() << Prices{{kWashIron, 0}} << QStringLiteral("غسيل وكوي 0");
        // Id 9 is not in the list of categories. The name comes out empty but the separator stays,
        // unlike the case of no category at all.
        QTest::newRow("a category that is gone") << std::optional<qint64>(9) << Prices{{kSteam, 500}}
                                                 << QStringLiteral(" • بخار 5");
        // With no prices the category stands alone, with no separator after it.
        QTest::newRow("nothing priced") << std::optional<qint64>(1) << Prices{} << QStringLiteral("نسائي");
    }
    void rowSubtitle()
    {
        QFETCH(std::optional<qint64>, category);
        QFETCH(Prices, prices);
        QFETCH(QString, expected);
        const QList<CategoryView> categories{{1, QStringLiteral("نسائي")}, {2, QStringLiteral("رجالي")}};
        const ItemView item{.id = 5, .name = QStringLiteral("ثوب"), .categoryId = category, .prices = prices};
        QCOMPARE(itemSubtitle(item, categories), expected);
    }

    // Active items first, then stopped ones, each in the stored order; a drag of
    // the first row to the end stores it last among the active ones.
    void tabRowsAndDrop()
    {
        AppFixture f;
        Repository &repo = f.state.repo();
        // Only this test's items.
        for (const ItemView &item : repo.items())
            repo.saveItem({.id = item.id, .name = item.name, .categoryId = item.categoryId, .active = false,
                           .perMeter = item.perMeter, .prices = item.prices});
        // Read after the loop above has stopped every existing item, so these are the ids expected
        // below the three active ones.
        const Ids old = ids(repo.items());
        const qint64 a = repo.saveItem({.name = QStringLiteral("أ"), .prices = {{kWashIron, 100}}});
        const qint64 b = repo.saveItem({.name = QStringLiteral("ب"), .prices = {{kWashIron, 200}}});
        const qint64 c = repo.saveItem({.name = QStringLiteral("ج"), .prices = {{kWashIron, 300}}});
        ItemList tab;
        tab.setState(&f.state);
        // The three new items are active, as saveItem() was given no `active` for them, and so
        // they come before all the stopped ones.
        const Ids shown = Ids{a, b, c} + old;
        QCOMPARE(column(tab.rows(), "itemId"), QVariantList(shown.cbegin(), shown.cend()));
        QCOMPARE(column(tab.rows(), "subtitle").first().toString(), QStringLiteral("غسيل وكوي 1"));

        // The target is one past the last row of the whole list, stopped items included. The item
        // must still land third, right after `c`, because the stopped group stays below.
        QVERIFY(tab.move(0, int(shown.size())));
        const Ids stored = Ids{b, c, a} + old;
        // The new order is checked in three places: the full stored list, the tab's own rows,
        // which must have been refreshed by the move, and the stored list of active items only.
        QCOMPARE(ids(repo.items()), stored);
        QCOMPARE(column(tab.rows(), "itemId"), QVariantList(stored.cbegin(), stored.cend()));
        QCOMPARE(ids(repo.items(true)), (Ids{b, c, a}));
    }

    void checkPrices_data()
    {
        QTest::addColumn<QList<ServiceEntry>>("entries");
        QTest::addColumn<Prices>("prices");
        QTest::addColumn<QString>("error");
        // An offered service may cost nothing. Zero has to be told apart from an empty field,
        // which is an error.
        QTest::newRow("zero is a price") << QList<ServiceEntry>{{kWashIron, true, QStringLiteral("0")}}
                                         << Prices{{kWashIron, 0}} << QString();
        // Arabic digits with the Arabic decimal mark are read like Latin ones, giving 1250, and
        // spaces around a number are dropped, giving 700. The "x" does no harm because its service
        // is switched off.
        QTest::newRow("unoffered prices ignored")
            << QList<ServiceEntry>{{kWashIron, true, QStringLiteral("١٢٫٥")}, {QStringLiteral("iron_only"), false, QStringLiteral("x")},
                                   {kSteam, true, QStringLiteral(" 7 ")}}
            << Prices{{kWashIron, 1250}, {kSteam, 700}} << QString();
        // Both entries are bad and steam is given first, yet the message names express, which
        // comes earlier in the fixed order of services. On an error no prices are returned, not
        // even good ones.
        QTest::newRow("the first bad price in the fixed order")
            << QList<ServiceEntry>{{kSteam, true, QString()}, {QStringLiteral("express"), true, QStringLiteral("abc")}}
            << Prices{} << QStringLiteral("أدخل سعر مستعجل أو أوقف هذا النوع");
        // A negative number is refused as a price. The service is offered, so the message is about
        // its price and not about having no service at all.
        QTest::newRow("a bad price before none offered")
            << QList<ServiceEntry>{{QStringLiteral("wash_only"), true, QStringLiteral("-3")}}
            << Prices{} << QStringLiteral("أدخل سعر غسيل فقط أو أوقف هذا النوع");
        // The 5 is a good price but its service is off, so nothing is offered and that is the
        // error.
        QTest::newRow("none offered") << QList<ServiceEntry>{{kWashIron, false, QStringLiteral("5")}} << Prices{}
                                      << QStringLiteral("فعّل نوع خدمة واحداً على الأقل");
    }
    void checkPrices()
    {
        QFETCH(QList<ServiceEntry>, entries);
        QFETCH(Prices, prices);
        QFETCH(QString, error);
        // The leading `::` is needed: inside the class the plain name means this test slot, which
        // hides the free function under test.
        const PriceCheck check = ::checkPrices(entries);
        QCOMPARE(check.error, error);
        QCOMPARE(check.prices, prices);
    }

    // A new item: the first category, active, by the piece, only wash_iron offered
    // with every price empty. An item without a category opens on the first one
    // and keeps it when saved unchanged; another's fields are the item's own.
    void editorOpens()
    {
        AppFixture f;
        Repository &repo = f.state.repo();
        const QList<CategoryView> categories = repo.categories();
        // The last part of the test uses the second category, so the fixture has to provide at
        // least two.
        QVERIFY(categories.size() > 1);
        ItemEditorForm form;
        form.setState(&f.state);
        // An id of 0 starts a new item; any other id loads that item into the form.
        form.begin(0);
        QCOMPARE(form.title(), QStringLiteral("صنف جديد"));
        QCOMPARE(form.itemId(), 0);
        QCOMPARE(form.property("name").toString(), QString());
        QCOMPARE(qint64(form.property("categoryId").toInt()), categories.first().id);
        QCOMPARE(form.property("active").toBool(), true);
        QCOMPARE(form.property("perMeter").toBool(), false);
        QCOMPARE(column(form.categories(), "name").first().toString(), QStringLiteral("بدون تصنيف"));
        // The list has one row more than the stored categories, for the "no category" entry at its
        // top. A new item still starts on the first real category, not on that entry.
        QCOMPARE(column(form.categories(), "categoryId").size(), categories.size() + 1);
        // This is the fixed order of services. Subtitles, price errors and the stored list of
        // disabled services are all expected to follow it.
        QCOMPARE(column(form.services(), "code"),
                 (QVariantList{kWashIron, "express", "iron_only", "iron_express", "wash_only", kSteam}));
        QCOMPARE(column(form.services(), "offered"), (QVariantList{true, false, false, false, false, false}));
        QCOMPARE(column(form.services(), "price"), (QVariantList{"", "", "", "", "", ""}));

        // Every value here differs from what a new item has: no category, stopped, by the metre,
        // steam in place of wash_iron. A field that begin() failed to load would show the default
        // and be noticed.
        const qint64 loose = repo.saveItem({.name = QStringLiteral("بلا تصنيف"), .active = false, .perMeter = true,
                                            .prices = {{kSteam, 350}}});
        // The same form is used again, so begin() must also clear what was there before:
        // wash_iron, offered a moment ago, has to be off now.
        form.begin(int(loose));
        QCOMPARE(form.title(), QStringLiteral("تعديل الصنف"));
        QCOMPARE(qint64(form.property("categoryId").toInt()), categories.first().id);
        QCOMPARE(form.property("active").toBool(), false);
        QCOMPARE(form.property("perMeter").toBool(), true);
        QCOMPARE(column(form.services(), "offered"), (QVariantList{false, false, false, false, false, true}));
        // 350 hundredths become "3.50", while the 1000 of the next item becomes "10": decimals
        // appear only when there is a fraction.
        QCOMPARE(column(form.services(), "price"), (QVariantList{"", "", "", "", "", "3.50"}));
        QVERIFY(form.save());
        QCOMPARE(itemNamed(repo, QStringLiteral("بلا تصنيف"))->categoryId, std::optional<qint64>(categories.first().id));

        // Put in the second category because the first is also the default, and a match there
        // would not prove that the item's own category was read.
        const qint64 second = repo.saveItem({.name = QStringLiteral("في الثاني"), .categoryId = categories.at(1).id,
                                             .prices = {{kWashIron, 1000}}});
        form.begin(int(second));
        QCOMPARE(qint64(form.property("categoryId").toInt()), categories.at(1).id);
        QCOMPARE(form.property("name").toString(), QStringLiteral("في الثاني"));
        QCOMPARE(column(form.services(), "price").first().toString(), QStringLiteral("10"));
    }

    void editorSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("washIronPrice");
        QTest::addColumn<QString>("steamPrice"); // empty: steam not offered
        QTest::addColumn<QString>("error");
        QTest::newRow("only wash_iron at 0") << QStringLiteral("مفرش جديد") << QStringLiteral("0") << QString() << QString();
        QTest::newRow("two services") << QStringLiteral("مفرش جديد") << QStringLiteral("12") << QStringLiteral("7.5") << QString();
        // The test saves "Shirt Test" beforehand, so this name clashes only if upper and lower
        // case are treated as equal.
        QTest::newRow("a name differing only in case") << QStringLiteral("shirt test") << QStringLiteral("5") << QString()
                                                       << QStringLiteral("الاسم مستخدم من قبل");
        QTest::newRow("spaces for a name") << QStringLiteral("   ") << QStringLiteral("5") << QString()
                                           << QStringLiteral("الاسم مطلوب");
        // A new item has wash_iron offered from the start, so leaving its price empty is an error
        // about that price.
        QTest::newRow("an empty price") << QStringLiteral("مفرش جديد") << QString() << QString()
                                        << QStringLiteral("أدخل سعر غسيل وكوي أو أوقف هذا النوع");
    }
    void editorSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, washIronPrice);
        QFETCH(QString, steamPrice);
        QFETCH(QString, error);
        AppFixture f;
        Repository &repo = f.state.repo();
        repo.saveItem({.name = QStringLiteral("Shirt Test"), .prices = {{kWashIron, 100}}});
        // Counted after "Shirt Test" is saved, so a refused save must leave exactly this number.
        const qint64 before = f.count(QStringLiteral("items"));
        ItemEditorForm form;
        form.setState(&f.state);
        form.begin(0);
        form.setProperty("name", name);
        form.setPrice(kWashIron, washIronPrice);
        // A price typed for a service then switched off is not saved.
        form.setPrice(QStringLiteral("express"), QStringLiteral("99"));
        // In a new form steam is off, so it has to be switched on before its price counts.
        if (!steamPrice.isEmpty()) {
            form.setOffered(kSteam, true);
            form.setPrice(kSteam, steamPrice);
        }
        // The spy must be connected before save() runs, or the signal would be missed.
        QSignalSpy saved(&form, &ItemEditorForm::saved);
        QCOMPARE(form.save(), error.isEmpty());
        QCOMPARE(form.errorText(), error);
        QCOMPARE(saved.count(), error.isEmpty() ? 1 : 0);
        // A refused save writes no row and leaves the name and the price as they were typed, so
        // the user can correct them in place.
        if (!error.isEmpty()) {
            QCOMPARE(f.count(QStringLiteral("items")), before);
            QCOMPARE(form.property("name").toString(), name);
            QCOMPARE(form.entries().first().priceText, washIronPrice);
            return;
        }
        // The new item is expected at the end of the list.
        const ItemView added = repo.items().last();
        QCOMPARE(added.name, name);
        // The data rows that succeed use only "0" or "12" for wash_iron and "7.5" for steam, so
        // the stored 0, 1200 and 750 are written out here. A new successful row with another price
        // needs this changed as well.
        Prices expected{{kWashIron, washIronPrice == QLatin1String("0") ? 0 : 1200}};
        if (!steamPrice.isEmpty())
            expected.insert(kSteam, 750);
        // The whole map is compared, so the 99 typed for express, which was never offered, would
        // show up here if it were saved.
        QCOMPARE(added.prices, expected);
        QCOMPARE(added.categoryId, std::optional<qint64>(repo.categories().first().id));
        QVERIFY(added.active);
    }

    void newCategory_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("error");
        QTest::newRow("trimmed, last") << QStringLiteral("  مفروشات  ") << QStringLiteral("مفروشات") << QString();
        QTest::newRow("only spaces") << QStringLiteral("   ") << QString() << QStringLiteral("الاسم مطلوب");
        QTest::newRow("an existing name") << QStringLiteral("تصنيف قائم") << QString() << QStringLiteral("الاسم مستخدم من قبل");
    }
    void newCategory()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        AppFixture f;
        Repository &repo = f.state.repo();
        repo.saveCategory(QStringLiteral("تصنيف قائم"));
        // Taken after the clashing category is saved. The refused cases compare the full list with
        // it, which catches a renamed or moved category as well as an added one.
        const QList<CategoryView> before = repo.categories();
        ItemList tab;
        tab.setState(&f.state);
        QSignalSpy failed(&tab, &ScreenBackend::failed);
        QCOMPARE(tab.addCategory(name), error.isEmpty());
        if (!error.isEmpty()) {
            QCOMPARE(failed.count(), 1);
            // The first argument of the first emission is the message shown to the user.
            QCOMPARE(failed.constFirst().constFirst().toString(), error);
            QCOMPARE(repo.categories(), before);
            return;
        }
        QCOMPARE(failed.count(), 0);
        QCOMPARE(repo.categories().size(), before.size() + 1);
        // The name is stored without its surrounding spaces, and the category goes to the end of
        // the list.
        QCOMPARE(repo.categories().last().name, stored);
    }

    void methodValue_data()
    {
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("stored"); // "-" for refused
        const QStringList all{"cash", "card", "transfer", "other"};
        QTest::newRow("one of four off") << all << "card" << false << "cash,transfer,other";
        // The enabled codes come in as other, cash; the result follows the fixed order cash, card,
        // transfer, other, whatever the order of the input.
        QTest::newRow("on again, in the fixed order") << QStringList{"other", "cash"} << "card" << true << "cash,card,other";
        // Switching off the only enabled method would leave none to pay with, so no value is
        // returned.
        QTest::newRow("the last one") << QStringList{"transfer"} << "transfer" << false << "-";
    }
    void methodValue()
    {
        QFETCH(QStringList, enabled);
        QFETCH(QString, code);
        QFETCH(bool, on);
        QFETCH(QString, stored);
        // A refusal is an empty optional, turned into "-" here so that one text column can hold
        // both outcomes.
        QCOMPARE(payMethodsValue(enabled, code, on).value_or(QStringLiteral("-")), stored);
    }

    void serviceValue_data()
    {
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("stored"); // "-" for refused
        // This setting lists what is switched off, the reverse of the payment methods: turning
        // steam off adds its code.
        QTest::newRow("one off") << QStringList{} << "steam" << false << "steam";
        QTest::newRow("in the fixed order") << QStringList{"steam"} << "express" << false << "express,steam";
        // With everything offered the value is an empty string, which is a valid result. A refusal
        // therefore needs its own mark, "-", to be told apart from it.
        QTest::newRow("all offered again") << QStringList{"express"} << "express" << true << "";
        // Five of the six services are already off, so turning steam off would leave nothing to
        // offer.
        QTest::newRow("the last one") << QStringList{"wash_iron", "express", "iron_only", "iron_express", "wash_only"}
                                      << "steam" << false << "-";
    }
    void serviceValue()
    {
        QFETCH(QStringList, disabled);
        QFETCH(QString, code);
        QFETCH(bool, offered);
        QFETCH(QString, stored);
        // A QSet has no order of its own, so the order of the result can come only from the
        // function.
        const QSet<QString> set(disabled.cbegin(), disabled.cend());
        QCOMPARE(disabledServicesValue(set, code, offered).value_or(QStringLiteral("-")), stored);
    }

    // With no usable "pay_methods" every method is on; a switch stores at once; the
    // last method and the last service are refused with their texts, storing nothing.
    void optionsStoreAtOnce_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::newRow("absent") << std::optional<QString>();
        // Neither part counts as a code, the second because of the space before it. If " cash"
        // were trimmed and accepted, only cash would show as on and the check for four switches on
        // would fail.
        QTest::newRow("no valid code") << std::optional<QString>(QStringLiteral("bitcoin, cash"));
    }
    void optionsStoreAtOnce()
    {
        QFETCH(std::optional<QString>, stored);
        AppFixture f;
        Engine &engine = f.engine();
        if (stored)
            engine.setSetting(SettingKey::payMethods, *stored);
        OptionsForm tab;
        tab.setState(&f.state);
        QSignalSpy failed(&tab, &ScreenBackend::failed);
        QCOMPARE(column(tab.methods(), "shown"), (QVariantList{true, true, true, true}));
        // Nothing usable is stored yet, so the first switch starts from all four methods and
        // writes the remaining three in full.
        QVERIFY(tab.setMethod(QStringLiteral("card"), false));
        QCOMPARE(engine.setting(SettingKey::payMethods).value_or(QString()), QStringLiteral("cash,transfer,other"));
        QCOMPARE(column(tab.methods(), "shown"), (QVariantList{true, false, true, true}));

        // The setting is written straight to the engine, past the tab, so notify() has to follow
        // before the tab is used again.
        engine.setSetting(SettingKey::payMethods, QStringLiteral("transfer"));
        f.state.notify();
        QVERIFY(!tab.setMethod(QStringLiteral("transfer"), false));
        // The spy counts over the whole test: one refusal here and two after the last service, so
        // the successful switches in between must not report a failure.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.constLast().constFirst().toString(), QStringLiteral("أبقِ طريقة دفع واحدة على الأقل"));
        QCOMPARE(engine.setting(SettingKey::payMethods).value_or(QString()), QStringLiteral("transfer"));

        QVERIFY(tab.deferred());
        QVERIFY(tab.setDeferred(false));
        QCOMPARE(engine.setting(SettingKey::allowDeferred).value_or(QString()), QStringLiteral("0"));
        QVERIFY(!tab.deferred());

        QCOMPARE(column(tab.services(), "offered"), (QVariantList{true, true, true, true, true, true}));
        QVERIFY(tab.setService(kSteam, false));
        QCOMPARE(engine.setting(SettingKey::disabledServices).value_or(QString()), QStringLiteral("steam"));
        // All services but steam are off now, which makes steam the last one and the next switch a
        // refusal.
        engine.setSetting(SettingKey::disabledServices, QStringLiteral("wash_iron,express,iron_only,iron_express,wash_only"));
        f.state.notify();
        QVERIFY(!tab.setService(kSteam, false));
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.constLast().constFirst().toString(), QStringLiteral("أبقِ خدمة واحدة على الأقل"));
        QCOMPARE(engine.setting(SettingKey::disabledServices).value_or(QString()),
                 QStringLiteral("wash_iron,express,iron_only,iron_express,wash_only"));
        // Offering a service again is allowed in this state. Its code leaves the list and the
        // other four keep their order.
        QVERIFY(tab.setService(kWashIron, true));
        QCOMPARE(engine.setting(SettingKey::disabledServices).value_or(QString()), QStringLiteral("express,iron_only,iron_express,wash_only"));
    }

    // ---------------------------------------------------------------- the real window

    void initWindow()
    {
        // QtTest gives this slot's name no special meaning: it runs as an ordinary test, in its
        // turn, and opens the window the later tests use. Choosing one of those by name on the
        // command line means naming this one before it.
        configureApplication();
        app.markSetUp();
        // Tall enough that the item editor shows all six service rows without scrolling.
        QVERIFY(w.open(app.state, QSize(1280, 1000)));
        // Retried, because the shell may appear only after the event loop has run for a while.
        QTRY_VERIFY(w.window->findChild<QObject *>(QStringLiteral("shell")));
    }

    // A category and an item with two priced services made on the items tab are
    // offered by the counter under both types; an empty steam price is refused in
    // the dialog first.
    void newItemReachesTheCounter()
    {
        QQuickItem *tab = settingsTab(QStringLiteral("tabItems"), QStringLiteral("settingsTabItems"));
        QVERIFY(tab);
        w.tap(w.find<QQuickItem>(QStringLiteral("newCategory"), tab));
        QObject *categoryDialog = w.openedDialog(QStringLiteral("categoryDialog"));
        QVERIFY(categoryDialog);
        w.retype(w.find<QQuickItem>(QStringLiteral("categoryName"), categoryDialog), QStringLiteral("مفروشات التجربة"));
        // A double click on "حفظ": one category, and no "name taken" after it.
        const qsizetype categories = app.state.repo().categories().size();
        QVERIFY(waitForFrame(w.window));
        clickTwice(w.window, qobject_cast<QQuickItem *>(w.find<QQuickItem>(QStringLiteral("categorySave"), categoryDialog)), 0);
        QTRY_VERIFY(!categoryDialog->property("visible").toBool());
        // A second category or a late error can't be waited for, as the correct outcome is that
        // nothing happens. The pause gives the second click time to take effect before the count
        // is checked.
        QTest::qWait(150);
        QCOMPARE(app.state.repo().categories().size(), categories + 1);
        // A snack may be showing, as long as it is not an error.
        QVERIFY(!w.feedback.snackShown() || !w.feedback.snackError());
        QCOMPARE(app.state.repo().categories().last().name, QStringLiteral("مفروشات التجربة"));
        const qint64 category = app.state.repo().categories().last().id;

        w.tap(w.find<QQuickItem>(QStringLiteral("newItem"), tab));
        QObject *editor = w.openedDialog(QStringLiteral("itemEditor"));
        QVERIFY(editor);
        QCOMPARE(w.find<QQuickItem>(QStringLiteral("itemTitle"), editor)->property("text").toString(), QStringLiteral("صنف جديد"));
        w.retype(w.find<QQuickItem>(QStringLiteral("itemName"), editor), QStringLiteral("لحاف التجربة"));
        QQuickItem *box = w.find<QQuickItem>(QStringLiteral("itemCategory"), editor);
        int index = -1;
        QMetaObject::invokeMethod(box, "indexOfValue", Q_RETURN_ARG(int, index), Q_ARG(QVariant, QVariant(int(category))));
        // Row 0 is the "no category" entry and -1 means not found, so a real category must be
        // above 0. A failure here means the new category did not reach the editor's list.
        QVERIFY(index > 0);
        box->setProperty("currentIndex", index);
        QQuickItem *washIron = w.find<QQuickItem>(QStringLiteral("service_wash_iron"), editor);
        QQuickItem *steam = w.find<QQuickItem>(QStringLiteral("service_steam"), editor);
        QVERIFY(washIron && steam);
        // The price field of a service that is not offered can't be typed into; the tap on its
        // switch below has to enable it first.
        QVERIFY(!w.find<QQuickItem>(QStringLiteral("price"), steam)->isEnabled());
        w.retype(w.find<QQuickItem>(QStringLiteral("price"), washIron), QStringLiteral("25"));
        w.tap(w.find<QQuickItem>(QStringLiteral("offered"), steam));
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("price"), steam)->isEnabled());
        w.tap(w.find<QQuickItem>(QStringLiteral("itemSave"), editor));
        QTRY_COMPARE(w.find<QQuickItem>(QStringLiteral("itemError"), editor)->property("text").toString(),
                     QStringLiteral("أدخل سعر بخار أو أوقف هذا النوع"));
        // The refused save must keep the dialog open with the 25 still in its field, since the
        // second attempt relies on it and types only the steam price.
        QVERIFY(editor->property("opened").toBool());
        QCOMPARE(w.find<QQuickItem>(QStringLiteral("price"), washIron)->property("text").toString(), QStringLiteral("25"));
        w.retype(w.find<QQuickItem>(QStringLiteral("price"), steam), QStringLiteral("9"));
        QTest::keyClick(w.window, Qt::Key_Return); // Enter in the last price saves
        QTRY_VERIFY(!editor->property("visible").toBool());
        const std::optional<ItemView> item = itemNamed(app.state.repo(), QStringLiteral("لحاف التجربة"));
        QVERIFY(item);
        QCOMPARE(item->categoryId, std::optional<qint64>(category));
        // 25 and 9 as typed are stored in hundredths. The map holds exactly these two services, so
        // one saved without being offered would fail here.
        QCOMPARE(item->prices, (Prices{{kWashIron, 2500}, {kSteam, 900}}));

        for (const QString &type : {kWashIron, kSteam}) {
            QObject *counter = desk(type);
            QVERIFY(counter);
            QTRY_COMPARE(counter->property("currentType").toString(), type);
            // On failure the message names the service type, as the loop alone would not show
            // which pass went wrong.
            QVERIFY2(column(model(counter, "items"), "itemId").contains(QVariant(item->id)), qPrintable(type));
        }
        // The item has no express price, so it must not be listed under that type.
        QVERIFY(!column(model(desk(QStringLiteral("express")), "items"), "itemId").contains(QVariant(item->id)));
    }

    // The first row dragged down three rows by its handle lands fourth, there and
    // on the counter.
    void dragByTheHandle()
    {
        Repository &repo = app.state.repo();
        const Ids before = ids(repo.items(true));
        // At least five rows are needed so that the fourth place is not the end of the list, where
        // a drop that went too far would look the same.
        QVERIFY(before.size() > 4);
        Ids expected = before;
        // QList::move() gives the final position: a, b, c, d, e becomes b, c, d, a, e.
        expected.move(0, 3);

        QQuickItem *tab = settingsTab(QStringLiteral("tabItems"), QStringLiteral("settingsTabItems"));
        QVERIFY(tab);
        QQuickItem *first = w.find<QQuickItem>(QStringLiteral("itemRow_%1").arg(before.first()), tab);
        QVERIFY(first);
        // Searched for inside the first row, because the name is not tied to one item the way the
        // row's name is.
        QQuickItem *handle = w.find<QQuickItem>(QStringLiteral("dragHandle"), first);
        QVERIFY(handle);
        QVERIFY(waitForFrame(w.window));
        // Mapped only after a frame has been drawn, as positions taken before the layout is done
        // would send the press to the wrong place.
        const QPoint start = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
        const int rowHeight = int(first->height());
        QTest::mousePress(w.window, Qt::LeftButton, Qt::NoModifier, start);
        // The pointer moves in twelve steps of a quarter row, like a real drag, not in one jump.
        // Multiplying before dividing makes the last step land exactly three rows down, where the
        // button is released.
        for (int step = 1; step <= 12; ++step)
            QTest::mouseMove(w.window, start + QPoint(0, rowHeight * 3 * step / 12));
        QVERIFY(waitForFrame(w.window));
        QTest::mouseRelease(w.window, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, rowHeight * 3));
        QTRY_COMPARE(ids(repo.items(true)), expected);
        // A tap on the row, not its handle, opens the editor and moves nothing.
        w.tap(w.find<QQuickItem>(QStringLiteral("itemRow_%1").arg(before.at(1)), tab));
        QObject *editor = w.openedDialog(QStringLiteral("itemEditor"));
        QVERIFY(editor);
        QCOMPARE(w.find<QQuickItem>(QStringLiteral("itemTitle"), editor)->property("text").toString(), QStringLiteral("تعديل الصنف"));
        w.tap(w.find<QQuickItem>(QStringLiteral("itemCancel"), editor));
        QTRY_VERIFY(!editor->property("visible").toBool());
        QCOMPARE(ids(repo.items(true)), expected);
        // Escape closes it too, with the name's focus given at opening.
        w.tap(w.find<QQuickItem>(QStringLiteral("itemRow_%1").arg(before.at(1)), tab));
        // Assigns the reopened dialog and checks it in one step.
        QVERIFY(editor = w.openedDialog(QStringLiteral("itemEditor")));
        // The focus sits on the inner item held in the field's `input` property. It is waited for
        // because a key press goes to whatever has the focus at that moment.
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("itemName"), editor)->property("input").value<QQuickItem *>()->hasActiveFocus());
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTRY_VERIFY(!editor->property("visible").toBool());

        const QVariantList shown = column(model(desk(kWashIron), "items"), "itemId");
        // The counter lists only what it offers under wash_iron, which may be fewer items than the
        // tab has. The expected order is therefore cut down to the ids it shows before the two are
        // compared.
        QVariantList inOrder;
        for (qint64 id : expected)
            if (shown.contains(QVariant(id)))
                inOrder.append(QVariant(id));
        QCOMPARE(shown, inOrder);
        // An empty counter would pass the comparison above. This check needs the moved item to be
        // there, because indexOf() gives -1 for a missing one and no index is lower than that.
        QVERIFY(shown.indexOf(QVariant(before.at(1))) < shown.indexOf(QVariant(before.first())));
    }

    // A method and a service switched off leave the counter at once; the last
    // method is refused with its snack and its switch stays on.
    void optionsReachTheCounter()
    {
        QQuickItem *tab = settingsTab(QStringLiteral("tabOptions"), QStringLiteral("settingsTabOptions"));
        QVERIFY(tab);
        w.tap(w.find<QQuickItem>(QStringLiteral("method_card"), tab));
        // Relies on all four methods being on at this point; neither of the earlier window tests
        // changes them.
        QTRY_COMPARE(app.engine().setting(SettingKey::payMethods).value_or(QString()), QStringLiteral("cash,transfer,other"));
        w.tap(w.find<QQuickItem>(QStringLiteral("service_steam"), tab));
        QTRY_COMPARE(app.engine().setting(SettingKey::disabledServices).value_or(QString()), QStringLiteral("steam"));
        QVERIFY(!w.find<QQuickItem>(QStringLiteral("method_card"), tab)->property("checked").toBool());

        QObject *counter = desk(kWashIron);
        QVERIFY(counter);
        // The counter has just been opened and nothing was reloaded by hand, so the switches must
        // have reached it by themselves.
        QCOMPARE(column(model(counter, "methods"), "code"), (QVariantList{"cash", "transfer", "other"}));
        const QVariantList types = column(model(counter, "types"), "code");
        QVERIFY(types.contains(kWashIron));
        QVERIFY(!types.contains(kSteam));

        // Written through the state's run(), with no notify() here, while the counter is the page
        // in front. The result is checked to be empty of any error.
        QVERIFY(!app.state.run([&] { app.engine().setSetting(SettingKey::payMethods, QStringLiteral("cash")); }));
        // desk() moved to the counter, so the options tab has to be brought back before its
        // switches can be tapped.
        tab = settingsTab(QStringLiteral("tabOptions"), QStringLiteral("settingsTabOptions"));
        QQuickItem *cash = w.find<QQuickItem>(QStringLiteral("method_cash"), tab);
        // Waits until the tab has taken in the new setting. Only then is cash the last method on
        // screen as well, and the tap a refusal.
        QTRY_VERIFY(!w.find<QQuickItem>(QStringLiteral("method_transfer"), tab)->property("checked").toBool());
        w.tap(cash);
        QTRY_COMPARE(w.feedback.snackText(), QStringLiteral("أبقِ طريقة دفع واحدة على الأقل"));
        QVERIFY(w.feedback.snackError());
        // A tapped switch can flip by itself before the refusal arrives, so it is checked to be on
        // again, in step with the stored value below.
        QVERIFY(cash->property("checked").toBool());
        QCOMPARE(app.engine().setting(SettingKey::payMethods).value_or(QString()), QStringLiteral("cash"));
    }
};

// Creates the application object before the test object, whose fixtures are members and so are
// built with it. The .moc file is included after it because a class with Q_OBJECT defined in a
// .cpp file needs its generated code in the same file.
QTEST_MAIN(TestSettingsCatalogue)
#include "test_settings_catalogue.moc"
