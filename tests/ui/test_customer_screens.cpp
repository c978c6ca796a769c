// The customers screens: the editor's rules and texts, deleting, the walk-in
// record, the list rows' texts, the detail rows, a failed read on a damaged
// database, and the real window: the customers page, a customer's page with its
// editor and delete step, the picker and the new order screen's selector.
#include "customers/customer_detail_screen.h"
#include "customers/customer_editor_form.h"
#include "customers/customer_records.h"
#include "customers/customer_list.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "shell/startup_controller.h"
#include "support/app_fixture.h"
#include "support/log_watch.h"
#include "support/window_fixture.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Checks the customer code at two levels. The first group of tests drives the C++ backends and row
// builders directly, with a fresh AppFixture wherever a database is needed, so those tests do not
// affect one another. The second group clicks and types in one real window over the shared `app`,
// and its order matters: Qt Test runs the slots as declared, and a page left open, a rename, a
// deletion or an added customer is the starting point of the next test. `make` puts single QML
// components into that same window for the picker and selector tests.
Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

// Expected refusal text, shared by the form test and the window test. The nine digits are counted
// after the number is reduced to its stored form: 0501234567 has ten digits as typed and is
// accepted as 501234567.
const QString kPhoneRule = QStringLiteral("رقم الجوال يجب أن يكون 9 أرقام ويبدأ بـ 5");

// A delivered, unpaid order of `qty` thobes (4 riyals each): a debt of the customer.
void oweThobes(AppFixture &app, qint64 customer, qint64 qty)
{
    // No payment is passed on delivery, so the full price stays owed. Two thobes come to 800 in
    // the stored hundredths, which the screens show as a debt of 8 riyals.
    const qint64 order = app.thobeOrder(customer, qty);
    app.engine().scanOrder(app.scanToken(order));
    app.engine().confirmDelivery(order, {});
}

// The row of `customerId` in a list model, as role name -> value.
QVariantMap rowOf(RecordListModel *model, qint64 customerId)
{
    // Through data(), as a delegate reads it: the texts are made on reading.
    const QHash<int, QByteArray> roles = model->roleNames();
    // Column 0 of a row is the customer's id. The search goes by id because the position of a row
    // depends on the query, the limit and the name order.
    for (int i = 0; i < model->count(); ++i)
        if (model->rows().at(i).value(0).toLongLong() == customerId) {
            QVariantMap out;
            // Each role is read by its integer key and stored under its QML name, so the tests can
            // ask for "subtitle" or "debtText" without knowing column numbers.
            for (auto role = roles.cbegin(); role != roles.cend(); ++role)
                out.insert(QString::fromLatin1(role.value()), model->data(model->index(i), role.key()));
            return out;
        }
    // An empty map means the customer is not in the model. listRows relies on this to skip
    // customers that the query or the limit left out.
    return {};
}

} // namespace

class TestCustomerScreens : public QObject {
    Q_OBJECT

    // ---------------------------------------------------------------- the window
    AppFixture app;
    // Declared after `app`, so it is destroyed before it: the window was opened on app.state and
    // must not outlive it.
    WindowFixture w;

    // A component of the module made in the window, under the home page.
    // Made under the home page, which is shown; placed before its bindings run,
    // so a dialog finds the window's overlay.
    QObject *make(const QByteArray &source)
    {
        // Earlier tests leave another page current. An item under a hidden parent counts as hidden
        // too, so the home page has to be the current one before anything is made under it.
        w.navigation()->setProperty("currentIndex", 0);
        // Built on the window's own engine, so the new object shares the module and context of the
        // running interface. The component is local to this call, but the object it creates lives
        // on.
        QQmlComponent component(w.qml.get());
        component.setData("import QtQuick\nimport Lumara\n" + source, QUrl());
        auto *home = w.find<QQuickItem>(QStringLiteral("page_0"));
        QObject *made = component.beginCreate(qmlContext(home));
        // Source that does not compile gives null here. The component's error text is logged
        // because the caller's QVERIFY would only report a null pointer.
        if (!made) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        // Two different parents are needed. The QObject parent owns the object and deletes it with
        // the page if the test has not done so; the visual parent set next is what puts an item
        // into the window's scene. An object that is not an item gets only the first.
        made->setParent(home);
        if (auto *item = qobject_cast<QQuickItem *>(made))
            item->setParentItem(home);
        // Must follow beginCreate: this runs the bindings and completion handlers that were held
        // back until the parents were set.
        component.completeCreate();
        return made;
    }
    // Looked up again on each call, so the result is null until the page exists. Its number
    // matches the navigation index 3 used to show it.
    QQuickItem *customersPage() { return w.find<QQuickItem>(QStringLiteral("page_3")); }
    // Null while no customer's page is open. The tests use that as the sign that the page has
    // closed, so the pointer must not be kept across a step that may close it.
    QObject *detailPage() { return w.find(QStringLiteral("customerPage")); }

    // Ids set in initTestCase. Salem has an order and a debt, so he cannot be deleted; Huda's
    // phone serves as the number already taken, and she is the one picked in the picker and
    // selector; Noura has no history and is the one deleted.
    qint64 salem = 0, huda = 0, noura = 0;

private Q_SLOTS:
    // The customers and the debt are stored before the window opens, so its lists find them on
    // their first read. If a check in here fails, Qt Test runs none of the test functions.
    void initTestCase()
    {
        configureApplication();
        app.markSetUp();
        salem = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        huda = app.addCustomer(QStringLiteral("هدى"), QStringLiteral("502223344"));
        noura = app.addCustomer(QStringLiteral("نورة"), QStringLiteral("503334455"));
        oweThobes(app, salem, 2);
        QVERIFY(w.open(app.state));
        QTRY_VERIFY(w.find(QStringLiteral("shell")));
    }

    // ---------------------------------------------------------------- rules without a window

    void editorSave_data()
    {
        // An empty `error` marks a row whose save must succeed, and `stored` is then the phone
        // expected in the database. For refused rows `stored` is not looked at.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored");
        // The name is two spaces, so it must be trimmed before it is tested for emptiness. The
        // phone is valid, which leaves the name as the only cause of refusal.
        QTest::newRow("empty name") << "  " << "0501234567" << QStringLiteral("الاسم مطلوب") << "";
        // Eight digits starting with 5 break only the length rule; the next row has nine digits
        // and breaks only the first-digit rule.
        QTest::newRow("eight digits") << QStringLiteral("سارة") << "50123456" << kPhoneRule << "";
        QTest::newRow("starts with 4") << QStringLiteral("سارة") << "401234567" << kPhoneRule << "";
        // The other customer is stored as 598765432. The typed 0598765432 matches only after its
        // leading 0 is dropped, so the duplicate check has to compare reduced numbers.
        QTest::newRow("taken") << QStringLiteral("سارة") << "0598765432" << QStringLiteral("رقم الجوال مسجّل لعميل آخر") << "";
        // The spaces around the name must be gone from the saved record too, which is compared
        // with the bare name.
        QTest::newRow("trunk 0") << QStringLiteral(" سارة ") << "0501234567" << "" << "501234567";
        // The plus, the spaces and the 966 are all removed: +966 50 123 4567 becomes 501234567.
        QTest::newRow("country code") << QStringLiteral("سارة") << "+966 50 123 4567" << "" << "501234567";
        // Arabic-Indic digits are turned into ASCII ones before the leading 0 is dropped, so the
        // database holds a single form of each number whatever the keyboard.
        QTest::newRow("arabic-indic") << QStringLiteral("سارة") << QStringLiteral("٠٥٠١٢٣٤٥٦٧") << "" << "501234567";
    }
    void editorSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        // A new database for each data row, holding one other customer. The count is therefore 1
        // after a refusal and 2 after a successful save.
        AppFixture f;
        f.addCustomer(QStringLiteral("نورة"), QStringLiteral("598765432"));
        CustomerEditorForm form;
        form.setState(&f.state);
        // An empty variant opens the form for a new customer, and the second argument prefills the
        // phone exactly as given. Consent starts switched on.
        form.begin(QVariant(), QStringLiteral("05"));
        QCOMPARE(form.property("title").toString(), QStringLiteral("عميل جديد"));
        QCOMPARE(form.property("phone").toString(), QStringLiteral("05"));
        QCOMPARE(form.property("whatsappOptIn").toBool(), true);
        form.setProperty("name", name);
        form.setProperty("phone", phone);
        // Set against the default, so that a record which merely kept the default would be noticed
        // below.
        form.setProperty("whatsappOptIn", false);
        QSignalSpy saved(&form, &CustomerEditorForm::saved);
        QSignalSpy failed(&form, &ScreenBackend::failed);
        // save() returns the stored customer's record, or an empty map when it refuses; the reason
        // is then in errorText().
        const QVariantMap record = form.save();
        QCOMPARE(form.errorText(), error);
        QCOMPARE(failed.count(), 0); // a refusal is the dialog's own line, never a snack
        if (!error.isEmpty()) {
            QVERIFY(record.isEmpty());
            QCOMPARE(saved.count(), 0);
            QCOMPARE(f.count(QStringLiteral("customers")), 1);
            // Opened again, the line is clear; a corrected save goes through and leaves it clear.
            form.save();
            form.begin(QVariant());
            QCOMPARE(form.errorText(), QString());
            // This save is refused as well, which gives the corrected save below an error line to
            // clear.
            form.save();
            QVERIFY(!form.errorText().isEmpty());
            form.setProperty("name", QStringLiteral("سارة"));
            // Both fields are replaced, so the same correction works for every refused row,
            // whether the name, the format or a taken number was the cause.
            form.setProperty("phone", QStringLiteral("0501234567"));
            QVERIFY(!form.save().isEmpty());
            QCOMPARE(form.errorText(), QString());
            // The checks below are for accepted rows only.
            return;
        }
        QCOMPARE(saved.count(), 1);
        // The signal carries the same record that save() returned, so a listener and a direct
        // caller see the same customer.
        QCOMPARE(saved.first().first().toMap(), record);
        QCOMPARE(record.value("name").toString(), QStringLiteral("سارة"));
        QCOMPARE(record.value("phone").toString(), stored);
        QCOMPARE(record.value("whatsappOptIn").toBool(), false);
        QCOMPARE(f.db().scalar(QStringLiteral("select phone from customers where id = ?"), {record.value("id")}).toString(),
                 stored);

        // Opened again on the saved customer: the fields as stored, "0" before the phone.
        form.begin(record);
        QCOMPARE(form.property("title").toString(), QStringLiteral("تعديل العميل"));
        QCOMPARE(form.property("name").toString(), QStringLiteral("سارة"));
        // The form shows the phone with its leading 0 while the database keeps it without. Saving
        // an unchanged phone therefore goes through the same reduction again.
        QCOMPARE(form.property("phone").toString(), QStringLiteral("0") + stored);
        QCOMPARE(form.property("whatsappOptIn").toBool(), false);
        form.setProperty("name", QStringLiteral("سارة علي"));
        // The same id comes back and the count stays at 2, so this was an update and not a second
        // insert. It also shows that a customer's own number does not count as taken.
        QCOMPARE(form.save().value("id"), record.value("id"));
        QCOMPARE(f.count(QStringLiteral("customers")), 2);
    }

    void deleteOnlyWithoutHistory()
    {
        AppFixture f;
        const qint64 withOrder = f.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        // A single order is enough history to block deletion.
        f.thobeOrder(withOrder, 1);
        const qint64 without = f.addCustomer(QStringLiteral("هدى"), QStringLiteral("502223344"));
        CustomerDetailScreen detail;
        detail.setState(&f.state);
        QSignalSpy failed(&detail, &ScreenBackend::failed);

        detail.setCustomerId(int(withOrder));
        QVERIFY(detail.found());
        QVERIFY(!detail.remove());
        // Here a refusal is reported through the failed signal, unlike in the editor, which keeps
        // its errors in its own line.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("لا يمكن حذف عميل لديه طلبات أو حركات"));
        QVERIFY(f.state.repo().customer(withOrder));

        detail.setCustomerId(int(without));
        QVERIFY(detail.remove());
        // The spy counts from its creation, so 1 is still the earlier refusal: the successful
        // removal reported no failure.
        QCOMPARE(failed.count(), 1);
        QVERIFY(!f.state.repo().customer(without));
        QVERIFY(!detail.found()); // read again after the notification
    }

    void records()
    {
        const QVariantMap walkIn = walkInRecord();
        // Id 0 stands for the walk-in, who has no row in the customers table.
        QCOMPARE(walkIn.value("id").toLongLong(), 0);
        QCOMPARE(walkIn.value("name").toString(), QString());
        QCOMPARE(walkIn.value("phone").toString(), QString());
        QCOMPARE(walkIn.value("whatsappOptIn").toBool(), false);
        QCOMPARE(walkIn.value("credit").toLongLong(), 0);
        QCOMPARE(walkIn.value("debt").toLongLong(), 0);
        // The key is present but holds null. The list of keys below includes it, so the walk-in
        // record has the same shape as a real customer's.
        QVERIFY(walkIn.value("nextExpiry").isNull());
        // QVariantMap keeps its keys sorted, hence the alphabetical order here rather than the
        // order in which they were filled in.
        QCOMPARE(walkIn.keys(), (QStringList{"credit", "debt", "id", "name", "nextExpiry", "phone", "whatsappOptIn"}));

        // Money is in hundredths of a riyal: the credit of 2500 is 25 riyals and the debt of 800
        // is 8.
        const QVariantMap c = customerRecord({7, QStringLiteral("سارة"), "512345678", true, 2500, 800, 1765000000000});
        QCOMPARE(c.value("id").toLongLong(), 7);
        QCOMPARE(c.value("credit").toLongLong(), 2500);
        QCOMPARE(c.value("debt").toLongLong(), 800);
        QCOMPARE(c.value("nextExpiry").toLongLong(), 1765000000000);
        // The subtitle is made of the phone with its 0, the id and the debt. The credit is not
        // part of it, and with no debt the last part goes away together with its bullet.
        QCOMPARE(chosenSubtitle(c), QStringLiteral("0512345678  •  #7  •  دين 8 ر.س"));
        QCOMPARE(chosenSubtitle(customerRecord({7, QStringLiteral("سارة"), "512345678", true, 0, 0, std::nullopt})),
                 QStringLiteral("0512345678  •  #7"));
    }

    void listRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("needsQuery");
        QTest::addColumn<QStringList>("names");
        // A limit of 0 means no limit.
        QTest::newRow("everyone, by name") << "" << 0 << false << QStringList{"أمل", "زيد", "سارة"};
        QTest::newRow("name part") << QStringLiteral("سا") << 0 << false << QStringList{"سارة"};
        // The digits match in the middle of 502223344, so a phone search is not tied to the start
        // of the number.
        QTest::newRow("phone digits") << "2223" << 0 << false << QStringList{"زيد"};
        // The limit is applied after sorting: customers were added as Sara, Zaid, Amal, yet the
        // two kept are the first two by name.
        QTest::newRow("limited") << "" << 2 << false << QStringList{"أمل", "زيد"};
        // With needsQuery set, a query of only spaces counts as nothing typed and the list stays
        // empty instead of showing everyone.
        QTest::newRow("nothing typed, nothing read") << " " << 5 << true << QStringList{};
    }
    void listRows()
    {
        QFETCH(QString, query);
        QFETCH(int, limit);
        QFETCH(bool, needsQuery);
        QFETCH(QStringList, names);
        AppFixture f;
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("512345678"));
        const qint64 zaid = f.addCustomer(QStringLiteral("زيد"), QStringLiteral("502223344"));
        const qint64 amal = f.addCustomer(QStringLiteral("أمل"), QStringLiteral("503334455"));
        // A credit lot written straight to the table. It expires a day after the fixture's clock,
        // so it still counts, and its remaining 2550 appears as 25.50 riyals.
        f.db().run(QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, remaining, "
                                  "purchased_at, expires_at) values (?, 'p', 2500, 2550, 2550, ?, ?)"),
                   {sara, f.now, f.now + AppFixture::kDay});
        oweThobes(f, sara, 2);
        oweThobes(f, zaid, 1);
        CustomerList search;
        search.setLimit(limit);
        search.setNeedsQuery(needsQuery);
        search.setQuery(query);
        // The state is set last, when the limit, needsQuery and the query are already in place.
        // The rows are checked right after it without waiting, so a list this short must be read
        // within the call.
        search.setState(&f.state);
        QStringList shown;
        for (const RecordListModel::Row &row : search.rows()->rows())
            shown << row.at(1).toString();
        QCOMPARE(shown, names);

        // For each customer: the initial, the subtitle, the credit text and the debt text. A zero
        // amount gives an empty text, not "0".
        const QMap<qint64, QStringList> texts{
            {sara, {QStringLiteral("س"), "0512345678  •  #" + QString::number(sara), QStringLiteral("رصيد 25.50 ر.س"),
                    QStringLiteral("دين 8 ر.س")}},
            {zaid, {QStringLiteral("ز"), "0502223344  •  #" + QString::number(zaid), "", QStringLiteral("دين 4 ر.س")}},
            {amal, {QStringLiteral("أ"), "0503334455  •  #" + QString::number(amal), "", ""}},
        };
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const QVariantMap row = rowOf(search.rows(), it.key());
            // A customer the case filters out has no row to compare. The comparison of names above
            // has already shown that the right customers are present.
            if (row.isEmpty())
                continue;
            QCOMPARE((QStringList{row.value("initial").toString(), row.value("subtitle").toString(),
                                  row.value("creditText").toString(), row.value("debtText").toString()}),
                     it.value());
            QCOMPARE(search.record(int(it.key())).value("id").toLongLong(), it.key());
        }
        // An id that is in no row gives an empty map.
        QVERIFY(search.record(99).isEmpty());
    }

    // The whole list of a shop with 700 customers comes a part at a time: the
    // first screenful at once, all of them in order soon after. Read again after
    // changes, it never drops to a part (the clerk's place in the list stays):
    // a customer renamed to the end, one removed, one added first.
    void wholeListInParts()
    {
        AppFixture f;
        // The numbers in the names are padded to four digits so that text order equals number
        // order; unpadded, 10 would sort before 2. The phones keep the nine-digit form: customer 7
        // gets 500000007.
        f.db().exec(QStringLiteral(
            "with recursive n(k) as (select 1 union all select k + 1 from n where k < 700) "
            "insert into customers (name, phone, whatsapp_opt_in, created_at) "
            "select printf('عميل %04d', k), printf('5%08d', k), 1, 0 from n"));
        QStringList expected;
        for (int k = 1; k <= 700; ++k)
            expected << QStringLiteral("عميل %1").arg(k, 4, 10, QLatin1Char('0'));
        // rows() cannot be called on a const list, hence the cast; the helper only reads.
        const auto names = [](const CustomerList &search) {
            QStringList out;
            for (const RecordListModel::Row &row : const_cast<CustomerList &>(search).rows()->rows())
                out << row.at(1).toString();
            return out;
        };
        CustomerList search;
        search.setState(&f.state);
        // The first 60 rows are there as soon as setState returns. The rest need the event loop,
        // which QTRY_COMPARE keeps running while it waits.
        QCOMPARE(search.rows()->count(), 60);
        QCOMPARE(names(search), expected.mid(0, 60));
        QTRY_COMPARE(search.rows()->count(), 700);
        QCOMPARE(names(search), expected);
        // Customer 700 is far beyond the first part, so lookup by id must also cover the rows that
        // arrived later.
        QVERIFY(!search.record(700).isEmpty());

        // These changes go straight to the database, so the list learns of them only through the
        // notify() below.
        f.db().run(QStringLiteral("update customers set name = 'يوسف' where name = 'عميل 0005'"));
        f.db().run(QStringLiteral("delete from customers where name = 'عميل 0400'"));
        f.db().run(QStringLiteral("insert into customers (name, phone, whatsapp_opt_in, created_at) "
                                  "values ('أمل', '599999999', 1, 0)"));
        // The total stays at 700: one renamed and moved from its place to the end, one removed,
        // one added at the front.
        expected.removeOne(QStringLiteral("عميل 0005"));
        expected.removeOne(QStringLiteral("عميل 0400"));
        expected.prepend(QStringLiteral("أمل"));
        expected.append(QStringLiteral("يوسف"));
        // Records the smallest row count seen during the refresh. The final count alone would not
        // reveal a list that shrank to 60 rows and grew again.
        int fewest = search.rows()->count();
        connect(search.rows(), &RecordListModel::countChanged, this, [&] { fewest = std::min(fewest, search.rows()->count()); });
        f.state.notify();
        QTRY_COMPARE(names(search), expected);
        // 699 and not 700, because the removal may reach the model before the insertion does.
        QVERIFY2(fewest >= 699, qPrintable(QString::number(fewest)));
        QCOMPARE(search.record(int(f.db().scalar(QStringLiteral("select id from customers where name = 'يوسف'")).toLongLong()))
                     .value("name").toString(),
                 QStringLiteral("يوسف"));
    }

    void detailRows()
    {
        const qint64 t = 1765000000000; // 2025-12-06 08:46 in Riyadh
        // The second value is the amount and the third the balance after it, both in hundredths.
        // The two optional values are a note and an order number.
        const QList<LedgerView> ledger{
            {QStringLiteral("purchase"), 12000, 12000, QStringLiteral("باقة 100"), std::nullopt, t},
            {QStringLiteral("deduct"), -800, 11200, QStringLiteral("ignored"), 57, t},
            {QStringLiteral("adjust"), 0, 11200, std::nullopt, std::nullopt, t},
        };
        const QList<RecordListModel::Row> g = ledgerRows(ledger);
        QCOMPARE(g.size(), 3);
        // A purchase puts its note after the label. The adjustment further down has no note, so
        // its title is the label alone.
        QCOMPARE(g.at(0).at(1).toString(), QStringLiteral("شراء باقة - باقة 100"));
        QCOMPARE(g.at(0).at(3).toString(), QStringLiteral("+120 ر.س"));
        QCOMPARE(g.at(0).at(4).toBool(), false);
        // A deduction takes its title from the order number 57, and its own note is not shown.
        QCOMPARE(g.at(1).at(1).toString(), keepWrittenOrder(QStringLiteral("خصم طلب #57")));
        // -800 becomes -8 riyals. The text goes through keepWrittenOrder because a minus sign next
        // to a number can move to the other side in right-to-left text.
        QCOMPARE(g.at(1).at(3).toString(), keepWrittenOrder(QStringLiteral("-8 ر.س")));
        QCOMPARE(g.at(1).at(4).toBool(), true);
        QCOMPARE(g.at(1).at(5).toString(), QStringLiteral("الرصيد 112 ر.س"));
        // Zero carries neither a plus nor a minus, while the purchase above has an explicit plus.
        QCOMPARE(g.at(2).at(3).toString(), QStringLiteral("0 ر.س"));
        QCOMPARE(g.at(2).at(1).toString(), QStringLiteral("تعديل"));

        const QList<OrderRow> orders{
            {1, 12, 5, QStringLiteral("x"), QStringLiteral("delivered"), 1000, 200, 100, 1, t},
            {2, 13, 6, QStringLiteral("y"), QStringLiteral("ready"), 1000, 0, 0, 1, t},  // another customer
            {3, 14, 5, QStringLiteral("x"), QStringLiteral("cancelled"), 900, 0, 0, 1, t},
            {4, 15, 5, QStringLiteral("x"), QStringLiteral("ready"), 900, 900, 0, 1, t},
        };
        // Only orders of customer 5 are kept, in the order given, so the second one drops out and
        // three rows remain.
        const QList<RecordListModel::Row> o = customerOrderRows(orders, 5);
        QCOMPARE(o.size(), 3);
        // Column 0 is the order's id, 1, while the title shows its number, 12. Opening an order
        // needs the first, the clerk reads the second.
        QCOMPARE(o.at(0).at(0).toLongLong(), 1);
        // U+200E keeps the # in front of its number inside the Arabic line, and U+200F returns to
        // right-to-left before the amount.
        QCOMPARE(o.at(0).at(1).toString(), QStringLiteral("طلب \u200E#12  •\u200F  10 ر.س"));
        QCOMPARE(o.at(0).at(2).toString(), QChar(0x200F) + keepWrittenOrder(dateTime(t) + QStringLiteral(" • تم التسليم")));
        // 1000 less 200 and 100 leaves 700, shown as 7 riyals.
        QCOMPARE(o.at(0).at(3).toString(), QStringLiteral("متبقي 7 ر.س"));
        QCOMPARE(o.at(1).at(3).toString(), QString()); // cancelled: nothing owed
        QCOMPARE(o.at(2).at(3).toString(), QString()); // paid

        const QList<LotView> lots{
            {QStringLiteral("باقة 100"), 12000, 5000, t, t + 10, QStringLiteral("active")},
            {QStringLiteral("باقة 100"), 12000, 0, t, t - 1, QStringLiteral("active")},
            {QStringLiteral("باقة 50"), 6000, 0, t, t, QStringLiteral("expired")},
        };
        // The current time is passed in, not read from the clock, so the result is fixed: the
        // first lot ends 10 ms after t, the second 1 ms before it.
        const QList<RecordListModel::Row> l = lotRows(lots, t);
        QCOMPARE(l.at(0).at(1).toString(), QStringLiteral("card_membership"));
        QCOMPARE(l.at(1).at(1).toString(), QStringLiteral("history")); // active, but its time is past
        QCOMPARE(l.at(2).at(2).toBool(), false);
        // What remains comes first, then the full credit: 5000 of 12000 reads 50 / 120.
        QCOMPARE(l.at(0).at(5).toString(), QStringLiteral("50 ر.س / 120 ر.س"));
        // The verb depends on the state: "ended" for an expired lot, "ends" for one still running,
        // as in the next check.
        QCOMPARE(l.at(2).at(4).toString(),
                 keepWrittenOrder(QStringLiteral("اشتُري ") + dateOnly(t) + QStringLiteral(" • انتهى ") + dateOnly(t)));
        QCOMPARE(l.at(0).at(4).toString(),
                 keepWrittenOrder(QStringLiteral("اشتُري ") + dateOnly(t) + QStringLiteral(" • ينتهي ") + dateOnly(t + 10)));
    }

    // The customers table gone: the backends stay, show nothing and log the
    // database's failure; once it is back, so are the rows.
    void damagedDatabaseRead()
    {
        AppFixture f;
        const qint64 sara = f.addCustomer(QStringLiteral("سارة"), QStringLiteral("512345678"));
        CustomerList search;
        search.setState(&f.state);
        CustomerDetailScreen detail;
        detail.setState(&f.state);
        detail.setCustomerId(int(sara));
        // Both backends must hold data first, or finding them empty later would prove nothing.
        QCOMPARE(search.rows()->count(), 1);
        QVERIFY(detail.found());

        // Started before the table is renamed, so the first failing read is already captured.
        LogWatch log;
        // Renaming makes the reads fail but keeps the data, so the same customer can be brought
        // back at the end.
        f.db().exec(QStringLiteral("alter table customers rename to away"));
        f.state.notify();
        // Forces one more read while the table is gone, on top of those caused by the
        // notification.
        search.setQuery(QStringLiteral("سا"));
        const QStringList logged = log.lines();
        QCOMPARE(search.rows()->count(), 0);
        QVERIFY(!detail.found());
        QCOMPARE(detail.lots()->count(), 0);
        QVERIFY(logged.size() >= 3);
        // Not one captured line may come from anything else, such as a warning about a missing
        // value.
        for (const QString &line : std::as_const(logged))
            QVERIFY2(line.startsWith(QStringLiteral("sqlite error: ")), qPrintable(line));

        f.db().exec(QStringLiteral("alter table away rename to customers"));
        f.state.notify();
        // The query typed during the failure is still set. One row comes back because it matches
        // the start of Sara's name.
        QCOMPARE(search.rows()->count(), 1);
        QVERIFY(detail.found());
    }

    // ---------------------------------------------------------------- the window

    void customersPageSearchesAndOpens()
    {
        w.window->resize(1280, 800);
        w.navigation()->setProperty("currentIndex", 3);
        QTRY_VERIFY(customersPage() && customersPage()->isVisible());
        QTRY_COMPARE(WindowFixture::rowNames(customersPage(), QStringLiteral("customerRow")),
                     (QStringList{QStringLiteral("سالم"), QStringLiteral("نورة"), QStringLiteral("هدى")}));
        // Setting the text drives the search as typing would. The list is then polled, since its
        // rows may follow a moment later.
        w.find(QStringLiteral("customersSearch"), customersPage())->setProperty("text", QStringLiteral("هد"));
        QTRY_COMPARE(WindowFixture::rowNames(customersPage(), QStringLiteral("customerRow")), QStringList{QStringLiteral("هدى")});
        w.find(QStringLiteral("customersSearch"), customersPage())->setProperty("text", QStringLiteral("لا أحد"));
        QTRY_COMPARE(WindowFixture::rowNames(customersPage(), QStringLiteral("customerRow")), QStringList{});
        QVERIFY(w.find(QStringLiteral("customersEmpty"), customersPage())->property("visible").toBool());
        QCOMPARE(w.find(QStringLiteral("customersEmpty"), customersPage())->property("text").toString(),
                 QStringLiteral("لا يوجد عملاء مطابقون"));
        w.find(QStringLiteral("customersSearch"), customersPage())->setProperty("text", QStringLiteral("سالم"));
        QTRY_COMPARE(WindowFixture::rowNames(customersPage(), QStringLiteral("customerRow")), QStringList{QStringLiteral("سالم")});
        QQuickItem *row = WindowFixture::rowNamed(customersPage(), QStringLiteral("customerRow"), QStringLiteral("سالم"));
        QCOMPARE(row->property("debtText").toString(), QStringLiteral("دين 8 ر.س"));
        QCOMPARE(row->property("subtitle").toString(), "0501234567  •  #" + QString::number(salem));
        w.click(row);
        QTRY_VERIFY(detailPage());
        QCOMPARE(detailPage()->property("customerId").toLongLong(), salem);
        QTRY_COMPARE(w.find(QStringLiteral("pageTitle"), detailPage())->property("text").toString(), QStringLiteral("سالم"));
        // The owing customer is offered the settlement; the page only asks for it.
        QSignalSpy settle(detailPage(), SIGNAL(settleRequested(int)));
        QVERIFY(w.find(QStringLiteral("settleDebt"), detailPage())->property("visible").toBool());
        w.click(w.find(QStringLiteral("settleDebt"), detailPage()));
        QCOMPARE(settle.count(), 1);
        QCOMPARE(settle.first().first().toLongLong(), salem);
        // Its order in the orders tab, and the tap asks for the order.
        w.find(QStringLiteral("tabOrders"), detailPage())->setProperty("checked", true);
        QTRY_COMPARE(WindowFixture::shownItems(qobject_cast<QQuickItem *>(detailPage()), QStringLiteral("orderRow")).size(), 1);
        QSignalSpy open(detailPage(), SIGNAL(openOrder(int)));
        w.click(WindowFixture::shownItems(qobject_cast<QQuickItem *>(detailPage()), QStringLiteral("orderRow")).first());
        QCOMPARE(open.count(), 1);
        // The order's page opens above the customer's; back returns to the customer.
        QObject *order = nullptr;
        QTRY_VERIFY(order = w.find(QStringLiteral("orderDetail")));
        QTRY_VERIFY(w.find(QStringLiteral("backButton"), order));
        w.click(w.find(QStringLiteral("backButton"), order));
        QTRY_VERIFY(!w.find(QStringLiteral("orderDetail")));
        // The page is left open on purpose: the next two tests begin on it.
        QVERIFY(detailPage());
    }

    void editorShowsTheErrorThenSaves()
    {
        QVERIFY(detailPage());
        w.click(w.find(QStringLiteral("customerEdit"), detailPage()));
        QObject *editor = w.find(QStringLiteral("customerEditor"), detailPage());
        QVERIFY(editor);
        QTRY_VERIFY(editor->property("opened").toBool());
        QCOMPARE(w.find(QStringLiteral("editorName"), editor)->property("text").toString(), QStringLiteral("سالم"));
        QCOMPARE(w.find(QStringLiteral("editorPhone"), editor)->property("text").toString(), QStringLiteral("0501234567"));
        QCOMPARE(editor->property("title").toString(), QStringLiteral("تعديل العميل"));
        // The name has the focus; Tab goes down the form in reading order and Shift+Tab back.
        const auto focused = [&](const QString &name) {
            // A form field hands the focus to an inner `input` item, so that one is asked. The
            // consent control has no such property and is asked directly.
            QQuickItem *field = qobject_cast<QQuickItem *>(w.find(name, editor));
            QQuickItem *input = field ? field->property("input").value<QQuickItem *>() : nullptr;
            return (input ? input : field)->hasActiveFocus();
        };
        QTRY_VERIFY(focused(QStringLiteral("editorName")));
        QTest::keyClick(w.window, Qt::Key_Tab);
        QTRY_VERIFY(focused(QStringLiteral("editorPhone")));
        QTest::keyClick(w.window, Qt::Key_Tab);
        QTRY_VERIFY(focused(QStringLiteral("editorConsent")));
        // Qt reports Shift+Tab as its own key, Key_Backtab, with the Shift modifier still set.
        QTest::keyClick(w.window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(focused(QStringLiteral("editorPhone")));
        w.find(QStringLiteral("editorPhone"), editor)->setProperty("text", QStringLiteral("0502223344")); // هدى's
        w.click(w.find(QStringLiteral("editorSave"), editor));
        QTRY_COMPARE(w.find(QStringLiteral("editorError"), editor)->property("text").toString(),
                     QStringLiteral("رقم الجوال مسجّل لعميل آخر"));
        // A refusal leaves the dialog open with the typed values, and the message stays in it
        // rather than in a snack.
        QVERIFY(editor->property("visible").toBool());
        QVERIFY(!w.feedback.snackShown());
        w.find(QStringLiteral("editorPhone"), editor)->setProperty("text", QStringLiteral("0509990000"));
        w.find(QStringLiteral("editorName"), editor)->setProperty("text", QStringLiteral("سالم الحربي"));
        // From the keyboard: Enter in the name goes to the phone, Enter there saves.
        w.find(QStringLiteral("editorName"), editor)->property("input").value<QQuickItem *>()->forceActiveFocus();
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_VERIFY(w.find(QStringLiteral("editorPhone"), editor)->property("input").value<QQuickItem *>()->hasActiveFocus());
        // The first Enter only moved the focus. Had it saved, the dialog would be closing by now
        // and the second Enter would go elsewhere.
        QVERIFY(editor->property("visible").toBool());
        QTest::keyClick(w.window, Qt::Key_Return);
        QTRY_VERIFY(!editor->property("visible").toBool());
        QTRY_COMPARE(w.find(QStringLiteral("pageTitle"), detailPage())->property("text").toString(),
                     QStringLiteral("سالم الحربي"));
        QCOMPARE(app.state.repo().customer(salem)->phone, QStringLiteral("509990000"));
    }

    void deleteRefusedThenAllowed()
    {
        QVERIFY(detailPage());
        w.click(w.find(QStringLiteral("customerDelete"), detailPage()));
        // Looked up in the whole window, not under the page: there is one confirmation dialog, and
        // the same pointer serves the second deletion below.
        auto *confirm = w.find(QStringLiteral("confirmDialog"));
        QTRY_VERIFY(confirm->property("opened").toBool());
        // The question uses the new name from the previous test, so the page must have read the
        // customer again after the edit.
        QCOMPARE(w.feedback.confirmMessage(), QStringLiteral("حذف العميل سالم الحربي؟"));
        QCOMPARE(w.feedback.confirmLabel(), QStringLiteral("حذف"));
        w.click(w.find(QStringLiteral("confirmYes")));
        QTRY_VERIFY(w.feedback.snackShown());
        QCOMPARE(w.feedback.snackText(), QStringLiteral("لا يمكن حذف عميل لديه طلبات أو حركات"));
        QVERIFY(w.feedback.snackError());
        QVERIFY(detailPage());
        // Hidden by hand so that this refusal's message is not still showing during the steps that
        // follow.
        w.feedback.hideSnack();
        w.click(w.find(QStringLiteral("backButton"), detailPage()));
        QTRY_VERIFY(!detailPage());

        // Noura has nothing: deleting her closes her page.
        w.find(QStringLiteral("customersSearch"), customersPage())->setProperty("text", QStringLiteral("نورة"));
        QTRY_COMPARE(WindowFixture::rowNames(customersPage(), QStringLiteral("customerRow")), QStringList{QStringLiteral("نورة")});
        w.click(WindowFixture::rowNamed(customersPage(), QStringLiteral("customerRow"), QStringLiteral("نورة")));
        QTRY_VERIFY(detailPage());
        w.click(w.find(QStringLiteral("customerDelete"), detailPage()));
        QTRY_VERIFY(confirm->property("opened").toBool());
        w.click(w.find(QStringLiteral("confirmYes")));
        QTRY_VERIFY(!detailPage());
        QVERIFY(!app.state.repo().customer(noura));
        // The search still holds Noura's name, so an empty list means that she is gone. The line
        // below clears the search for the next test, which expects to see everyone.
        QTRY_COMPARE(WindowFixture::rowNames(customersPage(), QStringLiteral("customerRow")), QStringList{});
        w.find(QStringLiteral("customersSearch"), customersPage())->setProperty("text", QString());
    }

    void newCustomerFromThePage()
    {
        w.click(w.find(QStringLiteral("newCustomer"), customersPage()));
        QObject *editor = w.find(QStringLiteral("customerEditor"), customersPage());
        QTRY_VERIFY(editor->property("opened").toBool());
        QCOMPARE(editor->property("title").toString(), QStringLiteral("عميل جديد"));
        QVERIFY(w.find(QStringLiteral("editorConsent"), editor)->property("checked").toBool());
        // Name and phone are both missing, and the name is the one reported. The dialog stays open
        // through both refusals, so the fields can be corrected one after the other.
        w.click(w.find(QStringLiteral("editorSave"), editor));
        QTRY_COMPARE(w.find(QStringLiteral("editorError"), editor)->property("text").toString(),
                     QStringLiteral("الاسم مطلوب"));
        w.find(QStringLiteral("editorName"), editor)->setProperty("text", QStringLiteral("ريم"));
        w.find(QStringLiteral("editorPhone"), editor)->setProperty("text", QStringLiteral("50123456"));
        w.click(w.find(QStringLiteral("editorSave"), editor));
        QTRY_COMPARE(w.find(QStringLiteral("editorError"), editor)->property("text").toString(), kPhoneRule);
        w.find(QStringLiteral("editorPhone"), editor)->setProperty("text", QStringLiteral("0551112222"));
        w.click(w.find(QStringLiteral("editorSave"), editor));
        QTRY_VERIFY(!editor->property("visible").toBool());
        // The state left by the earlier tests: Reem is new, Salem is renamed and Noura is deleted.
        QTRY_COMPARE(WindowFixture::rowNames(customersPage(), QStringLiteral("customerRow")),
                     (QStringList{QStringLiteral("ريم"), QStringLiteral("سالم الحربي"), QStringLiteral("هدى")}));
    }

    void pickerGivesWalkIn()
    {
        // The picker is a popup, not an item, so it is wrapped in an Item that `make` can place in
        // the window.
        QObject *holder = make("Item { CustomerPicker { objectName: \"picker\" } }");
        QVERIFY(holder);
        QObject *picker = holder->findChild<QObject *>(QStringLiteral("picker"));
        QVERIFY(picker);
        QSignalSpy chosen(picker, SIGNAL(chosen(QVariant)));
        QVERIFY(QMetaObject::invokeMethod(picker, "open"));
        QTRY_VERIFY(picker->property("opened").toBool());
        // An open popup shows its content in the window's overlay and not under the holder, so the
        // rows are searched for from its contentItem.
        auto *pickerContent = picker->property("contentItem").value<QQuickItem *>();
        QTRY_COMPARE(WindowFixture::rowNames(pickerContent, QStringLiteral("pickerRow")),
                     (QStringList{QStringLiteral("ريم"), QStringLiteral("سالم الحربي"), QStringLiteral("هدى")}));
        w.click(w.find(QStringLiteral("pickerWalkIn"), picker));
        QCOMPARE(chosen.count(), 1);
        const QVariantMap walkIn = chosen.first().first().toMap();
        QCOMPARE(walkIn.value("id").toLongLong(), 0);
        QCOMPARE(walkIn.value("name").toString(), QString());
        QTRY_VERIFY(!picker->property("visible").toBool());

        // A tapped customer comes back as the record.
        QVERIFY(QMetaObject::invokeMethod(picker, "open"));
        QTRY_VERIFY(picker->property("opened").toBool());
        w.find(QStringLiteral("pickerSearch"), picker)->setProperty("text", QStringLiteral("هدى"));
        QTRY_COMPARE(WindowFixture::rowNames(pickerContent, QStringLiteral("pickerRow")), QStringList{QStringLiteral("هدى")});
        w.click(WindowFixture::rowNamed(pickerContent, QStringLiteral("pickerRow"), QStringLiteral("هدى")));
        QCOMPARE(chosen.count(), 2);
        // The spy keeps both choices, so index 1 is the second one, made after the picker was
        // opened again.
        QCOMPARE(chosen.at(1).first().toMap().value("id").toLongLong(), huda);
        QCOMPARE(chosen.at(1).first().toMap().value("phone").toString(), QStringLiteral("502223344"));
        // Takes the picker with it, so no popup is left in the window for the next test.
        delete holder;
    }

    void selectorPicksAndAddsWithArabicDigits()
    {
        // Nothing lays this item out, so it needs a width of its own; without one its rows could
        // not be clicked.
        auto *selector = qobject_cast<QQuickItem *>(make("CustomerSelector { width: 400 }"));
        QVERIFY(selector);
        QSignalSpy picked(selector, SIGNAL(picked(QVariant)));
        QSignalSpy walkIn(selector, SIGNAL(walkInChosen()));
        QObject *search = w.find(QStringLiteral("selectorSearch"), selector);
        search->setProperty("text", QStringLiteral("هد"));
        QTRY_COMPARE(WindowFixture::rowNames(selector, QStringLiteral("selectorRow")), QStringList{QStringLiteral("هدى")});
        w.click(WindowFixture::rowNamed(selector, QStringLiteral("selectorRow"), QStringLiteral("هدى")));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toMap().value("id").toLongLong(), huda);
        // Picking a customer empties the search field, so the next search starts from nothing.
        QCOMPARE(search->property("text").toString(), QString());

        // Chosen: the card with the customer, and the clear button hands back.
        selector->setProperty("customer", picked.first().first());
        // The selector only announces a pick. The card appears once its owner, here the test,
        // hands the record back through `customer`.
        QTRY_VERIFY(w.find(QStringLiteral("selectorChosen"), selector)->property("visible").toBool());
        QCOMPARE(w.find(QStringLiteral("selectorTitle"), selector)->property("text").toString(), QStringLiteral("هدى"));
        QCOMPARE(w.find(QStringLiteral("selectorSubtitle"), selector)->property("text").toString(),
                 "0502223344  •  #" + QString::number(huda));
        QSignalSpy cleared(selector, SIGNAL(cleared()));
        w.click(w.find(QStringLiteral("selectorClear"), selector));
        QCOMPARE(cleared.count(), 1);
        // The clear button only sends a signal, so the owner resets the customer. A null pointer
        // reaches QML as null, whereas an empty QVariant would arrive as undefined.
        selector->setProperty("customer", QVariant::fromValue(nullptr));

        // A number nobody has, in Arabic-Indic digits, goes to the editor as typed.
        search->setProperty("text", QStringLiteral("٠٥٠٧٧٧٦٦٥٥"));
        QTRY_VERIFY(w.find(QStringLiteral("selectorSearch"), selector));
        QTRY_COMPARE(WindowFixture::rowNames(selector, QStringLiteral("selectorRow")), QStringList{});
        QVERIFY(findItem(selector, QStringLiteral("selectorNoMatch"))->isVisible());
        w.click(w.find(QStringLiteral("selectorNew"), selector));
        QObject *editor = w.find(QStringLiteral("customerEditor"), selector);
        QTRY_VERIFY(editor->property("opened").toBool());
        // The digits are passed on unchanged and reduced only on saving, which is why the record
        // below has 507776655.
        QCOMPARE(w.find(QStringLiteral("editorPhone"), editor)->property("text").toString(), QStringLiteral("٠٥٠٧٧٧٦٦٥٥"));
        w.find(QStringLiteral("editorName"), editor)->setProperty("text", QStringLiteral("لمى"));
        w.click(w.find(QStringLiteral("editorSave"), editor));
        // The saved customer is picked at once, with no second search or tap.
        QTRY_COMPARE(picked.count(), 2);
        QCOMPARE(picked.at(1).first().toMap().value("phone").toString(), QStringLiteral("507776655"));
        QCOMPARE(picked.at(1).first().toMap().value("name").toString(), QStringLiteral("لمى"));
        QCOMPARE(search->property("text").toString(), QString());

        w.click(w.find(QStringLiteral("selectorWalkIn"), selector));
        // The walk-in has a signal of its own without a record, unlike the picker, which sends a
        // record with id 0.
        QCOMPARE(walkIn.count(), 1);
        delete selector;
    }

    void cleanupTestCase()
    {
        // The state is disposed while the QML objects still exist. Resetting the engine then
        // destroys them before the fixtures themselves go away.
        app.state.dispose();
        w.qml.reset();
    }
};

// The Q_OBJECT class is defined in this source file and not in a header, so the moc output has to
// be included after it.
QTEST_MAIN(TestCustomerScreens)
#include "test_customer_screens.moc"
