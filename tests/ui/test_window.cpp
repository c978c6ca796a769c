// The real window driven from C++: the root choice, the frame's layouts by width,
// the "المزيد" sheet, pages kept alive, the home page's lists updated in place and
// its failed reads, and the window-wide feedback as drawn.
#include "domain/repository.h"
#include "vocabulary/settings.h"
#include "storage/schema.h"
#include "fakes/fake_relay.h"
#include "common/feedback.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/log_watch.h"
#include "support/window_fixture.h"
#include "shell/run_cashier.h"

#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Opens one real window over one AppFixture and drives it with clicks, keys and property changes,
// finding items by object name. The tests share that window and its database and run in the order
// they are declared: setupThenFrame() completes the setup that brings up the shell the later tests
// need, and requiredUpdateTakesTheWindow() comes last because it takes the shell away. Rows
// written directly to the database are followed by app.state.notify(), which makes the pages read
// again. Orders and customers added by one test are still there for the next.
Q_IMPORT_QML_PLUGIN(LumaraPlugin)

class TestWindow : public QObject {
    Q_OBJECT

    AppFixture app;
    // Declared after app, so it is destroyed first and the window does not outlive the state it
    // shows.
    WindowFixture w;

    // Searches inside page_0 alone, so items of the same name on other pages are not counted. The
    // list is gathered anew on each call, which lets callers compare the page before and after a
    // change.
    QList<QQuickItem *> onHome(const QString &name)
    {
        return WindowFixture::allItems(w.find<QQuickItem>(QStringLiteral("page_0")), name);
    }
    // Needs the home page and its title to exist already: neither lookup is checked for null.
    QString homeTitle()
    {
        return w.find(QStringLiteral("page_0"))->findChild<QObject *>(QStringLiteral("pageTitle"))->property("text").toString();
    }

    // Something in each of the home page's lists: a message that failed for good
    // and a subscription that ends in three days.
    bool homeFilled = false;
    void fillHome()
    {
        // Several tests and data rows call this. A second run would add another subscription, and
        // failedReadsKeepTheWindow() expects exactly one expiring card.
        if (homeFilled)
            return;
        homeFilled = true;
        const qint64 salem = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        app.engine().scanOrder(app.scanToken(app.thobeOrder(salem, 2)));
        // There is no where clause, so every message queued up to now becomes a failed one,
        // whichever order it came from.
        app.db().run(QStringLiteral("update message_outbox set status = 'failed'"));
        app.db().run(QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, "
                                    "remaining, purchased_at, expires_at) values (?, 'test', 2500, 2500, 2500, ?, ?)"),
                     {salem, app.now, app.now + 3 * AppFixture::kDay});
        // The rows above were written with plain SQL, so the window has to be told to read again.
        app.state.notify();
    }
    // A customer who owes 999999999.99 riyals: one order of an item at that price,
    // made today and delivered unpaid, so sales and debts both reach it.
    bool largeDebt = false;
    void oweLargestDebt()
    {
        // Called once per data row. A second order would double the totals to 1999999999.98, and
        // the tiles would no longer show the expected text.
        if (largeDebt)
            return;
        largeDebt = true;
        const std::optional<QString> failed = app.state.run([&] {
            // Prices are whole hundredths of a riyal: 99999999999 / 100 = 999999999.99.
            const qint64 item = app.state.repo().saveItem(
                {.name = QStringLiteral("سجاد القصر"), .prices = {{QStringLiteral("wash_iron"), 99999999999}}});
            const qint64 customer = app.state.repo().saveCustomer(std::nullopt, QStringLiteral("مؤسسة الأفق"),
                                                                  QStringLiteral("0551234567"), false);
            const qint64 order =
                app.engine().createOrder({.customerId = customer, .lines = {{item, QStringLiteral("wash_iron"), 1}}}).orderId;
            app.engine().scanOrder(app.scanToken(order));
            // The scan before this makes the order ready, and the empty payment list hands it over
            // with the whole amount still owed.
            app.engine().confirmDelivery(order, {});
        });
        // run() gives back an error text on failure and nothing on success. QVERIFY2 leaves only
        // this helper when it fails, so the caller has to check for a failed test itself.
        QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As on every open of a real shop file (the day summary reads through them).
        configureApplication();
        // Setup has not been marked done at this point, so the window opens on the setup page that
        // the first test needs.
        QVERIFY(w.open(app.state));
    }

    void setupThenFrame()
    {
        QTRY_VERIFY(w.find(QStringLiteral("setupPage")));
        QVERIFY(!w.find(QStringLiteral("shell")));
        // A shop moving to this PC can restore its backup from here instead.
        w.click(w.find(QStringLiteral("setupRestore")));
        QObject *restore = nullptr;
        // The lookup sits inside the retried condition, so it is repeated until the dialog both
        // exists and has finished opening.
        QTRY_VERIFY((restore = w.find(QStringLiteral("restoreDialog"))) && restore->property("opened").toBool());
        QVERIFY(QMetaObject::invokeMethod(restore, "close"));
        // Waits for visible, not opened: a closing popup stays visible until its exit transition
        // ends and could still take the next click.
        QTRY_VERIFY(!restore->property("visible").toBool());
        w.find(QStringLiteral("setupName"))->setProperty("text", QStringLiteral(" مغسلة الريم "));
        w.click(w.find(QStringLiteral("setupStart")));
        // The name passes, so the refusal comes from the second check. The form stays as typed,
        // and ticking the box is enough for the next click to succeed.
        QTRY_COMPARE(w.find(QStringLiteral("setupError"))->property("text").toString(),
                     QStringLiteral("يرجى تأكيد قراءة التنبيه أدناه"));
        w.find(QStringLiteral("setupAck"))->setProperty("checked", true);
        w.click(w.find(QStringLiteral("setupStart")));
        // No further action: the root follows the state's notification.
        QTRY_VERIFY(w.find(QStringLiteral("shell")));
        QTRY_VERIFY(!w.find(QStringLiteral("setupPage")));
        // The name was typed with a space on either side and is stored without them.
        QCOMPARE(app.engine().setting(SettingKey::laundryName), QStringLiteral("مغسلة الريم"));
        QTRY_COMPARE(w.find(QStringLiteral("page_0"))->findChild<QObject *>(QStringLiteral("pageTitle"))
                         ->property("text").toString(),
                     QStringLiteral("مغسلة الريم"));
        // The frame then offers the guided tour; Escape declines it for good.
        QObject *offer = nullptr;
        QTRY_VERIFY((offer = w.find(QStringLiteral("tourIntro"))) && offer->property("opened").toBool());
        // Declining here also clears the offer off the window, where it would be in the way of the
        // clicks in later tests.
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTRY_VERIFY(!offer->property("opened").toBool());
        QTRY_COMPARE(app.engine().setting(SettingKey::tourDone), QStringLiteral("1"));
        QVERIFY(!w.find(QStringLiteral("tour"))->property("running").toBool());
    }

    // Only the home page is made at start; each other page on its first visit,
    // and it stays made when the clerk moves on.
    void pagesAreMadeOnFirstVisit()
    {
        QVERIFY(w.find(QStringLiteral("page_0")));
        // Holds only while no earlier test has visited these pages, so this test must stay ahead
        // of those that switch to them.
        for (int i = 1; i < 7; ++i)
            QVERIFY2(!w.find(QStringLiteral("page_%1").arg(i)), qPrintable(QString::number(i)));
        w.navigation()->setProperty("currentIndex", 2);
        // A QPointer turns null if the page is destroyed, which a plain pointer would not show.
        QPointer<QObject> orders = w.find(QStringLiteral("page_2"));
        QVERIFY(orders);
        w.navigation()->setProperty("currentIndex", 0);
        // An object released with deleteLater() lives until its event is handled. Forcing those
        // events now makes sure that the page was kept and is not just waiting to be deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(orders);
        // The same object as before, not a new page made under the old name.
        QCOMPARE(w.find(QStringLiteral("page_2")), orders.data());
        QVERIFY(!w.find(QStringLiteral("page_1")));
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<int>("railWidth");
        // The rail width is compared only in rows with a rail; the 0 here is a filler.
        QTest::newRow("839") << 839 << false << 0;
        QTest::newRow("840") << 840 << true << 96;
        QTest::newRow("1099") << 1099 << true << 96;
        QTest::newRow("1100") << 1100 << true << 220;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, rail);
        QFETCH(int, railWidth);
        w.resize(width, 800);
        // The rail exists at every width and is merely hidden in a narrow window, so it can be
        // used without a null check, unlike the bottom bar.
        auto *railItem = w.find<QQuickItem>(QStringLiteral("rail"));
        // The bottom bar is made only while the window is narrow.
        auto shown = [&](const QString &name) {
            // An item that has not been made counts as not shown, the same as one that is hidden.
            const QQuickItem *item = w.find<QQuickItem>(name);
            return item && item->isVisible();
        };
        QCOMPARE(railItem->isVisible(), rail);
        QCOMPARE(shown(QStringLiteral("bottomBar")), !rail);
        QCOMPARE(shown(QStringLiteral("railScan")), rail);
        QCOMPARE(shown(QStringLiteral("barScan")), !rail);
        if (rail) {
            QCOMPARE(int(railItem->width()), railWidth);
            // Right to left: the rail stands at the right edge.
            QCOMPARE(int(railItem->mapToScene(QPointF(railItem->width(), 0)).x()), width);
        }
    }

    void moreSheetChoiceHighlightsMore()
    {
        w.resize(800, 800);
        w.navigation()->setProperty("currentIndex", 0);
        // The fifth entry, after the four destinations that have their own place in the bar.
        auto *more = w.find(QStringLiteral("bar_4"));
        QVERIFY(more);
        QVERIFY(!more->property("selected").toBool());
        w.click(more);
        auto *sheet = w.find(QStringLiteral("moreSheet"));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QVERIFY(w.find(QStringLiteral("more_5")));
        // The number in the name is the destination's index, not its place in the sheet: more_5
        // leads to currentIndex 5.
        w.click(w.find(QStringLiteral("more_5")));
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(w.navigation()->property("currentIndex").toInt(), 5);
        // Destination 5 has no entry of its own in the bar, so "المزيد" carries the highlight for
        // it.
        QVERIFY(more->property("selected").toBool());
        QVERIFY(!w.find(QStringLiteral("bar_0"))->property("selected").toBool());

        // Closing the sheet without a choice changes nothing.
        w.click(more);
        QTRY_VERIFY(sheet->property("opened").toBool());
        QMetaObject::invokeMethod(sheet, "close");
        QTRY_VERIFY(!sheet->property("visible").toBool());
        QCOMPARE(w.navigation()->property("currentIndex").toInt(), 5);

        w.resize(1280, 800);
        // The index survives the change of layout, and the rail has an entry for each destination,
        // so 5 is now marked itself.
        QVERIFY(w.find(QStringLiteral("rail_5"))->property("selected").toBool());
        QVERIFY(!w.find(QStringLiteral("rail_4"))->property("selected").toBool());
    }

    // The largest figure still shows whole on its tile: smaller type, never "…".
    void figureTilesShowWholeAmounts_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("bottom bar, 800") << 800;
        QTest::newRow("rail, 1280") << 1280;
    }
    void figureTilesShowWholeAmounts()
    {
        QFETCH(int, width);
        oweLargestDebt();
        // A failed check inside the helper returns from the helper alone; without this the test
        // would go on with figures that were never written.
        if (QTest::currentTestFailed())
            return;
        w.navigation()->setProperty("currentIndex", 0);
        w.resize(width, 800);
        auto *home = w.find<QQuickItem>(QStringLiteral("page_0"));
        QTRY_VERIFY(home->isVisible());
        QList<QQuickItem *> tiles;
        // Repeats the search until the six tiles have been made, and keeps the last list found for
        // the loop.
        QTRY_VERIFY((tiles = WindowFixture::allItems(home, QStringLiteral("figureTile"))).size() == 6);
        int largest = 0;
        for (QQuickItem *tile : tiles) {
            const QList<QQuickItem *> values = WindowFixture::allItems(tile, QStringLiteral("tileValue"));
            QCOMPARE(values.size(), 1);
            QQuickItem *value = values.first();
            const QString text = value->property("text").toString();
            if (text == QStringLiteral("999999999.99 ر.س"))
                ++largest;
            QVERIFY2(!value->property("truncated").toBool(), qPrintable(text));
            QCOMPARE(value->property("lineCount").toInt(), 1);
            // Text that is not elided can be painted wider than its item without counting as
            // truncated, so the painted width is measured too. The half pixel allows for rounding.
            QVERIFY2(value->property("paintedWidth").toDouble() <= value->width() + 0.5,
                     qPrintable(text + " " + value->property("paintedWidth").toString() + " > " +
                                QString::number(value->width())));
            // The value's rectangle in the tile's own coordinates, so the check also catches a
            // figure that fits its item but sticks out of the tile.
            const QRectF inTile = value->mapRectToItem(tile, QRectF(0, 0, value->width(), value->height()));
            QVERIFY2(QRectF(0, 0, tile->width(), tile->height()).contains(inTile), qPrintable(text));
            // A shrunk figure leaves its tile as tall as the others.
            QCOMPARE(tile->height(), tiles.first()->height());
        }
        QCOMPARE(largest, 2); // today's sales and the debts
    }

    void pagesStayAliveAcrossSwitches()
    {
        w.navigation()->setProperty("currentIndex", 3);
        QPointer<QQuickItem> customers = w.find<QQuickItem>(QStringLiteral("page_3"));
        QVERIFY(customers && customers->isVisible());
        // A half-typed search on the page.
        QQmlComponent field(w.qml.get());
        field.setData("import QtQuick.Controls\nTextField { objectName: \"search\" }", QUrl());
        // Created in the page's own QML context, as if it had been declared there, so it shares
        // the page's fate.
        auto *search = qobject_cast<QQuickItem *>(field.create(qmlContext(customers)));
        QVERIFY2(search, qPrintable(field.errorString()));
        // The parent item puts the field on screen within the page. The QObject parent set next
        // makes the page own it and lets findChild() reach it below.
        search->setParentItem(customers);
        search->setParent(customers);
        search->setProperty("text", QStringLiteral("أحم"));

        w.navigation()->setProperty("currentIndex", 1);
        QTRY_VERIFY(!customers->isVisible());
        w.navigation()->setProperty("currentIndex", 3);
        QTRY_VERIFY(customers && customers->isVisible());
        // The text would be gone if the page had been rebuilt on return, because the field was
        // added to this one instance by hand.
        QCOMPARE(customers->findChild<QObject *>(QStringLiteral("search"))->property("text").toString(),
                 QStringLiteral("أحم"));
    }

    void snackShowsTheLatestAtOnce()
    {
        w.feedback.snack(QStringLiteral("تم حفظ الطلب"));
        // Given straight after the first, with no wait between; the bar must show this one and not
        // queue it behind the other.
        w.feedback.snack(QStringLiteral("تعذّر الحفظ"), true);
        QTRY_VERIFY(w.find(QStringLiteral("snackBar"))->property("visible").toBool());
        QCOMPARE(w.find(QStringLiteral("snackText"))->property("text").toString(), QStringLiteral("تعذّر الحفظ"));
        w.feedback.hideSnack();
        QTRY_VERIFY(!w.find(QStringLiteral("snackBar"))->property("visible").toBool());
    }

    // A message given while a dialog is open is drawn above the dialog's dim, in
    // its own colour, not dimmed behind it.
    void snackReadsAboveADialog()
    {
        // The future stays unfinished until the dialog is answered, so it is held until the click
        // on "no" near the end.
        QFuture<bool> answer = w.feedback.ask(QStringLiteral("حذف العميل؟"), QStringLiteral("حذف"));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = w.find(QStringLiteral("confirmDialog"))) && dialog->property("opened").toBool());
        QTest::qWait(300); // the dim fully in
        w.feedback.snack(QStringLiteral("تمت جدولة إرسال الفاتورة PDF على واتساب العميل"));
        auto *bar = w.find<QQuickItem>(QStringLiteral("snackBar"));
        QTRY_VERIFY(bar->isVisible());
        // The bar counts as visible before it is drawn; the grab needs a frame that contains it.
        QVERIFY(waitForFrame(w.window));
        // The image is in device pixels while items use logical ones, so the sample point is
        // multiplied by the ratio: at 2, a point at (6, 20) is read at (12, 40).
        const QImage shot = w.window->grabWindow();
        // Inside the bar's margin, beside its text.
        const QPointF at = bar->mapToScene(QPointF(6, bar->height() / 2)) * w.window->effectiveDevicePixelRatio();
        // Compares the colours as #rrggbb text. A dim lying over the bar would shift the sampled
        // colour and fail here.
        QCOMPARE(shot.pixelColor(at.toPoint()).name(), bar->property("color").value<QColor>().name());
        w.feedback.hideSnack();
        w.click(w.find(QStringLiteral("confirmNo")));
        QTRY_VERIFY(answer.isFinished());
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    void confirmClosedOutsideAnswersNo()
    {
        QFuture<bool> answer = w.feedback.ask(QStringLiteral("حذف العميل؟"), QStringLiteral("حذف"));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = w.find(QStringLiteral("confirmDialog"))) && dialog->property("opened").toBool());
        // A point in the window's corner, outside the dialog. Closing it this way must finish the
        // future with false, or the code awaiting the answer would hang.
        QTest::mouseClick(w.window, Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_VERIFY(answer.isFinished());
        QCOMPARE(answer.result(), false);
        QTRY_VERIFY(!dialog->property("visible").toBool());

        answer = w.feedback.ask(QStringLiteral("إلغاء الطلب؟"), QStringLiteral("إلغاء الطلب"));
        // The second question is shown by the same dialog object, so the pointer found for the
        // first one is still good.
        QTRY_VERIFY(dialog->property("opened").toBool());
        w.click(w.find(QStringLiteral("confirmYes")));
        QTRY_VERIFY(answer.isFinished());
        QCOMPARE(answer.result(), true);
    }

    void loaderOverlayCannotBeDismissed()
    {
        QPromise<int> task;
        task.start();
        // The promise has been started but not finished, which keeps the overlay up for as long as
        // the test wants.
        QFuture<int> result = w.feedback.withLoader(task.future(), QStringLiteral("جارٍ حفظ الطلب وتجهيز الفاتورة..."));
        // Made when first shown.
        QObject *overlay = nullptr;
        QTRY_VERIFY((overlay = w.find(QStringLiteral("waitOverlay"))) && overlay->property("opened").toBool());
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTest::mouseClick(w.window, Qt::LeftButton, {}, QPoint(4, 4));
        // Gives a wrongly accepted Escape or click time to take effect before the overlay is
        // checked.
        QTest::qWait(50);
        QVERIFY(overlay->property("visible").toBool());
        // The result goes in before finish(), since a finished promise takes no more results.
        task.addResult(1);
        task.finish();
        QTRY_VERIFY(result.isFinished());
        QTRY_VERIFY(!overlay->property("visible").toBool());
    }

    // A change of one figure updates its tile in place; the other delegates stay.
    void homeListsUpdateInPlace()
    {
        fillHome();
        w.navigation()->setProperty("currentIndex", 0);
        QList<QQuickItem *> tiles;
        QTRY_VERIFY((tiles = onHome(QStringLiteral("figureTile"))).size() == 6);
        QList<QPointer<QQuickItem>> before;
        for (QQuickItem *tile : tiles)
            before << tile;
        // Earlier tests have already made orders today, so the new count is checked against this
        // value and not a fixed number.
        const QString ordersBefore = tiles.first()->property("value").toString();
        app.thobeOrder(std::nullopt, 1);
        app.state.notify();
        // Read straight after notify() with no retry: the tiles must be up to date by the time
        // that call returns.
        const QList<QQuickItem *> after = onHome(QStringLiteral("figureTile"));
        QCOMPARE(after.size(), 6);
        // The pointer is null if a tile was destroyed and differs if it was replaced or moved, so
        // both halves are needed.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(before.at(i) && before.at(i) == after.at(i), qPrintable(QString::number(i)));
        QCOMPARE(after.first()->property("label").toString(), QStringLiteral("طلبات اليوم"));
        // One order was added, so a tile that read 2 must now read 3.
        QCOMPARE(after.first()->property("value").toString(), QString::number(ordersBefore.toInt() + 1));
    }

    // Each of the home page's reads failing on the real database once the window
    // is up: the window stays, the part that could not be read shows empty, the
    // rest as before, and the failure is logged; once the table is back, so is the part.
    void failedReadsKeepTheWindow_data()
    {
        // Each row names the table to take away and the parts that must then be empty. A part left
        // out of the list must keep its count.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("empty");
        QTest::newRow("outbox") << "message_outbox" << QStringList{"alertLine"};
        QTest::newRow("orders") << "orders" << QStringList{"alertLine", "figureTile", "expiringCard"};
        QTest::newRow("credit lots") << "credit_lots" << QStringList{"figureTile", "expiringCard"};
        // "title" is not an item to count: it marks the row in which the shop's name cannot be
        // read and the title falls back to a default.
        QTest::newRow("settings") << "settings" << QStringList{"title"};
    }
    void failedReadsKeepTheWindow()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, empty);
        fillHome();
        w.navigation()->setProperty("currentIndex", 0);
        w.resize(1280, 800);
        const QStringList parts{"alertLine", "figureTile", "expiringCard"};
        // The expiring cards are made by their list view as it lays out.
        QTRY_COMPARE(onHome(QStringLiteral("expiringCard")).size(), 1);
        // The counts before the failure, used twice: for the parts that should not change and for
        // the recovery at the end.
        QMap<QString, int> shown;
        for (const QString &part : parts)
            shown.insert(part, onHome(part).size());
        // Without at least one alert line here, the later check for an empty part would pass
        // without proving anything.
        QVERIFY(shown.value(QStringLiteral("alertLine")) > 0);
        QCOMPARE(shown.value(QStringLiteral("figureTile")), 6);
        QCOMPARE(shown.value(QStringLiteral("expiringCard")), 1);
        const QString title = homeTitle();
        // The name saved by setupThenFrame(), so this test relies on that one having run.
        QCOMPARE(title, QStringLiteral("مغسلة الريم"));

        QStringList logged;
        {
            // Watches the log within this block alone, around the failing reads; the lines are
            // copied out before it ends.
            LogWatch log;
            // Renaming makes each statement that uses the table fail with a genuine database error
            // while its rows are kept for the way back.
            app.db().exec(QStringLiteral("alter table %1 rename to away").arg(table));
            app.state.notify();
            QTest::qWait(50);
            logged = log.lines();
        }

        QVERIFY(w.window->isVisible());
        QVERIFY(!w.window->grabWindow().isNull());
        // With credit_lots away, for example, the tiles go from 6 to 0 and the expiring card from
        // 1 to 0, while the alert lines stay as they were.
        for (const QString &part : parts)
            QCOMPARE(onHome(part).size(), empty.contains(part) ? 0 : shown.value(part));
        QCOMPARE(homeTitle(), empty.contains(QStringLiteral("title")) ? QStringLiteral("الرئيسية") : title);
        QVERIFY(w.find(QStringLiteral("shell")));
        // Only the database's failures were logged: no QML error came with them.
        QVERIFY(!logged.isEmpty());
        for (const QString &line : std::as_const(logged))
            QVERIFY2(line.startsWith(QStringLiteral("sqlite error: ")), qPrintable(line));

        app.db().exec(QStringLiteral("alter table away rename to %1").arg(table));
        app.state.notify();
        // Retried, since list views may make their items only when they next lay out.
        for (const QString &part : parts)
            QTRY_COMPARE(onHome(part).size(), shown.value(part));
        QCOMPARE(homeTitle(), title);
    }

    // The update dialog is made only when the banner asks for it, and opens then.
    void bannerOpensTheUpdateDialog()
    {
        FakeRelay relay;
        QVERIFY(relay.listen());
        app.useRelay(relay);
        // The minimum version is low enough to leave the update optional, so the window shows a
        // banner and keeps the shell.
        relay.enqueue("/v1/app", 200,
                      R"({"latest":"1.6.0","min_supported":"1.0.0","notes":["إصلاحات"],)"
                      R"("windows":{"file":"lumara.zip","sha256":""}})");
        w.navigation()->setProperty("currentIndex", 0);
        QVERIFY(!w.find(QStringLiteral("updateDialog")));
        app.state.checkUpdate(true);
        QObject *now = nullptr;
        QTRY_VERIFY((now = w.find(QStringLiteral("updateNow"))) && now->property("visible").toBool());
        w.click(now);
        // Looked up once, without retrying: the click itself must have made the dialog. Only its
        // opening is waited for.
        QObject *dialog = w.find(QStringLiteral("updateDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(dialog->property("title").toString().contains(QStringLiteral("1.6.0")));
        w.click(w.find(QStringLiteral("updateCancel")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    void requiredUpdateTakesTheWindow()
    {
        FakeRelay relay;
        QVERIFY(relay.listen());
        app.useRelay(relay);
        // The latest version is the same as in the test before; raising min_supported from 1.0.0
        // to 1.5.0 is what turns the banner into a page that replaces the shell.
        relay.enqueue("/v1/app", 200,
                      R"({"latest":"1.6.0","min_supported":"1.5.0","notes":["إصلاحات"],)"
                      R"("windows":{"file":"lumara.zip","sha256":""}})");
        app.state.checkUpdate(true);
        QTRY_VERIFY(w.find(QStringLiteral("updateRequiredPage")));
        QVERIFY(!w.find(QStringLiteral("shell")));
    }

    void cleanupTestCase()
    {
        // The state is disposed of while the QML engine still exists. The engine then goes here,
        // before the members are destroyed, so nothing in QML is left using the fixture.
        app.state.dispose();
        w.qml.reset();
    }
};

QTEST_MAIN(TestWindow)
#include "test_window.moc"
