// The first-run form: its checks in order, the settings it writes trimmed, and
// nothing left behind when one of its writes fails.
#include "setup/setup_form.h"
#include "support/app_fixture.h"
#include "vocabulary/settings.h"

#include <QSignalSpy>
#include <QTest>

// Fills a SetupForm through its properties, calls save() and compares the form's error text, the
// app state and the stored settings. Every test builds its own AppFixture and hands its state to
// the form with setState() before saving, so no test sees another's data. The three tests cover
// input that is refused, a save that succeeds and a save that the database stops partway.
class TestSetupForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setupChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<QString>("error");
        QTest::newRow("spaces only, ticked") << QStringLiteral("   ") << true << QStringLiteral("اسم المغسلة مطلوب");
        // Both checks would fail here, so the expected text pins which of them runs first.
        QTest::newRow("both fail: the name first") << QString() << false << QStringLiteral("اسم المغسلة مطلوب");
        QTest::newRow("name, box cleared") << QStringLiteral("مغسلة") << false
                                           << QStringLiteral("يرجى تأكيد قراءة التنبيه أدناه");
    }
    void setupChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(bool, acknowledged);
        QFETCH(QString, error);
        AppFixture app;
        SetupForm form;
        form.setState(&app.state);
        form.setProperty("name", name);
        form.setProperty("acknowledged", acknowledged);
        // A refused save must not even bump the revision, so it is read after setState() and
        // compared again after save().
        const int before = app.state.revision();
        QVERIFY(!form.save());
        QCOMPARE(form.errorText(), error);
        QCOMPARE(app.state.revision(), before);
        QVERIFY(!app.state.setupDone());
        QVERIFY(!app.engine().setting(SettingKey::laundryName));
    }

    void setupWritesTrimmedSettings()
    {
        AppFixture app;
        SetupForm form;
        form.setState(&app.state);
        form.setProperty("name", QStringLiteral("  مغسلة النور \t"));
        form.setProperty("address", QStringLiteral(" "));
        form.setProperty("phone", QStringLiteral(" 0501234567 "));
        form.setProperty("acknowledged", true);
        // Several settings are written, yet listeners must hear of one change, not one per
        // setting.
        QSignalSpy changed(&app.state, &AppState::changed);
        QVERIFY(form.save());
        QCOMPARE(changed.count(), 1);
        QVERIFY(form.errorText().isEmpty());
        QVERIFY(app.state.setupDone());
        QCOMPARE(app.engine().setting(SettingKey::laundryName), QStringLiteral("مغسلة النور"));
        QCOMPARE(app.engine().setting(SettingKey::locationText), QString(""));
        // The test sets no property for this one; save() must store it all the same.
        QCOMPARE(app.engine().setting(SettingKey::locationUrl), QString(""));
        QCOMPARE(app.engine().setting(SettingKey::phone), QStringLiteral("0501234567"));
    }

    void setupLeavesNothingWhenAWriteFails()
    {
        AppFixture app;
        SetupForm form;
        form.setState(&app.state);
        form.setProperty("name", QStringLiteral("مغسلة"));
        form.setProperty("acknowledged", true);
        // The last write fails: none of the earlier ones may stay.
        app.db().exec(QStringLiteral("create trigger no_setup before insert on settings when new.key = 'setup_done' "
                                     "begin select raise(abort, 'refused'); end"));
        QVERIFY(!form.save());
        QVERIFY(form.errorText().startsWith(QStringLiteral("تعذّر الحفظ: ")));
        QVERIFY(!app.state.setupDone());
        // The name has its own row, which the trigger lets through, so its absence shows that the
        // writes are undone together.
        QVERIFY(!app.engine().setting(SettingKey::laundryName));
    }
};

QTEST_MAIN(TestSetupForm)
#include "test_setup_form.moc"
