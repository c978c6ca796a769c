// The window's frame: the navigation's layout by width and its bar, the root
// screen chosen from the state, and the update flow's texts for each outcome.
#include "fakes/fake_relay.h"
#include "shell/navigation.h"
#include "shell/root_choice.h"
#include "shell/update_flow.h"
#include "support/app_fixture.h"
#include "vocabulary/settings.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

namespace {

// Checks the navigation, the root choice and the update flow as plain objects, with no window
// opened. Navigation is fed widths and indexes directly; RootChoice and UpdateFlow read an
// AppFixture's state and follow it. For the update tests this function builds the JSON that a fake
// relay serves: the state fetches it first, then the flow downloads the archive and its checksum
// is compared with the one given here.
QByteArray manifest(const QString &sha256)
{
    // Four notes, one more than the banner shows, so the cut to three can be seen.
    return QStringLiteral(R"({"latest":"1.9.0","min_supported":"0.0.0","notes":["أسرع","أوضح","أجمل","أخف"],)"
                          R"("windows":{"file":"lumara.zip","sha256":"%1"}})")
        .arg(sha256)
        .toUtf8();
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("layout");
        QTest::newRow("839 bar") << 839.0 << int(Navigation::BottomBar);
        // A fraction under the limit stays in the bar: rounding 839.5 to 840 before comparing
        // would give the compact rail.
        QTest::newRow("839.5 bar") << 839.5 << int(Navigation::BottomBar);
        QTest::newRow("840 compact") << 840.0 << int(Navigation::CompactRail);
        QTest::newRow("1099 compact") << 1099.0 << int(Navigation::CompactRail);
        QTest::newRow("1100 extended") << 1100.0 << int(Navigation::ExtendedRail);
        QTest::newRow("360 bar") << 360.0 << int(Navigation::BottomBar);
    }
    void layoutByWidth()
    {
        QFETCH(double, width);
        QFETCH(int, layout);
        Navigation nav;
        QSignalSpy changed(&nav, &Navigation::layoutChanged);
        nav.setWindowWidth(width);
        QCOMPARE(int(nav.layout()), layout);
        // A new Navigation already has the bottom bar, so widths that keep it emit nothing; 840,
        // for example, emits once.
        QCOMPARE(changed.count(), layout == Navigation::BottomBar ? 0 : 1);
    }

    void barSelectsMoreForLaterDestinations()
    {
        Navigation nav;
        QCOMPARE(nav.destinations().size(), 9);
        // Four destinations and "المزيد" make the five entries; the other 9 - 4 = 5 destinations
        // go to the sheet.
        QCOMPARE(nav.barEntries().size(), 5);
        QCOMPARE(nav.moreDestinations().size(), 5);
        const QStringList more{QStringLiteral("الاشتراكات"), QStringLiteral("الديون"), QStringLiteral("الصندوق"),
                               QStringLiteral("التقارير"), QStringLiteral("الإعدادات")};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(nav.moreDestinations().at(i).toMap().value(QStringLiteral("label")).toString(), more.at(i));
        QCOMPARE(nav.barEntries().last().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("المزيد"));
        for (int i = 0; i < 9; ++i) {
            nav.setCurrentIndex(i);
            QCOMPARE(nav.currentIndex(), i);
            // The first four map to themselves and later ones to the fifth entry: destination 6
            // gives bar index 4.
            QCOMPARE(nav.barIndex(), i < 4 ? i : 4);
        }
        nav.setCurrentIndex(9); // out of range: nothing changes
        nav.setCurrentIndex(-1);
        // The loop ended on 8, and neither 9 nor -1 may move it, by clamping or by wrapping.
        QCOMPARE(nav.currentIndex(), 8);
    }

    void rootFollowsTheState()
    {
        AppFixture app;
        RootChoice root;
        root.setState(&app.state);
        // Nothing has been stored yet, so a fresh database leads to the setup screen.
        QCOMPARE(root.screen(), RootChoice::Setup);
        app.engine().setSetting(SettingKey::setupDone, QStringLiteral("1"));
        app.state.notify();
        QCOMPARE(root.screen(), RootChoice::Shell);
        // A failed read keeps the screen that is shown.
        app.db().exec(QStringLiteral("alter table settings rename to settings_away"));
        // Registered before notify(), because the read fails inside that call; the test also fails
        // if this warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sqlite error: ")));
        app.state.notify();
        QCOMPARE(root.screen(), RootChoice::Shell);
        app.db().exec(QStringLiteral("alter table settings_away rename to settings"));
    }

    // The outcome of a download as the clerk reads it: a release without a usable
    // checksum says so instead of blaming the network.
    void updateOutcomeTexts_data()
    {
        const QByteArray archive("release archive bytes");
        // The digest is taken from the very bytes served in the first row, so that row passes the
        // comparison by construction.
        const QString good = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex());
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("error");
        QTest::newRow("downloaded") << good << 200 << archive
                                    << "تم التنزيل في مجلد التنزيلات. أغلق التطبيق وفُكّ الضغط ثم شغّل النسخة الجديدة"
                                    << false;
        QTest::newRow("no checksum") << "" << 200 << archive
                                     << "تعذّر تنزيل التحديث (لا يحمل الإصدار بصمة SHA-256 صالحة للتحقق من الملف)" << true;
        QTest::newRow("refused") << good << 404 << QByteArray()
                                 << "تعذّر تنزيل التحديث. تحقق من الإنترنت وحاول لاحقاً" << true;
        // The download itself succeeds with 200, but the bytes do not match the digest; the clerk
        // reads the same text as for a 404.
        QTest::newRow("checksum differs") << good << 200 << QByteArray("another archive")
                                          << "تعذّر تنزيل التحديث. تحقق من الإنترنت وحاول لاحقاً" << true;
    }
    void updateOutcomeTexts()
    {
        QFETCH(QString, sha256);
        QFETCH(int, status);
        QFETCH(QByteArray, archive);
        QFETCH(QString, message);
        QFETCH(bool, error);
        FakeRelay relay;
        QVERIFY(relay.listen());
        AppFixture app;
        app.useRelay(relay);
        // Both replies are queued before the check starts, so the relay has an answer ready for
        // each request.
        relay.enqueue("/v1/app", 200, manifest(sha256));
        relay.enqueue("/v1/app/download/windows", status, archive);
        QSignalSpy checked(&app.state, &AppState::updateCheckFinished);
        app.state.checkUpdate(true);
        QVERIFY(checked.wait(5000));

        UpdateFlow flow;
        flow.setState(&app.state);
        // The flow is made after the check has finished, so it must take the banner from the state
        // as it stands, not from a later signal.
        QVERIFY(flow.bannerShown());
        QCOMPARE(flow.latest(), QStringLiteral("1.9.0"));
        QCOMPARE(flow.notes().size(), 4);
        QCOMPARE(flow.bannerNotes(), (QStringList{QStringLiteral("أسرع"), QStringLiteral("أوضح"), QStringLiteral("أجمل")}));
        QSignalSpy finished(&flow, &UpdateFlow::finished);
        flow.start();
        // start() may finish before it returns. Waiting then would time out, since wait() looks
        // for a new emission, so the count is tested first.
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        QCOMPARE(finished.first().at(0).toString(), message);
        QCOMPARE(finished.first().at(1).toBool(), error);
        QVERIFY(!flow.downloading());

        // "لاحقاً" hides the banner through the state.
        flow.snooze();
        QVERIFY(!flow.bannerShown());
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
