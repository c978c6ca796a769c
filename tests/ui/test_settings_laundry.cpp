// The laundry tab of the settings: its save and refusal, the tax card's three
// bodies, its checks in their order, switching tax invoices on and off by hand,
// the monthly tax report's months and sums, and the real window through them.

#include "domain/engine.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "settings/laundry_form.h"
#include "common/record_list_model.h"
#include "shell/startup_controller.h"
#include "fakes/fake_relay.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "support/shop.h"
#include "settings/tax_form.h"
#include "settings/tax_report_model.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QDateTime>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

// Drives the laundry settings forms, the tax report and the real window against an engine, and
// reads the results back from its stored settings and orders. The form tests each build their own
// app fixture, attach a form to its state, set properties, call save and compare the signal text
// with what was stored. The report tests check the month list and the sums built from real orders.
// The window test repeats the same paths through taps and typing on the fixture pair held by the
// test class. The QML plugin is linked in statically, so it has to be imported here before the
// window can load its types.
Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

// Takes the first argument of the newest emission. With no emission it gives an empty string, so
// comparing it with an expected message also fails when the signal never came.
QString last(const QSignalSpy &spy)
{
    return spy.isEmpty() ? QString() : spy.constLast().constFirst().toString();
}

// A valid hand-entered registration.
void fill(TaxForm &form, const QString &vat = QStringLiteral("310122393500003"))
{
    // Values go in by property name, as QML would set them. QObject accepts a name that isn't
    // declared and merely adds a dynamic property, so a misspelt name here would not stop the
    // build. The confirmation is left out on purpose: callers set it themselves, because saving is
    // refused without it.
    form.setProperty("vat", vat);
    form.setProperty("name", QStringLiteral("مغسلة النخيل"));
    form.setProperty("building", QStringLiteral("2671"));
    form.setProperty("postal", QStringLiteral("13521"));
    form.setProperty("extra", QStringLiteral("7312"));
    form.setProperty("street", QStringLiteral("طريق أنس بن مالك"));
    form.setProperty("district", QStringLiteral("الملقا"));
    form.setProperty("city", QStringLiteral("الرياض"));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Only the window test uses the two member fixtures; the others make a
// local fixture, so settings and orders written in one do not reach the next. The window fixture
// is declared after the app fixture and is therefore destroyed first, before the state it was
// opened on.
class TestSettingsLaundry : public QObject {
    Q_OBJECT

    // The window's own shop.
    AppFixture win;
    WindowFixture w;

    // The optional keeps "never stored" apart from "stored as empty"; the refusal checks rely on
    // that by testing for no value at all.
    std::optional<QString> setting(AppFixture &app, const QString &key) { return app.engine().setting(key); }
    // Reads the order back from the engine by id, so the check is on what was stored for the order
    // and not on what the form shows.
    QString kindOf(AppFixture &app, qint64 id) { return app.engine().order(id).text(u"invoice_kind"); }

private Q_SLOTS:
    void laundrySaveAndRefusal()
    {
        AppFixture app;
        LaundryForm form;
        form.setState(&app.state);
        QSignalSpy done(&form, &LaundryForm::done);
        QSignalSpy failed(&form, &LaundryForm::failed);
        // Taken before the first save, so the later comparison holds whatever the fixture starts
        // with, including no value.
        const std::optional<QString> paperBefore = setting(app, SettingKey::paper);

        form.setProperty("name", QStringLiteral("   "));
        // A valid change sent together with the bad name: if save wrote field by field before
        // checking, this one would slip through.
        form.setProperty("paper", QStringLiteral("a4"));
        form.save();
        QCOMPARE(last(failed), QStringLiteral("اسم المغسلة مطلوب"));
        QCOMPARE(setting(app, SettingKey::paper), paperBefore); // nothing written, not even the paper

        // The same form is corrected and saved again. The outer spaces of the name and the phone
        // must be gone in the stored values, while the paper is not set again: a4 must have
        // survived in the form from the refused attempt.
        form.setProperty("name", QStringLiteral("  مغسلة النخيل "));
        form.setProperty("phone", QStringLiteral(" 0114567890"));
        form.setProperty("autoWhatsapp", false);
        form.save();
        QCOMPARE(last(done), QStringLiteral("تم الحفظ"));
        QCOMPARE(setting(app, SettingKey::laundryName), QStringLiteral("مغسلة النخيل"));
        QCOMPARE(setting(app, SettingKey::phone), QStringLiteral("0114567890"));
        QCOMPARE(setting(app, SettingKey::paper), QStringLiteral("a4"));
        // The false flag is stored as the text 0.
        QCOMPARE(setting(app, SettingKey::autoWhatsappInvoice), QStringLiteral("0"));

        // The fields are read once: a change elsewhere does not overwrite what is typed.
        form.setProperty("name", QStringLiteral("غير محفوظ"));
        // Written straight to the engine, past the form, and then announced, which is the moment
        // at which a form that reloads on each change would lose the typed name.
        app.engine().setSetting(SettingKey::laundryName, QStringLiteral("من مكان آخر"));
        app.state.notify();
        QCOMPARE(form.property("name").toString(), QStringLiteral("غير محفوظ"));
    }

    void taxBodies_data()
    {
        QTest::addColumn<QString>("setup");
        // The body numbers as the rows use them: 1 is the active card, 2 the incomplete one, 3
        // off. Active is reached in two ways, so the two flags are checked as well to tell
        // provisioning from switching on by hand.
        QTest::addColumn<int>("body");
        QTest::addColumn<bool>("provisioned");
        QTest::addColumn<bool>("manual");
        QTest::newRow("nothing set: off") << "none" << 3 << false << false;
        QTest::newRow("plan vat, no number: incomplete") << "plan" << 2 << false << false;
        QTest::newRow("provisioned in full") << "provisioned" << 1 << true << false;
        QTest::newRow("switched on by hand") << "manual" << 1 << false << true;
    }
    void taxBodies()
    {
        QFETCH(QString, setup);
        QFETCH(int, body);
        QFETCH(bool, provisioned);
        QFETCH(bool, manual);
        AppFixture app;
        Engine &e = app.engine();
        // The plan and the provisioning are put in place before the form exists, so it meets them
        // when its state is set. The manual case has to come after, since it is the form's own
        // save that switches tax on.
        if (setup == QLatin1String("plan"))
            e.setSetting(SettingKey::taxPlan, QStringLiteral("vat"));
        if (setup == QLatin1String("provisioned"))
            enableTaxOn(e);
        TaxForm form;
        form.setState(&app.state);
        if (setup == QLatin1String("manual")) {
            fill(form);
            form.setProperty("confirmed", true);
            form.save();
        }
        QCOMPARE(form.body(), body);
        QCOMPARE(form.provisioned(), provisioned);
        QCOMPARE(form.manual(), manual);
    }

    // The checks in their order; the first refusal wins and nothing is written.
    void taxChecks_data()
    {
        // Each row replaces one field of an otherwise valid registration. An empty refusal means
        // that the save must succeed.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("refusal");
        const QString badVat = QStringLiteral("الرقم الضريبي غير صحيح: 15 رقماً يبدأ وينتهي بـ 3");
        const QString badAddress =
            QStringLiteral("العنوان الوطني إلزامي: رقم المبنى 4 أرقام، الشارع، الحي، المدينة، الرمز البريدي 5 أرقام");
        // Fifteen digits starting with 3, so only the last digit is wrong. The next row starts and
        // ends with 3 but has 14 digits, so only the length is wrong.
        QTest::newRow("vat not ending in 3") << "vat" << "310122393500004" << true << badVat;
        QTest::newRow("vat of 14 digits") << "vat" << "31012239350003" << true << badVat;
        // Two faults at once: the test body also empties the name for this value. Getting the VAT
        // message shows that the number is checked before the name.
        QTest::newRow("vat bad, name empty too") << "vat" << "123" << true << badVat;
        QTest::newRow("name of spaces") << "name" << "   " << true << QStringLiteral("اكتب اسم المنشأة");
        QTest::newRow("building of 3 digits") << "building" << "267" << true << badAddress;
        QTest::newRow("no city") << "city" << " " << true << badAddress;
        // No field is replaced, so the missing confirmation is the only thing left to refuse.
        QTest::newRow("not confirmed") << "" << "" << false << QStringLiteral("أكّد أن منشأتك مسجّلة في ضريبة القيمة المضافة");
        // Ten Arabic-Indic digits, a space and 00003 must be stored as the plain 310122393500003,
        // which is fifteen digits and passes the check.
        QTest::newRow("vat with spaces and Arabic-Indic digits")
            << "vat" << "٣١٠١٢٢٣٩٣٥ 00003" << true << QString();
    }
    void taxChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, confirmed);
        QFETCH(QString, refusal);
        AppFixture app;
        TaxForm form;
        form.setState(&app.state);
        QSignalSpy done(&form, &TaxForm::done);
        QSignalSpy failed(&form, &TaxForm::failed);
        fill(form);
        // Matches the row by its value, so changing 123 in the table without changing it here
        // would lose the empty name and with it the proof of the order.
        if (field == QLatin1String("vat") && value == QLatin1String("123"))
            form.setProperty("name", QString());
        // Has to follow the fill, which would otherwise overwrite the row's value.
        if (!field.isEmpty())
            form.setProperty(field.toLatin1(), value);
        form.setProperty("confirmed", confirmed);
        form.save();
        if (refusal.isEmpty()) {
            QCOMPARE(last(done), QStringLiteral("تم تفعيل الفاتورة الضريبية للطلبات القادمة"));
            QCOMPARE(setting(app, SettingKey::taxLocalVat), QStringLiteral("310122393500003"));
            QCOMPARE(form.body(), 1);
        } else {
            QCOMPARE(last(failed), refusal);
            // Both keys must have no value at all: neither the switch nor the number may be left
            // behind by a refused save.
            QVERIFY(!setting(app, SettingKey::taxManual));
            QVERIFY(!setting(app, SettingKey::taxLocalVat));
        }
    }

    // Switched on by hand, the next order is a simplified tax invoice; stopped,
    // the next is plain again and the entered values stay.
    void manualOnAndOff()
    {
        AppFixture app;
        TaxForm form;
        form.setState(&app.state);
        QSignalSpy done(&form, &TaxForm::done);
        // The starting point: without it, the plain order after stopping could not be told from a
        // shop that never changes its invoices.
        QCOMPARE(kindOf(app, app.thobeOrder(std::nullopt, 1)), QStringLiteral("plain"));
        fill(form);
        form.setProperty("confirmed", true);
        form.save();
        QCOMPARE(kindOf(app, app.thobeOrder(std::nullopt, 1)), QStringLiteral("simplified"));
        QCOMPARE(plain(form.vatLine()), QStringLiteral("الرقم الضريبي: 310122393500003"));
        form.stop();
        QCOMPARE(last(done), QStringLiteral("تم إيقاف الفاتورة الضريبية"));
        QCOMPARE(form.body(), 3);
        QCOMPARE(kindOf(app, app.thobeOrder(std::nullopt, 1)), QStringLiteral("plain"));
        // Stopping turns off the switch only; the number stays stored.
        QCOMPARE(setting(app, SettingKey::taxLocalVat), QStringLiteral("310122393500003"));
    }

    void reportMonthsRunBackAYear_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("lastOffered");
        // Twelve months counted from January 2026 cross the year: the current month comes first
        // and eleven months back is February 2025.
        QTest::newRow("January") << QDate(2026, 1, 15) << QDate(2026, 1, 1) << QDate(2025, 2, 1);
        // Day 31 does not exist in every month, so this row shows that the list is made of first
        // days and does not skip or repeat a month at its ends.
        QTest::newRow("last day of December") << QDate(2025, 12, 31) << QDate(2025, 12, 1) << QDate(2025, 1, 1);
    }
    void reportMonthsRunBackAYear()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, first);
        QFETCH(QDate, lastOffered);
        const QList<QDate> months = reportMonths(today);
        QCOMPARE(months.size(), 12);
        QCOMPARE(months.constFirst(), first);
        QCOMPARE(months.constLast(), lastOffered);
    }

    // A month holding two tax invoices and the credit note of one of them; an
    // invoice of the month before (at 23:00 on its last day) stays out of it and
    // counts in its own month.
    void reportSums()
    {
        AppFixture app;
        enableTaxOn(app.engine());
        const qint64 today = app.now; // 2025-12-06
        // The fixture's clock is moved so that the order is dated in November, in local time, one
        // hour before December. It is put back before the December orders are made.
        app.now = QDateTime(QDate(2025, 11, 30), QTime(23, 0)).toMSecsSinceEpoch();
        app.thobeOrder(std::nullopt, 9);
        app.now = today;
        const qint64 a = app.thobeOrder(std::nullopt, 4); // 16 riyals
        const qint64 b = app.thobeOrder(std::nullopt, 2); // 8 riyals
        // Cancelling an invoiced order produces the credit note. The invoice itself stays in the
        // month's count and total, and the note is subtracted separately.
        app.engine().cancelOrder(b);
        // The tax is read from the orders instead of being worked out again here, so the report is
        // held to the amounts the invoices carry.
        const qint64 vatA = app.engine().order(a).integer(u"vat_amount");
        const qint64 vatB = app.engine().order(b).integer(u"vat_amount");
        // With a tax of zero, the net and gross sums would be equal and the comparisons below
        // could not tell them apart.
        QVERIFY(vatA > 0 && vatB > 0);

        TaxReportModel view;
        view.setState(&app.state);
        QCOMPARE(view.months().constFirst(), QStringLiteral("2025/12"));
        // Rows flagged in column 4 are skipped, so a value's place in this list can be lower than
        // its row number: the credit note total is the fifth value but sits in row 5, counted from
        // 0.
        QStringList values;
        for (const RecordListModel::Row &r : view.rows()->rows())
            if (!r.at(4).toBool())
                values << plain(r.at(2).toString());
        // Amounts are in hundredths of a riyal. Two invoices of 16 and 8 riyals give 2400, then
        // the same without tax, then the tax; the note takes off 800 and its tax; what remains is
        // 1600 and the tax of the first order.
        QCOMPARE(values, (QStringList{QStringLiteral("2"), money(2400), money(2400 - vatA - vatB), money(vatA + vatB),
                                      QStringLiteral("-") + money(800), QStringLiteral("-") + money(vatB),
                                      money(1600), money(vatA)}));
        QCOMPARE(view.rows()->rows().at(5).at(1).toString(), QStringLiteral("إشعارات الدائن (1)"));

        // The month is an index into the offered list, 0 being the current month. Nine thobes at 4
        // riyals give the 3600 expected below.
        view.setMonth(1); // November: the one invoice of 36 riyals, no notes
        QCOMPARE(plain(view.rows()->rows().at(1).at(2).toString()), money(3600));
        QCOMPARE(view.rows()->rows().at(0).at(2).toString(), QStringLiteral("1"));
        // No credit notes: their amounts are a plain zero, never "-0".
        QCOMPARE(plain(view.rows()->rows().at(5).at(2).toString()), QStringLiteral("0 ر.س"));
        QCOMPARE(plain(view.rows()->rows().at(6).at(2).toString()), QStringLiteral("0 ر.س"));
        view.setMonth(2); // October: nothing
        QCOMPARE(view.rows()->rows().at(0).at(2).toString(), QStringLiteral("0"));
        QCOMPARE(plain(view.rows()->rows().at(8).at(2).toString()), money(0));
    }

    // The settings destination in the window: the laundry tab saved (an empty
    // name refused first), tax invoices switched on with the confirmation, the
    // next order a tax invoice, and the month's report.
    void inTheWindow()
    {
        // Comes before the window is opened, so that the application's settings are in force when
        // the QML loads.
        configureApplication();
        win.markSetUp();
        // Stored before opening, so the name field has a known text to show and the refused save
        // has a known value to leave alone.
        win.engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة لومارا"));
        QVERIFY(w.open(win.state, QSize(1280, 2600))); // the whole tab without scrolling
        QObject *nav = nullptr;
        // The assignment sits inside the retried condition, so the search is repeated until the
        // object exists.
        QTRY_VERIFY(nav = w.window->findChild<QObject *>(QStringLiteral("navigation")));
        nav->setProperty("currentIndex", 8);
        // The item may not exist yet, so the null test comes first and the visibility is asked
        // only once it is found.
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("laundryName")) && w.find<QQuickItem>(QStringLiteral("laundryName"))->isVisible());
        QCOMPARE(w.find<QQuickItem>(QStringLiteral("laundryName"))->property("text").toString(), QStringLiteral("مغسلة لومارا"));

        // The version line says what the last release check found: never "up to
        // date" after a check that failed.
        {
            FakeRelay relay;
            QVERIFY(relay.listen());
            win.useRelay(relay);
            // The placeholder is filled with the running version, which makes it the latest one
            // and gives the up-to-date text.
            const QString manifest = QStringLiteral(R"({"latest":"%1","min_supported":"0.0.0","notes":[]})");
            auto check = [&](int status, const QByteArray &body) {
                // The reply is queued and the spy attached before the check starts, so neither the
                // request nor the finished signal can come too early.
                relay.enqueue("/v1/app", status, body);
                QSignalSpy checked(&win.state, &AppState::updateCheckFinished);
                win.state.checkUpdate(true);
                QVERIFY(checked.wait(5000));
            };
            QQuickItem *line = w.find<QQuickItem>(QStringLiteral("versionSubtitle"));
            check(500, QByteArray());
            QTRY_COMPARE(line->property("text").toString(),
                         QStringLiteral("تعذّر التحقق من التحديثات"));
            check(200, manifest.arg(win.state.version()).toUtf8());
            QTRY_COMPARE(line->property("text").toString(), QStringLiteral("أنت على آخر إصدار"));
            // A failure after a success: the line must drop the up-to-date text it has just been
            // showing.
            check(503, QByteArray());
            QTRY_COMPARE(line->property("text").toString(),
                         QStringLiteral("تعذّر التحقق من التحديثات"));
        }

        w.retype(w.find(QStringLiteral("laundryName")), QStringLiteral(" "));
        // The paper is chosen along with the bad name and never tapped again; the save that
        // succeeds later must still carry it.
        w.tap(QStringLiteral("paperA4"));
        w.tap(QStringLiteral("laundrySave"));
        QTRY_VERIFY(w.feedback.snackShown());
        QVERIFY(w.feedback.snackError());
        QCOMPARE(w.feedback.snackText(), QStringLiteral("اسم المغسلة مطلوب"));
        QCOMPARE(win.engine().setting(SettingKey::laundryName), QStringLiteral("مغسلة لومارا"));

        w.retype(w.find(QStringLiteral("laundryName")), QStringLiteral("مغسلة النخيل"));
        w.tap(QStringLiteral("laundrySave"));
        QTRY_COMPARE(win.engine().setting(SettingKey::laundryName), QStringLiteral("مغسلة النخيل"));
        QCOMPARE(win.engine().setting(SettingKey::paper), QStringLiteral("a4"));
        QCOMPARE(w.feedback.snackText(), QStringLiteral("تم الحفظ"));

        // Tax invoices by hand: refused without the confirmation, then on.
        QVERIFY(w.find<QQuickItem>(QStringLiteral("taxOffText"))->isVisible());
        w.retype(w.find(QStringLiteral("taxVat")), QStringLiteral("310122393500003"));
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("taxVatValid"))->isVisible());
        w.retype(w.find(QStringLiteral("taxName")), QStringLiteral("مؤسسة النخيل"));
        w.retype(w.find(QStringLiteral("taxBuilding")), QStringLiteral("2671"));
        w.retype(w.find(QStringLiteral("taxPostal")), QStringLiteral("13521"));
        w.retype(w.find(QStringLiteral("taxStreet")), QStringLiteral("طريق أنس بن مالك"));
        w.retype(w.find(QStringLiteral("taxDistrict")), QStringLiteral("الملقا"));
        w.retype(w.find(QStringLiteral("taxCity")), QStringLiteral("الرياض"));
        // The extra number is not typed in this pass, and the later save goes through without it,
        // so it is not a required field.
        w.tap(QStringLiteral("taxSave"));
        // Retried because the snack still holds the text of the earlier save until the refusal
        // replaces it.
        QTRY_COMPARE(w.feedback.snackText(), QStringLiteral("أكّد أن منشأتك مسجّلة في ضريبة القيمة المضافة"));
        QVERIFY(!win.engine().setting(SettingKey::taxManual));
        // Only the confirmation is added; the fields typed before the refusal must still be there
        // for the second save to pass.
        w.tap(QStringLiteral("taxConfirm"));
        w.tap(QStringLiteral("taxSave"));
        QTRY_COMPARE(win.engine().setting(SettingKey::taxManual), QStringLiteral("1"));
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("taxActive"))->isVisible());
        const qint64 id = win.thobeOrder(std::nullopt, 5); // 20 riyals
        QCOMPARE(kindOf(win, id), QStringLiteral("simplified"));
        // The order was made through the fixture and not in the window, so the state is told by
        // hand before the report is opened.
        win.state.notify();

        w.tap(QStringLiteral("taxReport"));
        QObject *dialog = nullptr;
        // Waits for the dialog to report itself opened, not merely to exist, before its contents
        // are read.
        QTRY_VERIFY((dialog = w.window->findChild<QObject *>(QStringLiteral("taxReportDialog"))) &&
                    dialog->property("opened").toBool());
        QObject *view = dialog->findChild<QObject *>(QStringLiteral("taxReportView"));
        auto *rows = view->property("rows").value<RecordListModel *>();
        QTRY_COMPARE(rows->rows().at(0).at(2).toString(), QStringLiteral("1"));
        // Five thobes at 4 riyals: 20 riyals, or 2000 hundredths.
        QCOMPARE(plain(rows->rows().at(1).at(2).toString()), money(2000));
        // Another month viewed, closed: the next opening is on the first month again.
        view->setProperty("month", 2);
        QCOMPARE(view->property("month").toInt(), 2);
        QMetaObject::invokeMethod(dialog, "close");
        // The dialog must be gone before the button under it is tapped again.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        w.tap(QStringLiteral("taxReport"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(view->property("month").toInt(), 0);
        // The picker is checked beside the view: one could be reset while the other still shows
        // the old month.
        QCOMPARE(dialog->findChild<QObject *>(QStringLiteral("taxMonth"))->property("currentIndex").toInt(), 0);
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // The home page's way to the settings is the one settings page, and coming
        // back to it reads what was stored meanwhile: nothing stale to save over it.
        win.engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة الواحة"));
        // Leaves the settings after the name was changed behind the page's back, so that coming
        // back is what has to refresh the field.
        nav->setProperty("currentIndex", 0);
        QTRY_VERIFY(!w.find<QQuickItem>(QStringLiteral("laundryName"))->isVisible());
        // The call is made by name, and its result is verified because a missing method would only
        // return false.
        QVERIFY(QMetaObject::invokeMethod(w.window->findChild<QObject *>(QStringLiteral("shell")), "openSettingsPage"));
        QTRY_COMPARE(nav->property("currentIndex").toInt(), 8);
        QTRY_VERIFY(w.find<QQuickItem>(QStringLiteral("laundryName"))->isVisible());
        QCOMPARE(w.find<QQuickItem>(QStringLiteral("laundryName"))->property("text").toString(), QStringLiteral("مغسلة الواحة"));
        // One page of tabs in the whole window.
        std::function<int(QQuickItem *)> tabBars = [&](QQuickItem *at) {
            // The comparison adds 1 or 0, and the recursion follows the visual children, so a
            // second tab page hidden anywhere in the scene would be counted too.
            int n = at->objectName() == QStringLiteral("settingsTabs");
            for (QQuickItem *child : at->childItems())
                n += tabBars(child);
            return n;
        };
        QCOMPARE(tabBars(w.window->contentItem()), 1);

        // A swipe to the right brings the next tab (it lies to the left), a swipe
        // to the left the one before.
        QObject *tabs = w.window->findChild<QObject *>(QStringLiteral("settingsTabs"));
        // Presses at mid-width, 640 of 1280, and moves in ten steps of 10 ms, so the drag is seen
        // as a movement and not a jump. A distance of 300 goes 30 pixels a step and is released at
        // 940. Multiplying before dividing keeps the integer steps exact for the distances used.
        auto swipe = [&](int dx) {
            const QPoint from(w.window->width() / 2, 400);
            QTest::mousePress(w.window, Qt::LeftButton, Qt::NoModifier, from);
            for (int step = 1; step <= 10; ++step)
                QTest::mouseMove(w.window, from + QPoint(dx * step / 10, 0), 10);
            QTest::mouseRelease(w.window, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0), 10);
        };
        QCOMPARE(tabs->property("currentIndex").toInt(), 0);
        swipe(300);
        QTRY_COMPARE(tabs->property("currentIndex").toInt(), 1);
        QTRY_VERIFY(findItem(w.window->contentItem(), QStringLiteral("settingsTabItems")));
        swipe(-300);
        QTRY_COMPARE(tabs->property("currentIndex").toInt(), 0);
        swipe(40); // too short to be a swipe
        // The index is already 0, so a retried comparison would pass at once; the pause gives a
        // wrongly accepted swipe time to show.
        QTest::qWait(100);
        QCOMPARE(tabs->property("currentIndex").toInt(), 0);
    }
};

// Supplies the main function that runs the class. The moc file is included after it because a
// Q_OBJECT class defined in a .cpp has no header from which its meta-object code could be built
// separately.
QTEST_MAIN(TestSettingsLaundry)
#include "test_settings_laundry.moc"
