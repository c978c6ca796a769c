// The debts and subscriptions screens: the debtors list and its summary, the
// settlement form (texts, refusals, what it stores, which orders it pays), the
// plan editor, the activation form and its texts on a fixed clock, the
// customers holding credit, and the real window through both pages, their three
// dialogs and a customer's page.

#include "accounts/activate_plan_form.h"
#include "accounts/plan_editor_form.h"
#include "accounts/settle_form.h"
#include "accounts/debt_list.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "shell/startup_controller.h"
#include "accounts/subscriptions_screen.h"
#include "support/app_fixture.h"
#include "support/window_fixture.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Checks the debts and subscriptions code at two levels. The tests down to subscriptionBoard build
// a fresh AppFixture each, drive the forms and lists directly, and compare their texts and the
// database rows they leave. The later ones share one application state and one window, opened by
// debtsPageSettlesInTheWindow, and hand customers, debts and plans on from one to the next. They
// therefore depend on their order here, which is the order Qt Test runs slots in. The macro on
// this line pulls the statically linked QML plugin into the executable so that the window can find
// its types.
Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

// A thobe is 4 riyals (wash and iron): an order of `qty` thobes, scanned ready
// and delivered with nothing paid, leaves a debt of 400 × qty halalas.
qint64 oweThobes(AppFixture &app, qint64 customer, qint64 qty)
{
    // The three steps must stay in this order: the order is created, its token scanned, then
    // delivery confirmed with an empty payment. An order left at the first step adds no debt,
    // which debtorsLargestFirst relies on. Two thobes give 2 × 400 = 800 halalas, shown as 8
    // riyals.
    const qint64 order = app.thobeOrder(customer, qty);
    app.engine().scanOrder(app.scanToken(order));
    app.engine().confirmDelivery(order, {});
    return order;
}

// Every row of a model through data(), as delegates read it: role name -> value.
QList<QVariantMap> rowsOf(RecordListModel *model)
{
    // Role names come from the model itself, so a role added there appears in the map without a
    // change here.
    const QHash<int, QByteArray> roles = model->roleNames();
    QList<QVariantMap> out;
    for (int i = 0; i < model->count(); ++i) {
        QVariantMap row;
        for (auto role = roles.cbegin(); role != roles.cend(); ++role)
            row.insert(QString::fromLatin1(role.value()), model->data(model->index(i), role.key()));
        out << row;
    }
    return out;
}

// One role of all rows, in model order, as text. Booleans come out as "true" and "false", and a
// role name the model does not have gives empty strings instead of an error, so a misspelt role
// shows up as a failed comparison.
QStringList column(RecordListModel *model, const QString &role)
{
    QStringList out;
    for (const QVariantMap &row : rowsOf(model))
        out << plain(row.value(role).toString());
    return out;
}

// These three texts are written out, so rewording them in the application fails the tests here.
// Refusals compared through errorMessage() follow the application's own wording instead.
const QString kOverDebt = QStringLiteral("المبلغ أكبر من دين العميل");
const QString kBadAmount = QStringLiteral("المبلغ غير صحيح");
const QString kNoActivePlan = QStringLiteral("لا توجد باقات فعّالة. أضف باقة أولاً");

} // namespace

// A failed check leaves its test function at once. In the window tests that can leave a dialog or
// a page open for the next function, so the first failure in a run is the one to look at.
class TestDebtsPlans : public QObject {
    Q_OBJECT

    // ---------------------------------------------------------------- the window
    AppFixture app;
    // Declared after the application state, so it is destroyed before the state that its window
    // shows.
    WindowFixture w;
    // Zero until debtsPageSettlesInTheWindow creates the two customers; the window tests after it
    // use these ids.
    qint64 salem = 0, huda = 0;

    // Pages are addressed by number: the tests below use 4 for subscriptions and 5 for debts.
    QQuickItem *page(int index) { return w.showPage(index); }

private Q_SLOTS:
    // ---------------------------------------------------------------- rules without a window

    // Largest first; two equal debts both shown, in name order; the summary adds them all.
    void debtorsLargestFirst()
    {
        AppFixture f;
        const qint64 zaid = f.addCustomer(QStringLiteral("زيد"), QStringLiteral("501111111"));
        const qint64 amal = f.addCustomer(QStringLiteral("أمل"), QStringLiteral("502222222"));
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("503333333"));
        f.addCustomer(QStringLiteral("باسم"), QStringLiteral("504444444")); // owes nothing
        // Zaid is created and delivered to before Amal, yet Amal must be listed first. With both
        // at 800 halalas, neither the id nor the delivery time may decide the tie.
        oweThobes(f, zaid, 2);
        oweThobes(f, amal, 2);
        // Two orders for one customer must make a single row: 400 + 800 = 1200 halalas, the 12
        // riyals at the top of the list.
        oweThobes(f, sara, 1);
        oweThobes(f, sara, 2);
        f.thobeOrder(zaid, 5); // not delivered: no debt yet

        DebtList debts;
        debts.setState(&f.state);
        QCOMPARE(column(debts.rows(), "name"), (QStringList{"سارة", "أمل", "زيد"}));
        QCOMPARE(column(debts.rows(), "debtText"), (QStringList{"12 ر.س", "8 ر.س", "8 ر.س"}));
        // Phone numbers are stored without the leading zero and shown with it: 501111111 becomes
        // 0501111111.
        QCOMPARE(column(debts.rows(), "subtitle"), (QStringList{"0503333333", "0502222222", "0501111111"}));
        QCOMPARE(column(debts.rows(), "initial"), (QStringList{"س", "أ", "ز"}));
        // 12 + 8 + 8 = 28 riyals. Zaid's undelivered order of five thobes would have added 20
        // more.
        QCOMPARE(debts.totalText(), QStringLiteral("28 ر.س"));
        QCOMPARE(debts.countText(), QStringLiteral("3 عميل"));

        // A settlement shows at once: the whole debt paid, the customer leaves the list.
        f.engine().settleDebt(sara, 1200, QStringLiteral("cash"), std::nullopt);
        // The settlement went straight to the engine and not through a form, so the test itself
        // announces the change before it reads the list again.
        f.state.notify();
        QCOMPARE(column(debts.rows(), "name"), (QStringList{"أمل", "زيد"}));
        QCOMPARE(debts.totalText(), QStringLiteral("16 ر.س"));
        QCOMPARE(debts.countText(), QStringLiteral("2 عميل"));
    }

    // Amounts are typed in riyals and debts are kept in halalas, so each row pairs a text such as
    // "5" with a debtAfter of 2000 - 500 = 1500. Refused rows expect the full 2000 and an empty
    // snack.
    void settle_data()
    {
        QTest::addColumn<QString>("amount"); // "" keeps what the dialog opens with
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<qint64>("debtAfter");
        // A null QVariant means that no note is stored, which is a different result from storing
        // an empty text.
        QTest::addColumn<QVariant>("storedNote");
        // The customer owes 8 and 12 riyals on two delivered orders: 20.
        QTest::newRow("whole debt as opened") << "" << "" << "cash" << "" << QStringLiteral("تم سداد الدين بالكامل")
                                              << qint64(0) << QVariant();
        // The note is typed with spaces around it and must be stored without them.
        QTest::newRow("part, by card") << "5" << QStringLiteral("  دفعة أولى ") << "card" << ""
                                       << QStringLiteral("تم تسجيل السداد. المتبقي 15 ر.س") << qint64(1500)
                                       << QVariant(QStringLiteral("دفعة أولى"));
        // Covers Arabic-Indic digits together with the Arabic decimal separator: 12.5 riyals are
        // 1250 halalas, and 2000 - 1250 leaves 750, shown with two decimals as 7.50.
        QTest::newRow("halalas, Arabic digits") << QStringLiteral("١٢٫٥") << "" << "transfer" << ""
                                                << QStringLiteral("تم تسجيل السداد. المتبقي 7.50 ر.س") << qint64(750)
                                                << QVariant();
        QTest::newRow("spaces-only note is absent") << "1" << "   " << "other" << ""
                                                    << QStringLiteral("تم تسجيل السداد. المتبقي 19 ر.س") << qint64(1900)
                                                    << QVariant();
        // 2001 halalas against a debt of 2000, the smallest amount that is too large.
        QTest::newRow("over the debt") << "20.01" << "" << "cash" << kOverDebt << "" << qint64(2000) << QVariant();
        QTest::newRow("letters") << "عشرة" << "" << "cash" << kBadAmount << "" << qint64(2000) << QVariant();
        // Zero does parse as a number, so its refusal carries the text of an error code and not
        // the form's own parse message.
        QTest::newRow("zero") << "0" << "" << "cash" << errorMessage(ErrorCode::invalidAmount) << "" << qint64(2000)
                              << QVariant();
    }
    void settle()
    {
        QFETCH(QString, amount);
        QFETCH(QString, note);
        QFETCH(QString, method);
        QFETCH(QString, error);
        QFETCH(QString, snack);
        QFETCH(qint64, debtAfter);
        QFETCH(QVariant, storedNote);
        AppFixture f;
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("503333333"));
        // 800 and 1200 halalas on two separate orders, so paying the whole debt has to cover more
        // than one order.
        oweThobes(f, sara, 2);
        oweThobes(f, sara, 3);
        SettleForm form;
        form.setState(&f.state);
        // begin() loads the customer and fills the fields, so it comes before any field is set;
        // its return value tells whether the dialog may open.
        QVERIFY(form.begin(int(sara)));
        QCOMPARE(form.title(), QStringLiteral("تسجيل سداد - سارة"));
        QCOMPARE(form.debtText(), QStringLiteral("الدين الحالي: 20 ر.س"));
        // The amount opens as the whole debt in bare digits, with no currency, because it is an
        // editable field. It is reached by property name, the same way QML reaches it.
        QCOMPARE(form.property("amount").toString(), QStringLiteral("20"));
        QCOMPARE(form.property("note").toString(), QString());
        QCOMPARE(form.method(), QStringLiteral("cash"));
        QCOMPARE(column(form.methods(), "label"), (QStringList{"نقداً", "شبكة", "تحويل", "أخرى"}));

        // An empty amount in the data row leaves the 20 that begin() filled in, so the first row
        // tests saving the form untouched.
        if (!amount.isEmpty())
            form.setProperty("amount", amount);
        form.setProperty("note", note);
        form.chooseMethod(method);
        // Four flags are compared at once, so choosing a method must also clear the one selected
        // before. For "card" the list is false, true, false, false.
        QCOMPARE(column(form.methods(), "selected"), (QStringList{QVariant(method == "cash").toString(),
                                                                  QVariant(method == "card").toString(),
                                                                  QVariant(method == "transfer").toString(),
                                                                  QVariant(method == "other").toString()}));
        // The spies are attached after begin(), so they count what save() emits and nothing from
        // opening the form.
        QSignalSpy settled(&form, &SettleForm::settled);
        QSignalSpy failed(&form, &ScreenBackend::failed);
        // save() returns true exactly in the rows that expect no error.
        QCOMPARE(form.save(), error.isEmpty());
        QCOMPARE(form.errorText(), error);
        QCOMPARE(failed.count(), 0); // a refusal is the dialog's own line, never a snack
        QCOMPARE(f.engine().debtOf(sara), debtAfter);
        if (!error.isEmpty()) {
            QCOMPARE(settled.count(), 0);
            // Counts payments of any kind. Zero is the right figure because the two deliveries
            // were made with nothing paid.
            QCOMPARE(f.count(QStringLiteral("payments")), 0);
            // The input stays for the clerk to correct, and the refusal goes as
            // soon as the amount is typed again.
            QCOMPARE(form.property("amount").toString(), amount);
            // The appended 7 changes the text without making it valid: the letters row becomes
            // letters followed by 7. The error must go because of the edit itself, before anything
            // is checked again.
            form.setProperty("amount", amount + QStringLiteral("7"));
            QCOMPARE(form.errorText(), QString());
            // The checks below read the stored payment, which a refused row does not have.
            return;
        }
        QCOMPARE(settled.count(), 1);
        QCOMPARE(settled.first().first().toString(), snack);
        // The fixture is new for each data row, so the first payment in the table is the one this
        // save wrote.
        const Row payment = *f.db().first(QStringLiteral("select * from payments"));
        QCOMPARE(payment.text(u"kind"), QStringLiteral("debt_settlement"));
        QCOMPARE(payment.text(u"method"), method);
        // The stored amount must equal the fall in the debt, for example 2000 - 750 = 1250 halalas
        // for the row with Arabic digits.
        QCOMPARE(payment.integer(u"amount"), 2000 - debtAfter);
        // Presence is compared before content, so a note of spaces stored as an empty text would
        // fail here.
        QCOMPARE(payment.optText(u"note").has_value(), !storedNote.isNull());
        if (!storedNote.isNull())
            QCOMPARE(*payment.optText(u"note"), storedNote.toString());
    }

    // An amount that does not parse never reaches the engine: with the orders gone
    // the engine would fail on the database, yet the text is the parse error.
    void unparsableAmountStopsBeforeTheEngine()
    {
        AppFixture f;
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("503333333"));
        oweThobes(f, sara, 2);
        SettleForm form;
        form.setState(&f.state);
        QVERIFY(form.begin(int(sara)));
        // With the table under another name, a query on orders fails. That makes it visible from
        // outside whether save() got as far as the engine.
        f.db().exec(QStringLiteral("alter table orders rename to away"));
        form.setProperty("amount", QStringLiteral("abc"));
        QVERIFY(!form.save());
        // The parse error, and not the save failure expected further down, shows that the engine
        // was not asked.
        QCOMPARE(form.errorText(), kBadAmount);
        form.setProperty("amount", QStringLiteral("0"));
        // Zero parses, so this save does reach the engine and meets the missing table. The message
        // has to be announced before the call, and Qt Test fails the test if it never arrives,
        // which makes this line a check of its own.
        QTest::ignoreMessage(QtWarningMsg, "sqlite error: no such table: orders");
        QVERIFY(!form.save());
        // The check stops at the fixed beginning of the text, since what follows it varies with
        // the failure.
        QVERIFY2(form.errorText().startsWith(QStringLiteral("تعذّر الحفظ: ")), qPrintable(form.errorText()));
        f.db().exec(QStringLiteral("alter table away rename to orders"));
    }

    // Part of a debt over two delivered orders goes to the one delivered first,
    // whatever the order of their numbers.
    void settlementPaysTheOldestDeliveryFirst()
    {
        AppFixture f;
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("503333333"));
        const qint64 older = f.thobeOrder(sara, 2); // 8 riyals, delivered second
        const qint64 newer = f.thobeOrder(sara, 3); // 12 riyals, delivered first
        // Delivered in the reverse of the order in which they were created, so paying by order
        // number would give a different result from paying by delivery time.
        for (const qint64 order : {newer, older}) {
            f.engine().scanOrder(f.scanToken(order));
            f.engine().confirmDelivery(order, {});
            // Moves the fixture's clock on after each delivery. Without it both orders would carry
            // the same delivery time and there would be no older one to pay first.
            f.now += 60000;
        }
        SettleForm form;
        form.setState(&f.state);
        QVERIFY(form.begin(int(sara)));
        form.setProperty("amount", QStringLiteral("15"));
        QVERIFY(form.save());
        // 12 riyals cover the first delivery, the other 3 go to the second.
        QCOMPARE(f.engine().order(newer).integer(u"paid_amount"), 1200);
        QCOMPARE(f.engine().order(older).integer(u"paid_amount"), 300);
        // One payment is split into a row for each order it touches, here 1200 and 300 halalas.
        QCOMPARE(f.count(QStringLiteral("payment_allocations")), 2);
        // 2000 - 1500 = 500 halalas remain, all of them on the order delivered second.
        QCOMPARE(f.engine().debtOf(sara), 500);
    }

    void planEditorOpensWithDefaultsOrThePlan()
    {
        AppFixture f;
        PlanEditorForm form;
        form.setState(&f.state);
        // An empty QVariant asks for a new plan, while a record made by planRecord() opens an
        // existing one.
        form.begin(QVariant());
        QCOMPARE(form.title(), QStringLiteral("باقة جديدة"));
        // An id of 0 marks a plan that is not stored yet.
        QCOMPARE(form.planId(), 0);
        QCOMPARE(form.property("days").toString(), QStringLiteral("90"));
        QCOMPARE(form.property("active").toBool(), true);
        for (const char *field : {"name", "pay", "credit"})
            QCOMPARE(form.property(field).toString(), QString());

        // The values are, in order, id, name, pay, credit, days and active. Each differs from the
        // new-plan default, so a field that begin() failed to fill would show.
        const PlanView plan{7, QStringLiteral("باقة 50"), 5000, 5550, 30, false};
        // The same form object is opened a second time, so nothing of the new-plan state may
        // remain.
        form.begin(planRecord(plan));
        QCOMPARE(form.title(), QStringLiteral("تعديل الباقة"));
        QCOMPARE(form.planId(), 7);
        QCOMPARE(form.property("name").toString(), QStringLiteral("باقة 50"));
        QCOMPARE(form.property("pay").toString(), QStringLiteral("50"));
        // 5550 halalas open as 55.50, while the round 5000 opens as 50 without decimals.
        QCOMPARE(form.property("credit").toString(), QStringLiteral("55.50"));
        QCOMPARE(form.property("days").toString(), QStringLiteral("30"));
        QCOMPARE(form.property("active").toBool(), false);
    }

    void planEditorSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pay");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("error");
        // The form's own text for fields that do not parse as numbers. Values that parse but break
        // a rule for plans get the text of an error code instead.
        const QString numbers = QStringLiteral("تحقق من الأرقام");
        // 250 riyals of credit for a payment of 300: a plan may not give less than it costs.
        QTest::newRow("credit below pay") << "باقة 300" << "300" << "250" << "90" << errorMessage(ErrorCode::invalidPlan);
        QTest::newRow("no days") << "باقة 300" << "300" << "350" << "0" << errorMessage(ErrorCode::invalidPlan);
        // Two spaces count as an empty name.
        QTest::newRow("empty name") << "  " << "300" << "350" << "90" << errorMessage(ErrorCode::invalidName);
        QTest::newRow("letters in pay") << "باقة 300" << "ثلاثمئة" << "350" << "90" << numbers;
        QTest::newRow("credit empty") << "باقة 300" << "300" << "" << "90" << numbers;
        // Amounts accept a fraction but days do not, so 7.5 gets the number error.
        QTest::newRow("days not whole") << "باقة 300" << "300" << "350" << "7.5" << numbers;
        // The name and the days are padded with spaces, and credit and days use Arabic-Indic
        // digits. They must be stored as the trimmed name, 35050 halalas and 60 days.
        QTest::newRow("saved, Arabic digits") << " باقة 300 " << "300" << QStringLiteral("٣٥٠٫٥") << QStringLiteral(" ٦٠ ")
                                              << "";
    }
    void planEditorSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, pay);
        QFETCH(QString, credit);
        QFETCH(QString, days);
        QFETCH(QString, error);
        AppFixture f;
        // A new fixture already holds plans, so the checks compare against this count and not
        // against zero.
        const qint64 plansBefore = f.count(QStringLiteral("plans"));
        PlanEditorForm form;
        form.setState(&f.state);
        form.begin(QVariant());
        form.setProperty("name", name);
        form.setProperty("pay", pay);
        form.setProperty("credit", credit);
        form.setProperty("days", days);
        // Attached once and checked before the second save below, which is why a count of 1 holds
        // for a saved row.
        QSignalSpy saved(&form, &PlanEditorForm::saved);
        QCOMPARE(form.save(), error.isEmpty());
        QCOMPARE(form.errorText(), error);
        QCOMPARE(saved.count(), error.isEmpty() ? 1 : 0);
        if (!error.isEmpty()) {
            QCOMPARE(f.count(QStringLiteral("plans")), plansBefore);
            // A refused save leaves the four texts exactly as typed, including the spaces around
            // them.
            QCOMPARE((QStringList{form.property("name").toString(), form.property("pay").toString(),
                                  form.property("credit").toString(), form.property("days").toString()}),
                     (QStringList{name, pay, credit, days}));
            return;
        }
        // The new plan is expected at the end of the repository's list; the edited plan is looked
        // for in the same place further down.
        const PlanView added = f.state.repo().plans().last();
        QCOMPARE(added.name, QStringLiteral("باقة 300"));
        QCOMPARE(added.payAmount, 30000);
        QCOMPARE(added.creditAmount, 35050);
        QCOMPARE(added.validityDays, 60);
        QVERIFY(added.active);

        // Edited and switched off: the same plan, in its place.
        form.begin(planRecord(added));
        form.setProperty("active", false);
        // Only the price and the active flag change; the other fields go back as begin() loaded
        // them. 310 riyals stay below the credit of 350.50, so the edit is still a valid plan.
        form.setProperty("pay", QStringLiteral("310"));
        QVERIFY(form.save());
        const PlanView edited = f.state.repo().plans().last();
        QCOMPARE(edited.id, added.id);
        QCOMPARE(edited.payAmount, 31000);
        QVERIFY(!edited.active);
        // Two saves, one new row: the second updated the plan by its id instead of adding another.
        QCOMPARE(f.count(QStringLiteral("plans")), plansBefore + 1);
    }

    // Dates in the notes count whole days from the fixture's date. For 90 days from 2025-12-06: 25
    // days reach the end of December, 31 more January, 28 more February, and the last 6 give
    // 2026-03-06.
    void planTexts_data()
    {
        QTest::addColumn<qint64>("pay");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<int>("days");
        QTest::addColumn<QStringList>("expected"); // card subtitle, choice subtitle, note
        // The fixture's clock: 2025-12-06 08:46 in Riyadh.
        QTest::newRow("bonus of 20, 90 days")
            << qint64(10000) << qint64(12000) << 90
            << QStringList{QStringLiteral("يدفع 100 ر.س ← يحصل على 120 ر.س (مكافأة 20 ر.س) • صلاحية 90 يوماً"),
                           QStringLiteral("يدفع 100 ر.س ← رصيد 120 ر.س لمدة 90 يوماً"),
                           QStringLiteral("سجّل هذا فقط بعد أن يدفع العميل 100 ر.س خارج التطبيق. يُضاف 120 ر.س إلى رصيده "
                                          "ويصلح حتى 2026-03-06.")};
        // With credit equal to the payment, the bonus is still written out, as 0. One day from
        // 2025-12-06 gives 2025-12-07.
        QTest::newRow("no bonus, one day") << qint64(5050) << qint64(5050) << 1
                                           << QStringList{QStringLiteral("يدفع 50.50 ر.س ← يحصل على 50.50 ر.س (مكافأة 0 ر.س) • "
                                                                         "صلاحية 1 يوماً"),
                                                          QStringLiteral("يدفع 50.50 ر.س ← رصيد 50.50 ر.س لمدة 1 يوماً"),
                                                          QStringLiteral("سجّل هذا فقط بعد أن يدفع العميل 50.50 ر.س خارج "
                                                                         "التطبيق. يُضاف 50.50 ر.س إلى رصيده ويصلح حتى "
                                                                         "2025-12-07.")};
    }
    void planTexts()
    {
        QFETCH(qint64, pay);
        QFETCH(qint64, credit);
        QFETCH(int, days);
        QFETCH(QStringList, expected);
        AppFixture f;
        const PlanView plan{1, QStringLiteral("p"), pay, credit, days, true};
        // The three text functions are tested alone first, with the clock passed in. Two of them
        // are compared after plain(), the choice subtitle exactly as returned.
        QCOMPARE((QStringList{plain(planCardSubtitle(plan)), planChoiceSubtitle(plan), plain(activationNote(plan, f.now))}),
                 expected);

        // The form words the same from the engine's clock, for the plan chosen.
        f.db().run(QStringLiteral("update plans set active = 0"));
        // The draft leaves its active flag at the default, and the form offering the plan shows
        // that the default is active.
        PlanDraft draft{.name = QStringLiteral("p"), .payAmount = pay, .creditAmount = credit, .validityDays = days};
        const qint64 id = f.state.repo().savePlan(draft);
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("503333333"));
        ActivatePlanForm form;
        form.setState(&f.state);
        QVERIFY(form.begin(int(sara)));
        QCOMPARE(form.planId(), int(id));
        // The form is given no time by the test. Matching the text built from f.now shows that it
        // reads the same clock.
        QCOMPARE(plain(form.noteText()), expected.at(2));
        QCOMPARE(column(form.plans(), "subtitle"), QStringList{expected.at(1)});
    }

    void activation()
    {
        AppFixture f;
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("503333333"));
        ActivatePlanForm form;
        form.setState(&f.state);
        // Attached before the first begin(), because begin() itself can emit failed, as the last
        // part of this test shows.
        QSignalSpy failed(&form, &ScreenBackend::failed);
        QSignalSpy activated(&form, &ActivatePlanForm::activated);

        // Walk-in, or a customer who is gone: no dialog, not a word.
        QVERIFY(!form.begin(0));
        // An id that no customer has, treated the same as the 0 of a walk-in.
        QVERIFY(!form.begin(9999));
        QCOMPARE(failed.count(), 0);

        // The first active plan and cash, the stopped plan not offered.
        const qint64 stopped = f.state.repo().savePlan(
            {.name = QStringLiteral("قديمة"), .payAmount = 100, .creditAmount = 100, .validityDays = 1, .active = false});
        QVERIFY(form.begin(int(sara)));
        QCOMPARE(form.title(), QStringLiteral("تفعيل اشتراك - سارة"));
        // The stopped plan exists in the database by now, so its absence here is the form leaving
        // it out.
        QCOMPARE(column(form.plans(), "name"), (QStringList{"باقة 100", "باقة 200"}));
        QCOMPARE(column(form.plans(), "selected"), (QStringList{"true", "false"}));
        QCOMPARE(form.method(), QStringLiteral("cash"));
        QCOMPARE(column(form.methods(), "code"), (QStringList{"cash", "card", "transfer", "other"}));
        form.choosePlan(int(stopped)); // not offered: nothing changes
        QCOMPARE(column(form.plans(), "selected"), (QStringList{"true", "false"}));

        // The second plan, by transfer, a day later than the dialog opened.
        f.now += AppFixture::kDay;
        // The id is looked up by name, so the test does not depend on the numbers the fixture's
        // plans were given.
        const qint64 plan200 = f.db().scalar(QStringLiteral("select id from plans where name = 'باقة 200'")).toLongLong();
        form.choosePlan(int(plan200));
        form.chooseMethod(QStringLiteral("transfer"));
        QCOMPARE(column(form.plans(), "selected"), (QStringList{"false", "true"}));
        // 120 days from 2025-12-07 08:46.
        QVERIFY2(plain(form.noteText()).endsWith(QStringLiteral("ويصلح حتى 2026-04-06.")), qPrintable(form.noteText()));
        QVERIFY(form.confirm());
        QCOMPARE(activated.count(), 1);
        // The signal carries the finished text for the snack, with the names of the plan and the
        // customer.
        QCOMPARE(activated.first(), (QVariantList{QStringLiteral("تم تفعيل باقة 200 لـ سارة")}));
        const Row lot = *f.db().first(QStringLiteral("select * from credit_lots where customer_id = ?"), {sara});
        QCOMPARE(lot.integer(u"credit_amount"), 25000);
        // Validity runs from the moment of confirming, to the exact time of day, and not from when
        // the dialog opened.
        QCOMPARE(lot.integer(u"expires_at"), f.now + 120 * AppFixture::kDay);
        // The lot's first column is its id. Finding the payment through lot_id shows that the sale
        // linked the two records.
        QCOMPARE(f.db().scalar(QStringLiteral("select method from payments where lot_id = ?"), {lot.at(0)}).toString(),
                 QStringLiteral("transfer"));

        // The plan stopped while the dialog was open: refused, said in the snack.
        QVERIFY(form.begin(int(sara)));
        // Written straight to the database with no notification, so the form still offers the plan
        // and the refusal has to come when it is confirmed.
        f.db().run(QStringLiteral("update plans set active = 0"));
        QVERIFY(!form.confirm());
        // A stopped plan is refused with the same code as one that is not found. Unlike the
        // settlement form, this one reports through failed, which feeds the snack.
        QCOMPARE(failed.last(), (QVariantList{errorMessage(ErrorCode::planNotFound)}));
        QCOMPARE(activated.count(), 1);

        // Every plan stopped: the error snack and no dialog.
        QVERIFY(!form.begin(int(sara)));
        // One from the refused confirm() and one from this begin(). The two silent refusals at the
        // start added none.
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.last().first().toString(), kNoActivePlan);
        // Still the lot from the first sale, so the refused attempt wrote nothing.
        QCOMPARE(f.count(QStringLiteral("credit_lots")), 1);
    }

    // Plans in their order, stopped ones too; only customers with usable credit,
    // by name, with their soonest expiry.
    void subscriptionBoard()
    {
        AppFixture f;
        const qint64 zaid = f.addCustomer(QStringLiteral("زيد"), QStringLiteral("501111111"));
        const qint64 amal = f.addCustomer(QStringLiteral("أمل"), QStringLiteral("502222222"));
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("503333333"));
        const qint64 reem = f.addCustomer(QStringLiteral("ريم"), QStringLiteral("504444444"));
        // Lots are inserted directly so that the balance, expiry and status can be combined
        // freely, including states that a fresh sale does not produce. The purchase date lies 100
        // days back, before each expiry used below.
        const auto lot = [&](qint64 customer, qint64 remaining, qint64 expiresAt, const char *status = "active") {
            f.db().run(QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, remaining, "
                                      "purchased_at, expires_at, status) values (?, 'p', 5000, 6000, ?, ?, ?, ?)"),
                       {customer, remaining, f.now - 100 * AppFixture::kDay, expiresAt, QString::fromLatin1(status)});
        };
        // Zaid's later expiry goes in first, so taking the first lot instead of the soonest would
        // show the wrong date.
        lot(zaid, 2550, f.now + 3 * AppFixture::kDay);
        lot(zaid, 1000, f.now + AppFixture::kDay);
        lot(amal, 6000, f.now + 10 * AppFixture::kDay);
        // Sara's lots have all expired, one not yet marked; Reem's is spent.
        lot(sara, 3000, f.now - 1);
        // Marked expired and empty as well. The lot above it is still marked active with 3000
        // halalas left, so there the time alone, one unit past, has to exclude it.
        lot(sara, 0, f.now - AppFixture::kDay, "expired");
        // Still within its time but with nothing left, so a valid date alone does not put a
        // customer on the board.
        lot(reem, 0, f.now + AppFixture::kDay);
        f.state.repo().savePlan(
            {.name = QStringLiteral("قديمة"), .payAmount = 100, .creditAmount = 150, .validityDays = 7, .active = false});

        SubscriptionsScreen board;
        board.setState(&f.state);
        QCOMPARE(column(board.plans(), "name"), (QStringList{"باقة 100", "باقة 200", "قديمة"}));
        QCOMPARE(column(board.plans(), "active"), (QStringList{"true", "true", "false"}));
        QCOMPARE(column(board.plans(), "subtitle").last(),
                 QStringLiteral("يدفع 1 ر.س ← يحصل على 1.50 ر.س (مكافأة 0.50 ر.س) • صلاحية 7 يوماً"));
        // The first value of a row is the plan's id. The id of the second plan goes back through
        // plan(), which returns the record that planEditor opens with.
        const QVariantMap plan200 = board.plan(board.plans()->rows().at(1).at(0).toInt());
        QCOMPARE(plan200.value("name").toString(), QStringLiteral("باقة 200"));
        QCOMPARE(plan200.value("payAmount").toLongLong(), 20000);
        QCOMPARE(plan200.value("creditAmount").toLongLong(), 25000);
        QCOMPARE(plan200.value("validityDays").toInt(), 120);
        // An unknown id gives an empty map and not a record of zeros.
        QVERIFY(board.plan(9999).isEmpty());

        QCOMPARE(column(board.customers(), "name"), (QStringList{"أمل", "زيد"}));
        // Zaid's two lots are added together: 2550 + 1000 = 3550 halalas, or 35.50 riyals.
        QCOMPARE(column(board.customers(), "creditText"), (QStringList{"60 ر.س", "35.50 ر.س"}));
        // Amal's lot ends ten days after 2025-12-06. Of Zaid's two, the one ending after a day is
        // shown, not the one ending after three.
        QCOMPARE(column(board.customers(), "subtitle"),
                 (QStringList{"ينتهي أقرب رصيد 2025-12-16", "ينتهي أقرب رصيد 2025-12-07"}));
        // Counts customers and not lots: three usable lots belong to two people.
        QCOMPARE(board.creditHeading(), QStringLiteral("عملاء لديهم رصيد (2)"));
        // A row without an expiry shows a dash in place of the date.
        QCOMPARE(plain(creditRowText({1, QStringLiteral("x"), QVariant(), 100}, 0).toString()),
                 QStringLiteral("ينتهي أقرب رصيد -"));
    }

    // ---------------------------------------------------------------- the window

    void debtsPageSettlesInTheWindow()
    {
        // Application settings and the set-up mark both come before the window opens, so the shell
        // starts on its main screen with the navigation.
        configureApplication();
        app.markSetUp();
        // Stored in the members, not in locals, because the window tests that follow go on with
        // these two customers and their debts.
        salem = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        huda = app.addCustomer(QStringLiteral("هدى"), QStringLiteral("502223344"));
        oweThobes(app, salem, 2);
        oweThobes(app, salem, 3);
        oweThobes(app, huda, 1);
        QVERIFY(w.open(app.state));
        // The interface is built while events are processed, so its first appearance is awaited
        // with QTRY and not checked once.
        QTRY_VERIFY(w.find(QStringLiteral("navigation")));

        QQuickItem *debts = page(5);
        QVERIFY(debts);
        QTRY_COMPARE(WindowFixture::rowNames(debts, QStringLiteral("debtRow")), (QStringList{"سالم", "هدى"}));
        // Salem owes 800 + 1200 and Huda 400, together 2400 halalas.
        QCOMPARE(w.textOf(debts, QStringLiteral("debtsTotal")), QStringLiteral("24 ر.س"));
        QCOMPARE(w.textOf(debts, QStringLiteral("debtsCount")), QStringLiteral("2 عميل"));
        // Each row has items with the same object names, so the search starts from the row of the
        // customer in question.
        QCOMPARE(w.textOf(WindowFixture::rowNamed(debts, QStringLiteral("debtRow"), "سالم"), QStringLiteral("debtAmount")),
                 QStringLiteral("20 ر.س"));

        w.tap(w.find(QStringLiteral("debtSettle"), WindowFixture::rowNamed(debts, QStringLiteral("debtRow"), "سالم")));
        QObject *dialog = w.openedDialog(QStringLiteral("settleDialog"));
        QVERIFY(dialog);
        QCOMPARE(w.textOf(dialog, QStringLiteral("settleTitle")), QStringLiteral("تسجيل سداد - سالم"));
        QCOMPARE(w.find(QStringLiteral("settleAmount"), dialog)->property("text").toString(), QStringLiteral("20"));
        // 25 riyals against a debt of 20. The refusal must appear inside the dialog, which stays
        // open, with no snack over it.
        w.retype(w.find(QStringLiteral("settleAmount"), dialog), QStringLiteral("25"));
        w.tap(w.find(QStringLiteral("settleSave"), dialog));
        QTRY_COMPARE(w.textOf(dialog, QStringLiteral("settleError")), kOverDebt);
        QVERIFY(dialog->property("opened").toBool());
        QVERIFY(!w.feedback.snackShown());

        // The second try uses the dialog that is still open, so it also shows that a refusal does
        // not block a later save.
        w.retype(w.find(QStringLiteral("settleAmount"), dialog), QStringLiteral("5"));
        w.tap(w.find(QStringLiteral("settleMethod_card"), dialog));
        w.tap(w.find(QStringLiteral("settleSave"), dialog));
        // The dialog closes while events run, so its disappearance is awaited before the snack and
        // the database are read.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_VERIFY(w.feedback.snackShown());
        QCOMPARE(w.feedback.snackText(), QStringLiteral("تم تسجيل السداد. المتبقي 15 ر.س"));
        QVERIFY(!w.feedback.snackError());
        // 24 - 5 = 19 riyals. The page updates by itself, without being opened again.
        QTRY_COMPARE(w.textOf(debts, QStringLiteral("debtsTotal")), QStringLiteral("19 ر.س"));
        QCOMPARE(app.db().scalar(QStringLiteral("select method from payments where kind = 'debt_settlement'")).toString(),
                 QStringLiteral("card"));
        // Cleared so that the next wait for a snack cannot be met by this one.
        w.feedback.hideSnack();

        // A tap beside the button opens the customer.
        w.tap(w.find(QStringLiteral("debtAmount"), WindowFixture::rowNamed(debts, QStringLiteral("debtRow"), "هدى")));
        QObject *customer = nullptr;
        // The assignment sits inside the macro on purpose: the search is repeated until it finds
        // the page, and the pointer is kept for the checks below.
        QTRY_VERIFY(customer = w.find(QStringLiteral("customerPage")));
        QCOMPARE(customer->property("customerId").toLongLong(), huda);
        QTRY_VERIFY(w.find(QStringLiteral("backButton"), customer));
        // Emits the button's signal directly instead of tapping at a position, so it does not
        // matter whether the page is still sliding in.
        QMetaObject::invokeMethod(w.find(QStringLiteral("backButton"), customer), "clicked");
        QTRY_VERIFY(!w.find(QStringLiteral("customerPage")));
    }

    void subscriptionsPageAddsAndSellsAPlan()
    {
        QQuickItem *subscriptions = page(4);
        QVERIFY(subscriptions);
        // No plan has been sold in the shared state yet, so the heading starts at 0 and the empty
        // notice is visible.
        QTRY_COMPARE(w.textOf(subscriptions, QStringLiteral("creditHeading")), QStringLiteral("عملاء لديهم رصيد (0)"));
        QVERIFY(w.find(QStringLiteral("creditEmpty"), subscriptions)->property("visible").toBool());

        w.tap(w.find(QStringLiteral("newPlan"), subscriptions));
        QObject *editor = w.openedDialog(QStringLiteral("planEditor"));
        QVERIFY(editor);
        QCOMPARE(w.textOf(editor, QStringLiteral("planTitle")), QStringLiteral("باقة جديدة"));
        QCOMPARE(w.find(QStringLiteral("planDays"), editor)->property("text").toString(), QStringLiteral("90"));
        w.retype(w.find(QStringLiteral("planName"), editor), QStringLiteral("باقة تجربة"));
        w.retype(w.find(QStringLiteral("planPay"), editor), QStringLiteral("50"));
        // Credit of 40 for a payment of 50 breaks the same rule as in planEditorSave, this time
        // through the real dialog.
        w.retype(w.find(QStringLiteral("planCredit"), editor), QStringLiteral("40"));
        w.tap(w.find(QStringLiteral("planSave"), editor));
        QTRY_COMPARE(w.textOf(editor, QStringLiteral("planError")), errorMessage(ErrorCode::invalidPlan));
        QVERIFY(editor->property("opened").toBool());
        // The dialog keeps what was typed after a refusal, so only the credit has to be entered
        // again.
        QCOMPARE(w.find(QStringLiteral("planName"), editor)->property("text").toString(), QStringLiteral("باقة تجربة"));
        w.retype(w.find(QStringLiteral("planCredit"), editor), QStringLiteral("60"));
        w.tap(w.find(QStringLiteral("planSave"), editor));
        QTRY_VERIFY(!editor->property("visible").toBool());
        QTRY_VERIFY(WindowFixture::rowNamed(subscriptions, QStringLiteral("planCard"), QStringLiteral("باقة تجربة")));
        QCOMPARE(w.textOf(WindowFixture::rowNamed(subscriptions, QStringLiteral("planCard"), QStringLiteral("باقة تجربة")),
                        QStringLiteral("planSubtitle")),
                 QStringLiteral("يدفع 50 ر.س ← يحصل على 60 ر.س (مكافأة 10 ر.س) • صلاحية 90 يوماً"));

        // Sold to Hoda: the picker, then the plan and the method.
        w.tap(w.find(QStringLiteral("activateSubscription"), subscriptions));
        QObject *picker = w.openedDialog(QStringLiteral("customerPicker"));
        QVERIFY(picker);
        // rowNamed() searches from a visual item, while the dialog is found as a plain QObject, so
        // the search starts from the dialog's content item.
        auto *pickerContent = picker->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY(WindowFixture::rowNamed(pickerContent, QStringLiteral("pickerRow"), QStringLiteral("هدى")));
        w.tap(WindowFixture::rowNamed(pickerContent, QStringLiteral("pickerRow"), QStringLiteral("هدى")));
        QObject *dialog = w.openedDialog(QStringLiteral("activatePlanDialog"));
        QVERIFY(dialog);
        QCOMPARE(w.textOf(dialog, QStringLiteral("activateTitle")), QStringLiteral("تفعيل اشتراك - هدى"));
        // The choices in the dialog carry the plan's id in their object names, so the id is read
        // from the database first.
        const qint64 planId =
            app.db().scalar(QStringLiteral("select id from plans where name = 'باقة تجربة'")).toLongLong();
        w.tap(w.find(QStringLiteral("activatePlan_%1").arg(planId), dialog));
        // The note has to follow the plan that was tapped, so it is awaited before the sale is
        // confirmed.
        QTRY_VERIFY(w.textOf(dialog, QStringLiteral("activateNote")).contains(QStringLiteral("يُضاف 60 ر.س")));
        w.tap(w.find(QStringLiteral("activateMethod_card"), dialog));
        w.tap(w.find(QStringLiteral("activateConfirm"), dialog));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_VERIFY(w.feedback.snackShown());
        QCOMPARE(w.feedback.snackText(), QStringLiteral("تم تفعيل باقة تجربة لـ هدى"));
        // The customer appears on the page behind the dialog without a reload, as the debts total
        // did after the settlement.
        QTRY_COMPARE(WindowFixture::rowNames(subscriptions, QStringLiteral("creditCard")), QStringList{QStringLiteral("هدى")});
        QCOMPARE(w.textOf(subscriptions, QStringLiteral("creditHeading")), QStringLiteral("عملاء لديهم رصيد (1)"));
        QCOMPARE(w.textOf(WindowFixture::rowNamed(subscriptions, QStringLiteral("creditCard"), QStringLiteral("هدى")),
                        QStringLiteral("creditAmount")),
                 QStringLiteral("60 ر.س"));
        QCOMPARE(app.db().scalar(QStringLiteral("select method from payments where kind = 'subscription_purchase'")).toString(),
                 QStringLiteral("card"));
        w.feedback.hideSnack();
        QTRY_VERIFY(!w.find(QStringLiteral("customerPicker"))); // gone after its question
    }

    // The keyboard as on any desktop program: Escape closes a dialog and records
    // nothing; Enter in its last field (in the settlement, after the amount too)
    // does what its main button does.
    void dialogsTakeEnterAndEscape()
    {
        const QString countSettlements = QStringLiteral("select count(*) from payments where kind = 'debt_settlement'");
        // Salem's settlement from the earlier window test is already counted, so the checks
        // compare with this number.
        const qint64 settledBefore = app.db().scalar(countSettlements).toLongLong();
        QObject *shell = w.find(QStringLiteral("shell"));
        // Functions written in QML take their arguments as QVariant, which is why the id is
        // wrapped.
        QMetaObject::invokeMethod(shell, "settleDebt", Q_ARG(QVariant, QVariant(int(huda))));
        QObject *dialog = w.openedDialog(QStringLiteral("settleDialog"));
        QVERIFY(dialog);
        // The field is a wrapper whose inner input holds the focus. The key is sent to the window,
        // so the test waits until the dialog has the focus before pressing Escape.
        QTRY_VERIFY(w.find(QStringLiteral("settleAmount"), dialog)->property("input").value<QQuickItem *>()->hasActiveFocus());
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(app.db().scalar(countSettlements).toLongLong(), settledBefore);

        QMetaObject::invokeMethod(shell, "settleDebt", Q_ARG(QVariant, QVariant(int(huda))));
        // The pointer is fetched again for the second opening, since the dialog object need not be
        // the same one.
        QVERIFY(dialog = w.openedDialog(QStringLiteral("settleDialog")));
        w.retype(w.find(QStringLiteral("settleAmount"), dialog), QStringLiteral("1"));
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(app.db().scalar(countSettlements).toLongLong(), settledBefore + 1);
        // The newest payment by id, because Salem's earlier settlement is in the table too. One
        // riyal is 100 halalas.
        QCOMPARE(app.db().scalar(QStringLiteral("select amount from payments where kind = 'debt_settlement' "
                                                "order by id desc limit 1")).toLongLong(), 100);
        w.feedback.hideSnack();

        QQuickItem *subscriptions = page(4);
        const QString countPlans = QStringLiteral("select count(*) from plans");
        const qint64 plansBefore = app.db().scalar(countPlans).toLongLong();
        w.tap(w.find(QStringLiteral("newPlan"), subscriptions));
        QObject *editor = w.openedDialog(QStringLiteral("planEditor"));
        QVERIFY(editor);
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTRY_VERIFY(!editor->property("visible").toBool());
        w.tap(w.find(QStringLiteral("newPlan"), subscriptions));
        QVERIFY(editor = w.openedDialog(QStringLiteral("planEditor")));
        w.retype(w.find(QStringLiteral("planName"), editor), QStringLiteral("باقة بالمفاتيح"));
        w.retype(w.find(QStringLiteral("planPay"), editor), QStringLiteral("30"));
        w.retype(w.find(QStringLiteral("planCredit"), editor), QStringLiteral("35"));
        // The last field typed into keeps the focus, so Return goes to the days field, the last
        // one of this dialog.
        w.retype(w.find(QStringLiteral("planDays"), editor), QStringLiteral("60"));
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_VERIFY(!editor->property("visible").toBool());
        // One more than before both openings, so the one closed with Escape stored nothing either.
        QCOMPARE(app.db().scalar(countPlans).toLongLong(), plansBefore + 1);
        QCOMPARE(app.db().scalar(QStringLiteral("select validity_days from plans where name = 'باقة بالمفاتيح'")).toInt(), 60);
        w.feedback.hideSnack();

        // The plan sale has no field: Escape closes it, Enter confirms once a plan is chosen.
        const qint64 planId = app.db().scalar(QStringLiteral("select id from plans where name = 'باقة بالمفاتيح'")).toLongLong();
        const QString countSales = QStringLiteral("select count(*) from payments where kind = 'subscription_purchase'");
        const qint64 salesBefore = app.db().scalar(countSales).toLongLong();
        QMetaObject::invokeMethod(shell, "activatePlan", Q_ARG(QVariant, QVariant(int(huda))));
        QObject *activation = w.openedDialog(QStringLiteral("activatePlanDialog"));
        QVERIFY(activation);
        QTest::keyClick(w.window, Qt::Key_Escape);
        QTRY_VERIFY(!activation->property("visible").toBool());
        QMetaObject::invokeMethod(shell, "activatePlan", Q_ARG(QVariant, QVariant(int(huda))));
        QVERIFY(activation = w.openedDialog(QStringLiteral("activatePlanDialog")));
        QTest::keyClick(w.window, Qt::Key_Return); // no plan chosen yet: nothing happens
        // There is no change to wait for when nothing should happen, so a short fixed pause gives
        // an unwanted close the time to show.
        QTest::qWait(50);
        QVERIFY(activation->property("visible").toBool());
        w.tap(w.find(QStringLiteral("activatePlan_%1").arg(planId), activation));
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_VERIFY(!activation->property("visible").toBool());
        // Exactly one sale over two openings and three key presses: Escape and the first Return
        // recorded nothing.
        QCOMPARE(app.db().scalar(countSales).toLongLong(), salesBefore + 1);
        w.feedback.hideSnack();
        // The plans page of the tests below keeps its "new plan" button inside the window.
        app.db().exec(QStringLiteral("delete from plans where name = 'باقة بالمفاتيح'"));
        // The delete went around the application, so the test announces it and the plans page
        // drops the card.
        app.state.notify();
    }

    // A customer's page asks the shell, which opens the dialogs for that customer.
    void customerPageOpensBothDialogs()
    {
        QMetaObject::invokeMethod(w.find(QStringLiteral("shell")), "openCustomer", Q_ARG(QVariant, QVariant(int(salem))));
        QObject *customer = nullptr;
        QTRY_VERIFY(customer = w.find(QStringLiteral("customerPage")));
        // Taps wait until the page has slid into place.
        QQuickItem *stack = qobject_cast<QQuickItem *>(customer)->parentItem();
        // Climbs from the page to the stack view that holds it. The class is compared by name,
        // which needs no private Qt header.
        while (stack && !stack->inherits("QQuickStackView"))
            stack = stack->parentItem();
        QVERIFY(stack);
        // The stack view is busy while a page slides in, and a tap aimed at a moving button could
        // miss it.
        QTRY_VERIFY(!stack->property("busy").toBool());

        w.tap(w.find(QStringLiteral("activatePlan"), customer));
        QObject *activation = w.openedDialog(QStringLiteral("activatePlanDialog"));
        QVERIFY(activation);
        // The title names Salem although the dialog was last used for Huda, so the page passes its
        // own customer on.
        QCOMPARE(w.textOf(activation, QStringLiteral("activateTitle")), QStringLiteral("تفعيل اشتراك - سالم"));
        w.tap(w.find(QStringLiteral("activateCancel"), activation));
        QTRY_VERIFY(!activation->property("visible").toBool());

        w.tap(w.find(QStringLiteral("settleDebt"), customer));
        QObject *settle = w.openedDialog(QStringLiteral("settleDialog"));
        QVERIFY(settle);
        QCOMPARE(w.textOf(settle, QStringLiteral("settleTitle")), QStringLiteral("تسجيل سداد - سالم"));
        // Salem owed 20 riyals and paid 5 in the first window test. Huda's later settlement does
        // not touch this figure.
        QCOMPARE(w.find(QStringLiteral("settleAmount"), settle)->property("text").toString(), QStringLiteral("15"));
        // Either an empty text or a hidden line will do: an earlier refusal must not show when the
        // dialog opens again.
        QVERIFY(w.textOf(settle, QStringLiteral("settleError")).isEmpty() ||
                !w.find(QStringLiteral("settleError"), settle)->property("visible").toBool());
        w.tap(w.find(QStringLiteral("settleCancel"), settle));
        QTRY_VERIFY(!settle->property("visible").toBool());
        // Both dialogs were cancelled, so the debt is still 1500 halalas.
        QCOMPARE(app.engine().debtOf(salem), 1500);
    }

    // However fast the clerk clicks: two clicks 100 ms apart, then a double click,
    // on each dialog that records money or makes a plan write once per opening.
    void fastClicksWriteOnce()
    {
        const auto count = [&](const QString &sql) { return app.db().scalar(sql).toLongLong(); };
        QObject *shell = w.find(QStringLiteral("shell"));
        QVERIFY(shell);
        // Back from the customer's page of the test before.
        if (QObject *customer = w.find(QStringLiteral("customerPage"))) {
            QMetaObject::invokeMethod(w.find(QStringLiteral("backButton"), customer), "clicked");
            QTRY_VERIFY(!w.find(QStringLiteral("customerPage")));
        }
        // Each round does a settlement, a new plan and a sale. With 100 ms between clicks the
        // second can land while the dialog is closing; with 0 the two come as a double click.
        for (const int gapMs : {100, 0}) {
            // A settlement of 1 riyal: one payment, the debt down by exactly 1.
            const qint64 payments = count(QStringLiteral("select count(*) from payments where kind = 'debt_settlement'"));
            // 1500 halalas in the first round and 1400 in the second, so the check compares with
            // the value read here.
            const qint64 debt = app.engine().debtOf(salem);
            QMetaObject::invokeMethod(shell, "settleDebt", Q_ARG(QVariant, QVariant(int(salem))));
            QObject *settle = w.openedDialog(QStringLiteral("settleDialog"));
            QVERIFY(settle);
            w.retype(w.find(QStringLiteral("settleAmount"), settle), QStringLiteral("1"));
            // Waits for a drawn frame after typing, before the save button is clicked at its
            // position.
            QVERIFY(waitForFrame(w.window));
            clickTwice(w.window, qobject_cast<QQuickItem *>(w.find(QStringLiteral("settleSave"), settle)), gapMs);
            QTRY_VERIFY(!settle->property("visible").toBool());
            // The dialog closes after the first click already. The pause leaves time for a second
            // write to land, so that the counts below would catch it.
            QTest::qWait(150);
            QCOMPARE(count(QStringLiteral("select count(*) from payments where kind = 'debt_settlement'")), payments + 1);
            QCOMPARE(app.engine().debtOf(salem), debt - 100);
            // The extra click must not end in an error message either, even though it writes
            // nothing.
            QVERIFY(!w.feedback.snackError());
            w.feedback.hideSnack();

            // A new plan: exactly one row of that name.
            const QString planName = QStringLiteral("باقة سريعة %1").arg(gapMs);
            QQuickItem *subscriptions = page(4);
            QVERIFY(subscriptions);
            w.tap(w.find(QStringLiteral("newPlan"), subscriptions));
            QObject *editor = w.openedDialog(QStringLiteral("planEditor"));
            QVERIFY(editor);
            w.retype(w.find(QStringLiteral("planName"), editor), planName);
            w.retype(w.find(QStringLiteral("planPay"), editor), QStringLiteral("10"));
            w.retype(w.find(QStringLiteral("planCredit"), editor), QStringLiteral("12"));
            QVERIFY(waitForFrame(w.window));
            clickTwice(w.window, qobject_cast<QQuickItem *>(w.find(QStringLiteral("planSave"), editor)), gapMs);
            QTRY_VERIFY(!editor->property("visible").toBool());
            QTest::qWait(150);
            // The name contains the gap, so the plan from the first round does not count in the
            // second.
            QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from plans where name = ?"), {planName}).toLongLong(), 1);

            // That plan sold to Hoda: one lot, one payment.
            const qint64 lots = count(QStringLiteral("select count(*) from credit_lots"));
            const qint64 purchases = count(QStringLiteral("select count(*) from payments where kind = 'subscription_purchase'"));
            QMetaObject::invokeMethod(shell, "activatePlan", Q_ARG(QVariant, QVariant(int(huda))));
            QObject *activation = w.openedDialog(QStringLiteral("activatePlanDialog"));
            QVERIFY(activation);
            // The sale uses the plan made in this round, not the plans left by earlier tests.
            const qint64 planId =
                app.db().scalar(QStringLiteral("select id from plans where name = ?"), {planName}).toLongLong();
            w.tap(w.find(QStringLiteral("activatePlan_%1").arg(planId), activation));
            QVERIFY(waitForFrame(w.window));
            clickTwice(w.window, qobject_cast<QQuickItem *>(w.find(QStringLiteral("activateConfirm"), activation)), gapMs);
            QTRY_VERIFY(!activation->property("visible").toBool());
            QTest::qWait(150);
            // The lot and its payment are counted separately, so a repeated click that doubled
            // just one of them would still be caught.
            QCOMPARE(count(QStringLiteral("select count(*) from credit_lots")), lots + 1);
            QCOMPARE(count(QStringLiteral("select count(*) from payments where kind = 'subscription_purchase'")),
                     purchases + 1);
            QVERIFY(!w.feedback.snackError());
            w.feedback.hideSnack();
        }
    }
};

// Supplies main() for this test program. The moc file is included below because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestDebtsPlans)
#include "test_debts_plans.moc"
