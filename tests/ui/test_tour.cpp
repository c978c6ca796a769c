// The guided tour: where its card goes beside a control, its steps as the window
// builds them, moving through them and what ending writes; then the real window
// through the offer on the first start, every step in the rail and in the bottom
// bar, the replay from the settings card, a resize across the breakpoint, taps on
// the dimmed window, and a reader's scans while the tour runs.

#include "domain/repository.h"
#include "common/feedback.h"
#include "shell/navigation.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "support/reader_keys.h"
#include "shell/tour.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QPromise>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

class TestTour : public QObject {
    Q_OBJECT

    AppFixture app;
    WindowFixture w;

    QQuickItem *item(const QString &name) { return findItem(w.window->contentItem(), name); }
    QObject *tour() { return w.window->findChild<QObject *>(QStringLiteral("tour")); }
    int page() { return w.navigation()->property("currentIndex").toInt(); }
    int step() { return tour()->property("index").toInt(); }
    bool running() { return tour()->property("running").toBool(); }
    QString title() { return item(QStringLiteral("tourTitle"))->property("text").toString(); }
    QRectF hole() { return tour()->property("hasHighlight").toBool() ? tour()->property("highlight").toRectF() : QRectF(); }
    QRectF cardRect()
    {
        QQuickItem *card = item(QStringLiteral("tourTip"));
        return {card->position(), card->size()};
    }
    // A tap on a control that may be scrolled out of its page.
    void tap(const QString &name)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = item(name)) && target->isVisible());
        scrollIntoView(target);
        w.tap(target);
    }
    // Scrolls the view that holds the control until the control is in it.
    static void scrollIntoView(QQuickItem *control)
    {
        for (QQuickItem *p = control->parentItem(); p; p = p->parentItem()) {
            if (!p->inherits("QQuickFlickable"))
                continue;
            auto *content = p->property("contentItem").value<QQuickItem *>();
            const double top = control->mapToItem(content, QPointF(0, 0)).y();
            const double most = std::max(0.0, p->property("contentHeight").toDouble() - p->height());
            p->setProperty("contentY", std::min(std::max(0.0, top - 16), most));
            return;
        }
    }
    // Where a control is in the window, grown by the tour's 8 on every side.
    static QRectF around(const QQuickItem *control)
    {
        return control->mapRectToScene(QRectF(0, 0, control->width(), control->height())).adjusted(-8, -8, 8, 8);
    }
    QQuickItem *railIcon(int index)
    {
        return item(QStringLiteral("rail_%1").arg(index))->property("entryIcon").value<QQuickItem *>();
    }
    QQuickItem *barIcon(int position)
    {
        return item(QStringLiteral("bar_%1").arg(position))->parentItem()->property("entryIcon").value<QQuickItem *>();
    }
    // The step is shown: its title, its page, and its hole where the control is.
    void expectStep(int index, const QString &stepTitle, int stepPage, const QQuickItem *control)
    {
        QTRY_COMPARE(step(), index);
        QTRY_COMPARE(title(), stepTitle);
        QCOMPARE(page(), stepPage);
        QVERIFY(control && control->isVisible());
        QTRY_COMPARE(hole(), around(control));
        QCOMPARE(item(QStringLiteral("tourCounter"))->property("text").toString(), QStringLiteral("%1/10").arg(index + 1));
        QCOMPARE(item(QStringLiteral("tourBack"))->isVisible(), index > 0);
        QCOMPARE(item(QStringLiteral("tourNext"))->property("text").toString(),
                 index == 9 ? QStringLiteral("إنهاء") : QStringLiteral("التالي"));
    }
    void scan(qint64 orderId)
    {
        readerkeys::send(w.window, readerkeys::keysFor(app.scanToken(orderId), readerkeys::Layout::Us, false, true),
                         app.monotonic);
    }

private Q_SLOTS:
    // ---- the tip layout, from the rules by hand: a 1280 × 800 window and a
    // 330 × 180 card unless the row says otherwise.
    void tipPosition_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QSizeF>("card");
        QTest::addColumn<QRectF>("highlight");
        QTest::addColumn<QPointF>("expected");
        const QSizeF wide(1280, 800), card(330, 180);
        QTest::newRow("no highlight: centred") << wide << card << QRectF() << QPointF(475, 310);
        QTest::newRow("rail on the right: card to its left") << wide << card << QRectF(1190, 200, 40, 40) << QPointF(846, 130);
        QTest::newRow("target on the left: card to its right") << wide << card << QRectF(20, 300, 40, 40) << QPointF(74, 230);
        QTest::newRow("beside, top clamped") << wide << card << QRectF(1190, 20, 40, 40) << QPointF(846, 12);
        QTest::newRow("699 wide: below, x clamped") << QSizeF(699, 800) << card << QRectF(640, 300, 40, 40) << QPointF(357, 354);
        QTest::newRow("bar at the bottom: above") << QSizeF(800, 900) << card << QRectF(372, 820, 56, 56) << QPointF(235, 626);
        QTest::newRow("wide target: below") << wide << card << QRectF(200, 100, 300, 40) << QPointF(185, 154);
        QTest::newRow("card taller than the window: top margin") << QSizeF(800, 300) << QSizeF(330, 320)
                                                                  << QRectF(372, 100, 56, 56) << QPointF(235, 12);
    }
    void tipPosition()
    {
        QFETCH(QSizeF, window);
        QFETCH(QSizeF, card);
        QFETCH(QRectF, highlight);
        QFETCH(QPointF, expected);
        QCOMPARE(tourTipPosition(window, card, highlight), expected);
    }

    void highlightAndCardWidth()
    {
        QCOMPARE(tourHighlight(QRectF()), QRectF());
        QCOMPARE(tourHighlight(QRectF(10, 10, 24, 24)), QRectF(2, 2, 40, 40));
        QCOMPARE(tourCardMaxWidth(1280), 330.0);
        QCOMPARE(tourCardMaxWidth(380), 330.0);
        QCOMPARE(tourCardMaxWidth(360), 328.0);
    }

    // The window's ten steps: what each points at in either layout, and the
    // page it shows (the scan step keeps the page).
    void windowSteps()
    {
        const QStringList titles{"الرئيسية", "طلب جديد", "مسح الفاتورة", "الطلبات", "العملاء",
                                 "الاشتراكات", "الديون", "الصندوق", "التقارير", "الإعدادات"};
        using A = AppTour::Anchor;
        const QList<A> wideAnchors{A::Destination, A::Destination, A::Scan, A::Destination, A::Destination,
                                   A::Destination, A::Destination, A::Destination, A::Destination, A::Destination};
        const QList<A> narrowAnchors{A::Destination, A::Destination, A::Scan, A::Destination, A::Destination,
                                     A::More, A::More, A::More, A::More, A::More};
        const QList<int> pages{0, 1, -1, 2, 3, 4, 5, 6, 7, 8};
        for (const bool wide : {true, false}) {
            const QList<AppTour::Step> steps = Navigation::tourSteps(wide);
            QCOMPARE(steps.size(), 10);
            for (int i = 0; i < 10; ++i) {
                QCOMPARE(steps.at(i).title, titles.at(i));
                QCOMPARE(steps.at(i).anchor, (wide ? wideAnchors : narrowAnchors).at(i));
                QCOMPARE(steps.at(i).page, pages.at(i));
            }
        }
        QCOMPARE(Navigation::tourSteps(true).at(2).body,
                 QStringLiteral("امسح رمز الفاتورة: المسحة الأولى تحوّل الطلب إلى «جاهز» وترسل رسالة للعميل، والثانية تفتح الدفع والتسليم."));
    }

    // Moving through the steps: back from the first does nothing, past the last
    // ends it once; skipping ends it the same way; both and a declined offer mark
    // the tour seen.
    void movingAndEnding()
    {
        for (const bool bySkip : {false, true}) {
            AppFixture shop;
            AppTour tour;
            tour.setState(&shop.state);
            QVERIFY(!tour.seen());
            QSignalSpy entered(&tour, &AppTour::entered);
            QSignalSpy finished(&tour, &AppTour::finished);
            tour.run({});
            QVERIFY(!tour.running());
            tour.run(Navigation::tourSteps(true));
            QVERIFY(tour.running());
            QCOMPARE(tour.counterText(), QStringLiteral("1/10"));
            tour.back();
            QCOMPARE(tour.index(), 0);
            if (bySkip) {
                tour.next();
                tour.next();
                tour.skip();
            } else {
                for (int i = 0; i < 9; ++i)
                    tour.next();
                QCOMPARE(tour.nextLabel(), QStringLiteral("إنهاء"));
                tour.next();
            }
            QVERIFY(!tour.running());
            QCOMPARE(finished.count(), 1);
            tour.next();
            tour.skip();
            QCOMPARE(finished.count(), 1);
            QList<int> pages;
            for (const QList<QVariant> &args : entered)
                pages << args.constFirst().toInt();
            QCOMPARE(pages, bySkip ? QList<int>({0, 1, -1}) : QList<int>({0, 1, -1, 2, 3, 4, 5, 6, 7, 8}));
            QCOMPARE(shop.engine().setting(SettingKey::tourDone), QStringLiteral("1"));
            QVERIFY(tour.seen());
        }
        AppFixture shop;
        AppTour tour;
        tour.setState(&shop.state);
        tour.decline();
        QCOMPARE(shop.engine().setting(SettingKey::tourDone), QStringLiteral("1"));
        QVERIFY(!tour.running());

        // A mark that cannot be stored is said, and the tour still ends.
        AppFixture broken;
        AppTour unstored;
        unstored.setState(&broken.state);
        QSignalSpy failed(&unstored, &AppTour::failed);
        QSignalSpy ended(&unstored, &AppTour::finished);
        unstored.run(Navigation::tourSteps(false));
        broken.db().exec(QStringLiteral("alter table settings rename to settings_away"));
        unstored.skip();
        QCOMPARE(ended.count(), 1);
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.constFirst().constFirst().toString().startsWith(QStringLiteral("تعذّر الحفظ")));
        QVERIFY(!unstored.seen());
    }

    // ---- the real window
    void initTestCase()
    {
        configureApplication();
        app.engine().setSetting(SettingKey::setupDone, QStringLiteral("1"));
        QVERIFY(w.open(app.state));
    }

    // The first start offers the tour; "البدء" walks the rail's ten steps with the
    // page behind following; taps on the dimmed window, the hole included, do
    // nothing; "إنهاء" returns home and marks the tour seen.
    void firstStartInTheRail()
    {
        QObject *offer = nullptr;
        QTRY_VERIFY(offer = w.window->findChild<QObject *>(QStringLiteral("tourIntro")));
        QTRY_VERIFY(offer->property("opened").toBool());
        QVERIFY(!running());
        // A double click on "البدء" starts the tour once, on its first step.
        QQuickItem *start = nullptr;
        QTRY_VERIFY((start = item(QStringLiteral("tourStart"))) && start->isVisible());
        QVERIFY(waitForFrame(w.window));
        clickTwice(w.window, start, 300);
        QTRY_VERIFY(running());
        QTest::qWait(400);
        QVERIFY(running());

        expectStep(0, QStringLiteral("الرئيسية"), 0, railIcon(0));
        // Beside the rail, on the side towards the middle.
        QCOMPARE(cardRect().right(), hole().left() - 14);
        tap(QStringLiteral("tourNext"));
        expectStep(1, QStringLiteral("طلب جديد"), 1, railIcon(1));
        tap(QStringLiteral("tourBack"));
        expectStep(0, QStringLiteral("الرئيسية"), 0, railIcon(0));
        tap(QStringLiteral("tourNext"));
        expectStep(1, QStringLiteral("طلب جديد"), 1, railIcon(1));
        tap(QStringLiteral("tourNext"));
        expectStep(2, QStringLiteral("مسح الفاتورة"), 1, item(QStringLiteral("railScan")));

        // A tap in the hole over the scan button, and one on the dimmed page.
        QVERIFY(waitForFrame(w.window));
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, hole().center().toPoint());
        QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 400));
        QTest::qWait(50);
        QVERIFY(!item(QStringLiteral("scanPage")));
        QCOMPARE(step(), 2);
        QCOMPARE(page(), 1);

        const QStringList titles{"الطلبات", "العملاء", "الاشتراكات", "الديون", "الصندوق", "التقارير", "الإعدادات"};
        for (int i = 3; i < 10; ++i) {
            if (i == 3) { // a double click on "التالي" moves one step
                QVERIFY(waitForFrame(w.window));
                clickTwice(w.window, item(QStringLiteral("tourNext")), 0);
            } else {
                tap(QStringLiteral("tourNext"));
            }
            expectStep(i, titles.at(i - 3), i - 1, railIcon(i - 1));
        }
        tap(QStringLiteral("tourNext"));
        QTRY_VERIFY(!running());
        QTRY_VERIFY(!item(QStringLiteral("tourOverlay")));
        QCOMPARE(page(), 0);
        QCOMPARE(app.engine().setting(SettingKey::tourDone), QStringLiteral("1"));
    }

    // The settings card replays it with no offer; in the bottom bar the last five
    // steps point at "المزيد" while the page behind changes; "تخطي" ends it home.
    void replayInTheBottomBar()
    {
        w.resize(800, 900);
        w.navigation()->setProperty("currentIndex", 8);
        tap(QStringLiteral("tourCard"));
        QTRY_VERIFY(running());
        QVERIFY(!w.window->findChild<QObject *>(QStringLiteral("tourIntro"))->property("opened").toBool());
        expectStep(0, QStringLiteral("الرئيسية"), 0, barIcon(0));
        tap(QStringLiteral("tourNext"));
        expectStep(1, QStringLiteral("طلب جديد"), 1, barIcon(1));
        tap(QStringLiteral("tourNext"));
        expectStep(2, QStringLiteral("مسح الفاتورة"), 1, item(QStringLiteral("barScan")));
        tap(QStringLiteral("tourNext"));
        expectStep(3, QStringLiteral("الطلبات"), 2, barIcon(2));
        tap(QStringLiteral("tourNext"));
        expectStep(4, QStringLiteral("العملاء"), 3, barIcon(3));
        const QStringList titles{"الاشتراكات", "الديون", "الصندوق", "التقارير", "الإعدادات"};
        for (int i = 5; i < 10; ++i) {
            tap(QStringLiteral("tourNext"));
            expectStep(i, titles.at(i - 5), i - 1, barIcon(4));
            // "المزيد" hugs the left edge of a window 700 or more wide: the card
            // stands beside it, kept 12 above the window's bottom.
            QCOMPARE(cardRect().left(), hole().right() + 14);
            QCOMPARE(cardRect().bottom(), 900.0 - 12);
        }
        tap(QStringLiteral("tourSkip"));
        QTRY_VERIFY(!running());
        QCOMPARE(page(), 0);
    }

    // Narrowing the window under a rail step leaves its control off screen: the
    // card is centred with no hole until the rail comes back.
    void resizedAcrossTheBreakpoint()
    {
        w.resize(1280, 800);
        QVERIFY(QMetaObject::invokeMethod(item(QStringLiteral("shell")), "startTour", Q_ARG(QVariant, false)));
        QTRY_VERIFY(running());
        for (int i = 0; i < 5; ++i)
            tap(QStringLiteral("tourNext"));
        expectStep(5, QStringLiteral("الاشتراكات"), 4, railIcon(4));
        w.resize(800, 900);
        QTRY_COMPARE(hole(), QRectF());
        QTRY_COMPARE(cardRect().center(), QPointF(400, 450));
        w.resize(1280, 800);
        QTRY_COMPARE(hole(), around(railIcon(4)));
        tap(QStringLiteral("tourSkip"));
        QTRY_VERIFY(!running());
    }

    // The tour lies above a dialog and the waiting overlay: its buttons take the
    // clerk's taps there. The keyboard serves the card: Tab moves among its
    // buttons, Enter presses the focused one, Escape skips, and the focus goes
    // back where it was.
    void aboveDialogsAndByKeyboard()
    {
        w.resize(1280, 800);
        // The focus on a control that stays in view (the tour ends on the home page).
        QQuickItem *before = nullptr;
        QTRY_VERIFY((before = item(QStringLiteral("rail_2"))) && before->isVisible());
        before->forceActiveFocus();
        QTRY_VERIFY(before->hasActiveFocus());

        QVERIFY(QMetaObject::invokeMethod(item(QStringLiteral("shell")), "startTour", Q_ARG(QVariant, false)));
        QTRY_VERIFY(running());
        QPromise<int> work;
        work.start();
        QFuture<int> waited = w.feedback.withLoader(work.future(), QStringLiteral("جارٍ حفظ الطلب وتجهيز الفاتورة..."));
        // Made when first shown.
        QObject *overlay = nullptr;
        QTRY_VERIFY((overlay = w.window->findChild<QObject *>(QStringLiteral("waitOverlay")))
                    && overlay->property("opened").toBool());
        QTest::qWait(300); // the overlay's dim fully in
        tap(QStringLiteral("tourNext"));
        QTRY_COMPARE(step(), 1);
        work.addResult(1);
        work.finish();
        QTRY_VERIFY(waited.isFinished());

        // Enter presses "التالي", which has the focus; Tab goes on to "تخطي" (after
        // the last button, the first), Shift+Tab back.
        QTRY_VERIFY(item(QStringLiteral("tourNext"))->hasActiveFocus());
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_COMPARE(step(), 2);
        QTest::keyClick(w.window, Qt::Key_Tab);
        QTRY_VERIFY(item(QStringLiteral("tourSkip"))->hasActiveFocus());
        QTest::keyClick(w.window, Qt::Key_Tab);
        QTRY_VERIFY(item(QStringLiteral("tourBack"))->hasActiveFocus());
        QTest::keyClick(w.window, Qt::Key_Enter);
        QTRY_COMPARE(step(), 1);
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTRY_VERIFY(!running());
        QTRY_VERIFY(before->hasActiveFocus());
    }

    // The counter never waits for the tour: a first scan marks the order ready
    // under it, a second one ends it and opens the order's page; a half-built
    // cart is still there afterwards.
    void scansWhileTheTourRuns()
    {
        const qint64 salem = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        const qint64 order = app.thobeOrder(salem, 1);
        w.navigation()->setProperty("currentIndex", 1);
        QObject *desk = nullptr;
        QTRY_VERIFY(desk = w.window->findChild<QObject *>(QStringLiteral("orderDesk")));
        QVERIFY(QMetaObject::invokeMethod(desk, "addItem", Q_ARG(qint64, app.db().scalar(
            QStringLiteral("select id from items order by id limit 1")).toLongLong())));
        QCOMPARE(desk->property("pieces").toInt(), 1);

        QVERIFY(QMetaObject::invokeMethod(item(QStringLiteral("shell")), "startTour", Q_ARG(QVariant, false)));
        QTRY_VERIFY(running());
        tap(QStringLiteral("tourNext"));
        QTRY_COMPARE(step(), 1);
        scan(order);
        QCOMPARE(app.state.repo().orderDetail(order)->row.status, QStringLiteral("ready"));
        QVERIFY(w.feedback.snackShown() && w.feedback.snackSuccess());
        QVERIFY(running());
        QCOMPARE(step(), 1);

        app.monotonic += 4000000;
        scan(order);
        QTRY_VERIFY(!running());
        QQuickItem *detail = nullptr;
        QTRY_VERIFY((detail = item(QStringLiteral("orderDetail"))) && detail->isVisible());
        QCOMPARE(detail->property("orderId").toLongLong(), order);
        QMetaObject::invokeMethod(findItem(detail, QStringLiteral("backButton")), "clicked");
        QTRY_VERIFY(!item(QStringLiteral("orderDetail")));
        w.navigation()->setProperty("currentIndex", 1);
        QCOMPARE(desk->property("pieces").toInt(), 1);
    }
};

QTEST_MAIN(TestTour)
#include "test_tour.moc"
