// The help and policies page: the policy lines' kinds, the contact channels and
// their links, which links may reach the system, and the real window from the
// settings' help card through each tab to a contact handed to the opener.

#include "about/about.h"
#include "about/about_screen.h"
#include "domain/engine.h"
#include "common/feedback.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>

// Tests the page from its parts up to the window: splitting and laying out policy text, building
// contact links, filtering links, then tapping through the real page. The slots share one
// AppFixture, whose state carries the contact record stored by initTestCase, and the window test
// expects links made from that record. Links that are opened land in app.shownFiles, which keeps
// growing from slot to slot, so checks use the count before a call or the last entry. The import
// below brings in the statically linked QML module the window is loaded from.
Q_IMPORT_QML_PLUGIN(LumaraPlugin)

class TestAboutPage : public QObject {
    Q_OBJECT

    AppFixture app;
    // Declared after app and therefore destroyed before it, as the window works on app.state.
    WindowFixture w;

private Q_SLOTS:
    // The whatsapp and website values come back as links at the end of inTheWindow, so a change
    // here needs the same change there.
    void initTestCase()
    {
        // The service's record: every channel set, the website without a scheme.
        app.engine().setSetting(QStringLiteral("about_json"), QStringLiteral(
            R"({"company":"مؤسسة لومارا","whatsapp":"966511112222","phone":"0114567890",)"
            R"("email":"help@lumara.sa","website":"lumara.sa","hours":"9 ص - 11 م"})"));
    }

    void legalLineKinds()
    {
        // Only the digits 0 to 9 before the bracket make a heading, with a space after it as in
        // "3)" or without one as in "12)". Arabic-Indic digits and letters in that place stay body
        // text, and a line of spaces counts as a gap.
        const QString text = QStringLiteral("سياسة الخصوصية\n"
                                            "آخر تحديث: 2025-12-01\n"
                                            "   \n"
                                            "3) ما نجمعه\n"
                                            "٣) بأرقام عربية\n"
                                            "أ) بحرف\n"
                                            "12)عنوان ملتصق");
        QStringList kinds;
        for (const LegalLine &l : legalLines(text))
            kinds << l.kind;
        QCOMPARE(kinds, (QStringList{"title", "body", "gap", "heading", "body", "body", "heading"}));
        // A gap is an entry of its own, so index 3 is the fourth line of the text. The heading
        // keeps its number.
        QCOMPARE(legalLines(text).at(3).text, QStringLiteral("3) ما نجمعه"));
    }

    // Each kind's line height, and the text shown as written: markup in a policy
    // is text, not formatting.
    void legalLineHeightsAndEscaping()
    {
        QTextDocument doc;
        // Returns the text as a reader would see it together with the line height in hundredths of
        // a pixel. Rounding to a whole number lets QCOMPARE match exactly: 31.73 pixels become
        // 3173. One document serves the three calls, since setHtml replaces what it held.
        const auto laid = [&](const QString &kind, const QString &text) {
            doc.setHtml(legalLineHtml({kind, text}));
            const QTextBlockFormat format = doc.begin().blockFormat();
            // Lines a fixed number of pixels high, or 0 at the font's own height.
            return QVariantList{doc.toPlainText(), format.lineHeightType() == QTextBlockFormat::FixedHeight
                                                       ? qRound(format.lineHeight() * 100) : 0};
        };
        // 15 points are 20 pixels, lines of 32; 14 points are 18.67, lines of 31.73.
        QCOMPARE(laid(QStringLiteral("heading"), QStringLiteral("3) ما نجمعه")),
                 (QVariantList{QStringLiteral("3) ما نجمعه"), 3200}));
        // The two leading spaces are part of the check, as HTML would normally collapse them. The
        // tags and the ampersand have to come back as typed, which they do only if they were
        // escaped.
        QCOMPARE(laid(QStringLiteral("body"), QStringLiteral("  نص <b>ليس</b> تنسيقاً & رمز")),
                 (QVariantList{QStringLiteral("  نص <b>ليس</b> تنسيقاً & رمز"), 3173}));
        QCOMPARE(laid(QStringLiteral("title"), QStringLiteral("سياسة الخصوصية")),
                 (QVariantList{QStringLiteral("سياسة الخصوصية"), 0}));
    }

    void channelsAndLinks_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("all set, website without a scheme")
            << R"({"whatsapp":"966511112222","phone":"0114567890","email":"a@b.sa","website":"lumara.sa"})"
            << QStringList{"https://wa.me/966511112222", "tel:0114567890", "mailto:a@b.sa", "https://lumara.sa"};
        // An e-mail of nothing but spaces gives no channel, so three links are expected, not four.
        // A website that already names its scheme keeps it, http included, and gets no second one
        // in front.
        QTest::newRow("website with its scheme, e-mail of spaces")
            << R"({"whatsapp":"966511112222","phone":"0114567890","email":"  ","website":"http://lumara.sa/help"})"
            << QStringList{"https://wa.me/966511112222", "tel:0114567890", "http://lumara.sa/help"};
    }
    void channelsAndLinks()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, links);
        const std::optional<About> about = About::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        // Ends the slot when the record was not accepted, before the optional is dereferenced
        // below.
        QVERIFY(about);
        QStringList got;
        for (const ContactChannel &c : contactChannels(*about))
            got << c.link;
        // Compares order as well as content: whatsapp, phone, e-mail, website, with a channel that
        // is not set leaving no empty place.
        QCOMPARE(got, links);
    }

    void onlyThePagesLinksReachTheSystem_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");
        QTest::newRow("tel") << "tel:0114567890" << true;
        QTest::newRow("mailto") << "mailto:help@lumara.sa" << true;
        QTest::newRow("https") << "https://wa.me/966511112222" << true;
        QTest::newRow("http") << "http://lumara.sa" << true;
        // An allowed scheme is not enough by itself; something has to follow it.
        QTest::newRow("a bare scheme") << "tel:" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        // The drive letter and its colon look like a scheme and must not pass for an allowed one.
        QTest::newRow("a program") << "C:\\Windows\\system32\\calc.exe" << false;
    }
    void onlyThePagesLinksReachTheSystem()
    {
        QFETCH(QString, link);
        QFETCH(bool, openable);
        // The rule is checked alone first and then through AboutScreen::open, so a screen that
        // stopped asking it would fail the counts below.
        QCOMPARE(openableLink(link), openable);
        // A new screen for each row, so its failure signals count from zero.
        AboutScreen board;
        board.setState(&app.state);
        QSignalSpy failed(&board, &AboutScreen::failed);
        // The list is shared with the other rows and slots, so only its growth says something
        // about this link.
        const qsizetype before = app.shownFiles->size();
        board.open(link);
        QCOMPARE(app.shownFiles->size(), before + (openable ? 1 : 0));
        QCOMPARE(failed.count(), openable ? 0 : 1);
        // The signal's argument is read only for a refused link, after the count above has shown
        // that there is one; constFirst must not be called on an empty list.
        if (!openable)
            QCOMPARE(failed.constFirst().constFirst().toString(), QStringLiteral("تعذّر فتح الرابط"));
    }

    // From the settings' help card to the page, through each tab, and a contact
    // card handed to the system's opener.
    void inTheWindow()
    {
        configureApplication();
        app.markSetUp();
        // The width matters further down, where the page has to be over 100 pixels wider than the
        // application's column.
        QVERIFY(w.open(app.state, QSize(1280, 2600)));
        QObject *nav = nullptr;
        QTRY_VERIFY(nav = w.window->findChild<QObject *>(QStringLiteral("navigation")));
        nav->setProperty("currentIndex", 8);
        QQuickItem *help = nullptr;
        // The macro evaluates the whole expression again on each try, so the item is looked up
        // anew until it exists, and isVisible is reached only when it does.
        QTRY_VERIFY((help = findItem(w.window->contentItem(), QStringLiteral("helpCard"))) && help->isVisible());
        w.tap(help);

        QQuickItem *page = nullptr;
        // The page can be visible while its parent is still busy; waiting for both keeps the first
        // tap from coming too early.
        QTRY_VERIFY((page = findItem(w.window->contentItem(), QStringLiteral("aboutPage"))) && page->isVisible() &&
                    !page->parentItem()->property("busy").toBool());
        QObject *swipe = page->findChild<QObject *>(QStringLiteral("aboutSwipe"));
        QCOMPARE(swipe->property("currentIndex").toInt(), 0);
        const QStringList tabs{QStringLiteral("aboutPrivacy"), QStringLiteral("aboutTerms"), QStringLiteral("aboutApp"),
                               QStringLiteral("aboutContact")};
        // The contact tab is index 0, where the page opens. Tapping it last makes that tap show a
        // change, from 3 to 0, and leaves the contact cards in front for the taps at the end.
        const QList<int> indexes{1, 2, 3, 0};
        for (qsizetype i = 0; i < tabs.size(); ++i) {
            w.tap(findItem(page, tabs.at(i)));
            QTRY_COMPARE(swipe->property("currentIndex").toInt(), indexes.at(i));
        }
        auto *privacy = page->findChild<QObject *>(QStringLiteral("privacyTab"));
        // A lower bound shows that the policy was loaded and split into lines, without tying the
        // test to the exact length of its text.
        QVERIFY(privacy->property("count").toInt() > 10);
        QTRY_VERIFY(findItem(page, QStringLiteral("aboutVersion")));
        QCOMPARE(findItem(page, QStringLiteral("aboutVersion"))->property("text").toString(),
                 QStringLiteral("الإصدار ") + AppFixture::kVersion);
        // On a wide window the application's column is centred on the page, and the
        // contact list takes the page's width but its margins.
        const auto centreX = [](const QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, 0)).x(); };
        QQuickItem *appColumn = findItem(page, QStringLiteral("aboutVersion"))->parentItem();
        QVERIFY(appColumn->width() < page->width() - 100); // narrower than the page: where it sits shows
        // The tolerance of 1.5 pixels leaves room for halves lost when an odd width is centred.
        QVERIFY2(qAbs(centreX(appColumn) - centreX(page)) < 1.5, qPrintable(QString::number(centreX(appColumn))));

        // The index can already read 0 while the tab is still sliding, so the wait below goes by
        // both edges of the card and not by the index.
        QQuickItem *whatsapp = nullptr;
        // Visible and swiped fully into the window.
        QTRY_VERIFY((whatsapp = findItem(page, QStringLiteral("channel_whatsapp"))) && whatsapp->isVisible() &&
                    whatsapp->mapToScene(QPointF(whatsapp->width(), 0)).x() <= w.window->width() &&
                    whatsapp->mapToScene(QPointF(0, 0)).x() >= 0);
        // Waits for a frame to be drawn before the width is compared and the card is tapped.
        QVERIFY(waitForFrame(w.window));
        QCOMPARE(whatsapp->width(), page->width() - 32);
        w.tap(whatsapp);
        QTRY_COMPARE(app.shownFiles->constLast(), QStringLiteral("https://wa.me/966511112222"));
        // The record holds this website without a scheme; the link handed over has https in front.
        w.tap(findItem(page, QStringLiteral("channel_website")));
        QTRY_COMPARE(app.shownFiles->constLast(), QStringLiteral("https://lumara.sa"));
    }
};

// Creates a GUI application, which the Qt Quick window needs.
QTEST_MAIN(TestAboutPage)
#include "test_about_page.moc"
