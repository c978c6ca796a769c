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
#include "support/quick_items.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

QStringList logged;
QtMessageHandler previousHandler = nullptr;

void watch(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        logged << text;
}

const QString kPhoneRule = QStringLiteral("رقم الجوال يجب أن يكون 9 أرقام ويبدأ بـ 5");

// A delivered, unpaid order of `qty` thobes (4 riyals each): a debt of the customer.
void oweThobes(AppFixture &app, qint64 customer, qint64 qty)
{
    const qint64 order = app.thobeOrder(customer, qty);
    app.engine().scanOrder(app.scanToken(order));
    app.engine().confirmDelivery(order, {});
}

// The row of `customerId` in a list model, as role name -> value.
QVariantMap rowOf(RecordListModel *model, qint64 customerId)
{
    // Through data(), as a delegate reads it: the texts are made on reading.
    const QHash<int, QByteArray> roles = model->roleNames();
    for (int i = 0; i < model->count(); ++i)
        if (model->rows().at(i).value(0).toLongLong() == customerId) {
            QVariantMap out;
            for (auto role = roles.cbegin(); role != roles.cend(); ++role)
                out.insert(QString::fromLatin1(role.value()), model->data(model->index(i), role.key()));
            return out;
        }
    return {};
}

} // namespace

class TestCustomerScreens : public QObject {
    Q_OBJECT

    // ---------------------------------------------------------------- the window
    AppFixture app;
    Feedback feedback;
    StartupController startup;
    std::unique_ptr<QQmlApplicationEngine> qml;
    QQuickWindow *window = nullptr;

    template <typename T = QObject>
    T *find(const QString &name)
    {
        return findNamed<T>(window, name);
    }
    // Inside one page or dialog: its QObject children, then its items.
    static QObject *within(QObject *root, const QString &name) { return findNamed(root, name); }
    // The shown ones: a list's removed delegates linger a while, hidden.
    static QList<QQuickItem *> all(QQuickItem *root, const QString &name)
    {
        QList<QQuickItem *> out;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name && child->isVisible())
                out << child;
            out << all(child, name);
        }
        return out;
    }
    // The names on the shown rows, in order down the list.
    static QStringList names(QQuickItem *root, const QString &rowName)
    {
        QList<QQuickItem *> rows = all(root, rowName);
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        QStringList out;
        for (QQuickItem *row : rows)
            out << row->property("name").toString();
        return out;
    }
    static QQuickItem *rowNamed(QQuickItem *root, const QString &rowName, const QString &name)
    {
        for (QQuickItem *row : all(root, rowName))
            if (row->property("name").toString() == name)
                return row;
        return nullptr;
    }
    QObject *nav() { return find(QStringLiteral("navigation")); }
    static void click(QObject *button)
    {
        QVERIFY(button);
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    }
    // A component of the module made in the window, under the home page.
    // Made under the home page, which is shown; placed before its bindings run,
    // so a dialog finds the window's overlay.
    QObject *make(const QByteArray &source)
    {
        nav()->setProperty("currentIndex", 0);
        QQmlComponent component(qml.get());
        component.setData("import QtQuick\nimport Lumara\n" + source, QUrl());
        auto *home = find<QQuickItem>(QStringLiteral("page_0"));
        QObject *made = component.beginCreate(qmlContext(home));
        if (!made) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        made->setParent(home);
        if (auto *item = qobject_cast<QQuickItem *>(made))
            item->setParentItem(home);
        component.completeCreate();
        return made;
    }
    QQuickItem *customersPage() { return find<QQuickItem>(QStringLiteral("page_3")); }
    QObject *detailPage() { return find(QStringLiteral("customerPage")); }

    qint64 salem = 0, huda = 0, noura = 0;

private Q_SLOTS:
    void initTestCase()
    {
        configureApplication();
        app.markSetUp();
        salem = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        huda = app.addCustomer(QStringLiteral("هدى"), QStringLiteral("502223344"));
        noura = app.addCustomer(QStringLiteral("نورة"), QStringLiteral("503334455"));
        oweThobes(app, salem, 2);
        qml = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(loadMainWindow(*qml, startup));
        publishAppState(app.state);
        publishFeedback(feedback);
        startup.setReady();
        window = qobject_cast<QQuickWindow *>(qml->rootObjects().constFirst());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(find(QStringLiteral("shell")));
    }

    // ---------------------------------------------------------------- rules without a window

    void editorSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty name") << "  " << "0501234567" << QStringLiteral("الاسم مطلوب") << "";
        QTest::newRow("eight digits") << QStringLiteral("سارة") << "50123456" << kPhoneRule << "";
        QTest::newRow("starts with 4") << QStringLiteral("سارة") << "401234567" << kPhoneRule << "";
        QTest::newRow("taken") << QStringLiteral("سارة") << "0598765432" << QStringLiteral("رقم الجوال مسجّل لعميل آخر") << "";
        QTest::newRow("trunk 0") << QStringLiteral(" سارة ") << "0501234567" << "" << "501234567";
        QTest::newRow("country code") << QStringLiteral("سارة") << "+966 50 123 4567" << "" << "501234567";
        QTest::newRow("arabic-indic") << QStringLiteral("سارة") << QStringLiteral("٠٥٠١٢٣٤٥٦٧") << "" << "501234567";
    }
    void editorSave()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        AppFixture f;
        f.addCustomer(QStringLiteral("نورة"), QStringLiteral("598765432"));
        CustomerEditorForm form;
        form.setState(&f.state);
        form.begin(QVariant(), QStringLiteral("05"));
        QCOMPARE(form.property("title").toString(), QStringLiteral("عميل جديد"));
        QCOMPARE(form.property("phone").toString(), QStringLiteral("05"));
        QCOMPARE(form.property("whatsappOptIn").toBool(), true);
        form.setProperty("name", name);
        form.setProperty("phone", phone);
        form.setProperty("whatsappOptIn", false);
        QSignalSpy saved(&form, &CustomerEditorForm::saved);
        QSignalSpy failed(&form, &ScreenBackend::failed);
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
            form.save();
            QVERIFY(!form.errorText().isEmpty());
            form.setProperty("name", QStringLiteral("سارة"));
            form.setProperty("phone", QStringLiteral("0501234567"));
            QVERIFY(!form.save().isEmpty());
            QCOMPARE(form.errorText(), QString());
            return;
        }
        QCOMPARE(saved.count(), 1);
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
        QCOMPARE(form.property("phone").toString(), QStringLiteral("0") + stored);
        QCOMPARE(form.property("whatsappOptIn").toBool(), false);
        form.setProperty("name", QStringLiteral("سارة علي"));
        QCOMPARE(form.save().value("id"), record.value("id"));
        QCOMPARE(f.count(QStringLiteral("customers")), 2);
    }

    void deleteOnlyWithoutHistory()
    {
        AppFixture f;
        const qint64 withOrder = f.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        f.thobeOrder(withOrder, 1);
        const qint64 without = f.addCustomer(QStringLiteral("هدى"), QStringLiteral("502223344"));
        CustomerDetailScreen detail;
        detail.setState(&f.state);
        QSignalSpy failed(&detail, &ScreenBackend::failed);

        detail.setCustomerId(int(withOrder));
        QVERIFY(detail.found());
        QVERIFY(!detail.remove());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("لا يمكن حذف عميل لديه طلبات أو حركات"));
        QVERIFY(f.state.repo().customer(withOrder));

        detail.setCustomerId(int(without));
        QVERIFY(detail.remove());
        QCOMPARE(failed.count(), 1);
        QVERIFY(!f.state.repo().customer(without));
        QVERIFY(!detail.found()); // read again after the notification
    }

    void records()
    {
        const QVariantMap walkIn = walkInRecord();
        QCOMPARE(walkIn.value("id").toLongLong(), 0);
        QCOMPARE(walkIn.value("name").toString(), QString());
        QCOMPARE(walkIn.value("phone").toString(), QString());
        QCOMPARE(walkIn.value("whatsappOptIn").toBool(), false);
        QCOMPARE(walkIn.value("credit").toLongLong(), 0);
        QCOMPARE(walkIn.value("debt").toLongLong(), 0);
        QVERIFY(walkIn.value("nextExpiry").isNull());
        QCOMPARE(walkIn.keys(), (QStringList{"credit", "debt", "id", "name", "nextExpiry", "phone", "whatsappOptIn"}));

        const QVariantMap c = customerRecord({7, QStringLiteral("سارة"), "512345678", true, 2500, 800, 1765000000000});
        QCOMPARE(c.value("id").toLongLong(), 7);
        QCOMPARE(c.value("credit").toLongLong(), 2500);
        QCOMPARE(c.value("debt").toLongLong(), 800);
        QCOMPARE(c.value("nextExpiry").toLongLong(), 1765000000000);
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
        QTest::newRow("everyone, by name") << "" << 0 << false << QStringList{"أمل", "زيد", "سارة"};
        QTest::newRow("name part") << QStringLiteral("سا") << 0 << false << QStringList{"سارة"};
        QTest::newRow("phone digits") << "2223" << 0 << false << QStringList{"زيد"};
        QTest::newRow("limited") << "" << 2 << false << QStringList{"أمل", "زيد"};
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
        f.db().run(QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, remaining, "
                                  "purchased_at, expires_at) values (?, 'p', 2500, 2550, 2550, ?, ?)"),
                   {sara, f.now, f.now + AppFixture::kDay});
        oweThobes(f, sara, 2);
        oweThobes(f, zaid, 1);
        CustomerList search;
        search.setLimit(limit);
        search.setNeedsQuery(needsQuery);
        search.setQuery(query);
        search.setState(&f.state);
        QStringList shown;
        for (const RecordListModel::Row &row : search.rows()->rows())
            shown << row.at(1).toString();
        QCOMPARE(shown, names);

        const QMap<qint64, QStringList> texts{
            {sara, {QStringLiteral("س"), "0512345678  •  #" + QString::number(sara), QStringLiteral("رصيد 25.50 ر.س"),
                    QStringLiteral("دين 8 ر.س")}},
            {zaid, {QStringLiteral("ز"), "0502223344  •  #" + QString::number(zaid), "", QStringLiteral("دين 4 ر.س")}},
            {amal, {QStringLiteral("أ"), "0503334455  •  #" + QString::number(amal), "", ""}},
        };
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const QVariantMap row = rowOf(search.rows(), it.key());
            if (row.isEmpty())
                continue;
            QCOMPARE((QStringList{row.value("initial").toString(), row.value("subtitle").toString(),
                                  row.value("creditText").toString(), row.value("debtText").toString()}),
                     it.value());
            QCOMPARE(search.record(int(it.key())).value("id").toLongLong(), it.key());
        }
        QVERIFY(search.record(99).isEmpty());
    }

    // The whole list of a shop with 700 customers comes a part at a time: the
    // first screenful at once, all of them in order soon after. Read again after
    // changes, it never drops to a part (the clerk's place in the list stays):
    // a customer renamed to the end, one removed, one added first.
    void wholeListInParts()
    {
        AppFixture f;
        f.db().exec(QStringLiteral(
            "with recursive n(k) as (select 1 union all select k + 1 from n where k < 700) "
            "insert into customers (name, phone, whatsapp_opt_in, created_at) "
            "select printf('عميل %04d', k), printf('5%08d', k), 1, 0 from n"));
        QStringList expected;
        for (int k = 1; k <= 700; ++k)
            expected << QStringLiteral("عميل %1").arg(k, 4, 10, QLatin1Char('0'));
        const auto names = [](const CustomerList &search) {
            QStringList out;
            for (const RecordListModel::Row &row : const_cast<CustomerList &>(search).rows()->rows())
                out << row.at(1).toString();
            return out;
        };
        CustomerList search;
        search.setState(&f.state);
        QCOMPARE(search.rows()->count(), 60);
        QCOMPARE(names(search), expected.mid(0, 60));
        QTRY_COMPARE(search.rows()->count(), 700);
        QCOMPARE(names(search), expected);
        QVERIFY(!search.record(700).isEmpty());

        f.db().run(QStringLiteral("update customers set name = 'يوسف' where name = 'عميل 0005'"));
        f.db().run(QStringLiteral("delete from customers where name = 'عميل 0400'"));
        f.db().run(QStringLiteral("insert into customers (name, phone, whatsapp_opt_in, created_at) "
                                  "values ('أمل', '599999999', 1, 0)"));
        expected.removeOne(QStringLiteral("عميل 0005"));
        expected.removeOne(QStringLiteral("عميل 0400"));
        expected.prepend(QStringLiteral("أمل"));
        expected.append(QStringLiteral("يوسف"));
        int fewest = search.rows()->count();
        connect(search.rows(), &RecordListModel::countChanged, this, [&] { fewest = std::min(fewest, search.rows()->count()); });
        f.state.notify();
        QTRY_COMPARE(names(search), expected);
        QVERIFY2(fewest >= 699, qPrintable(QString::number(fewest)));
        QCOMPARE(search.record(int(f.db().scalar(QStringLiteral("select id from customers where name = 'يوسف'")).toLongLong()))
                     .value("name").toString(),
                 QStringLiteral("يوسف"));
    }

    void detailRows()
    {
        const qint64 t = 1765000000000; // 2025-12-06 08:46 in Riyadh
        const QList<LedgerView> ledger{
            {QStringLiteral("purchase"), 12000, 12000, QStringLiteral("باقة 100"), std::nullopt, t},
            {QStringLiteral("deduct"), -800, 11200, QStringLiteral("ignored"), 57, t},
            {QStringLiteral("adjust"), 0, 11200, std::nullopt, std::nullopt, t},
        };
        const QList<RecordListModel::Row> g = ledgerRows(ledger);
        QCOMPARE(g.size(), 3);
        QCOMPARE(g.at(0).at(1).toString(), QStringLiteral("شراء باقة - باقة 100"));
        QCOMPARE(g.at(0).at(3).toString(), QStringLiteral("+120 ر.س"));
        QCOMPARE(g.at(0).at(4).toBool(), false);
        QCOMPARE(g.at(1).at(1).toString(), keepWrittenOrder(QStringLiteral("خصم طلب #57")));
        QCOMPARE(g.at(1).at(3).toString(), keepWrittenOrder(QStringLiteral("-8 ر.س")));
        QCOMPARE(g.at(1).at(4).toBool(), true);
        QCOMPARE(g.at(1).at(5).toString(), QStringLiteral("الرصيد 112 ر.س"));
        QCOMPARE(g.at(2).at(3).toString(), QStringLiteral("0 ر.س"));
        QCOMPARE(g.at(2).at(1).toString(), QStringLiteral("تعديل"));

        const QList<OrderRow> orders{
            {1, 12, 5, QStringLiteral("x"), QStringLiteral("delivered"), 1000, 200, 100, 1, t},
            {2, 13, 6, QStringLiteral("y"), QStringLiteral("ready"), 1000, 0, 0, 1, t},  // another customer
            {3, 14, 5, QStringLiteral("x"), QStringLiteral("cancelled"), 900, 0, 0, 1, t},
            {4, 15, 5, QStringLiteral("x"), QStringLiteral("ready"), 900, 900, 0, 1, t},
        };
        const QList<RecordListModel::Row> o = customerOrderRows(orders, 5);
        QCOMPARE(o.size(), 3);
        QCOMPARE(o.at(0).at(0).toLongLong(), 1);
        QCOMPARE(o.at(0).at(1).toString(), QStringLiteral("طلب \u200E#12  •\u200F  10 ر.س"));
        QCOMPARE(o.at(0).at(2).toString(), QChar(0x200F) + keepWrittenOrder(dateTime(t) + QStringLiteral(" • تم التسليم")));
        QCOMPARE(o.at(0).at(3).toString(), QStringLiteral("متبقي 7 ر.س"));
        QCOMPARE(o.at(1).at(3).toString(), QString()); // cancelled: nothing owed
        QCOMPARE(o.at(2).at(3).toString(), QString()); // paid

        const QList<LotView> lots{
            {QStringLiteral("باقة 100"), 12000, 5000, t, t + 10, QStringLiteral("active")},
            {QStringLiteral("باقة 100"), 12000, 0, t, t - 1, QStringLiteral("active")},
            {QStringLiteral("باقة 50"), 6000, 0, t, t, QStringLiteral("expired")},
        };
        const QList<RecordListModel::Row> l = lotRows(lots, t);
        QCOMPARE(l.at(0).at(1).toString(), QStringLiteral("card_membership"));
        QCOMPARE(l.at(1).at(1).toString(), QStringLiteral("history")); // active, but its time is past
        QCOMPARE(l.at(2).at(2).toBool(), false);
        QCOMPARE(l.at(0).at(5).toString(), QStringLiteral("50 ر.س / 120 ر.س"));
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
        QCOMPARE(search.rows()->count(), 1);
        QVERIFY(detail.found());

        logged.clear();
        previousHandler = qInstallMessageHandler(watch);
        f.db().exec(QStringLiteral("alter table customers rename to away"));
        f.state.notify();
        search.setQuery(QStringLiteral("سا"));
        qInstallMessageHandler(previousHandler);
        QCOMPARE(search.rows()->count(), 0);
        QVERIFY(!detail.found());
        QCOMPARE(detail.lots()->count(), 0);
        QVERIFY(logged.size() >= 3);
        for (const QString &line : std::as_const(logged))
            QVERIFY2(line.startsWith(QStringLiteral("sqlite error: ")), qPrintable(line));

        f.db().exec(QStringLiteral("alter table away rename to customers"));
        f.state.notify();
        QCOMPARE(search.rows()->count(), 1);
        QVERIFY(detail.found());
    }

    // ---------------------------------------------------------------- the window

    void customersPageSearchesAndOpens()
    {
        window->resize(1280, 800);
        nav()->setProperty("currentIndex", 3);
        QTRY_VERIFY(customersPage() && customersPage()->isVisible());
        QTRY_COMPARE(names(customersPage(), QStringLiteral("customerRow")),
                     (QStringList{QStringLiteral("سالم"), QStringLiteral("نورة"), QStringLiteral("هدى")}));
        within(customersPage(), QStringLiteral("customersSearch"))->setProperty("text", QStringLiteral("هد"));
        QTRY_COMPARE(names(customersPage(), QStringLiteral("customerRow")), QStringList{QStringLiteral("هدى")});
        within(customersPage(), QStringLiteral("customersSearch"))->setProperty("text", QStringLiteral("لا أحد"));
        QTRY_COMPARE(names(customersPage(), QStringLiteral("customerRow")), QStringList{});
        QVERIFY(within(customersPage(), QStringLiteral("customersEmpty"))->property("visible").toBool());
        QCOMPARE(within(customersPage(), QStringLiteral("customersEmpty"))->property("text").toString(),
                 QStringLiteral("لا يوجد عملاء مطابقون"));
        within(customersPage(), QStringLiteral("customersSearch"))->setProperty("text", QStringLiteral("سالم"));
        QTRY_COMPARE(names(customersPage(), QStringLiteral("customerRow")), QStringList{QStringLiteral("سالم")});
        QQuickItem *row = rowNamed(customersPage(), QStringLiteral("customerRow"), QStringLiteral("سالم"));
        QCOMPARE(row->property("debtText").toString(), QStringLiteral("دين 8 ر.س"));
        QCOMPARE(row->property("subtitle").toString(), "0501234567  •  #" + QString::number(salem));
        click(row);
        QTRY_VERIFY(detailPage());
        QCOMPARE(detailPage()->property("customerId").toLongLong(), salem);
        QTRY_COMPARE(within(detailPage(), QStringLiteral("pageTitle"))->property("text").toString(), QStringLiteral("سالم"));
        // The owing customer is offered the settlement; the page only asks for it.
        QSignalSpy settle(detailPage(), SIGNAL(settleRequested(int)));
        QVERIFY(within(detailPage(), QStringLiteral("settleDebt"))->property("visible").toBool());
        click(within(detailPage(), QStringLiteral("settleDebt")));
        QCOMPARE(settle.count(), 1);
        QCOMPARE(settle.first().first().toLongLong(), salem);
        // Its order in the orders tab, and the tap asks for the order.
        within(detailPage(), QStringLiteral("tabOrders"))->setProperty("checked", true);
        QTRY_COMPARE(all(qobject_cast<QQuickItem *>(detailPage()), QStringLiteral("orderRow")).size(), 1);
        QSignalSpy open(detailPage(), SIGNAL(openOrder(int)));
        click(all(qobject_cast<QQuickItem *>(detailPage()), QStringLiteral("orderRow")).first());
        QCOMPARE(open.count(), 1);
        // The order's page opens above the customer's; back returns to the customer.
        QObject *order = nullptr;
        QTRY_VERIFY(order = find(QStringLiteral("orderDetail")));
        QTRY_VERIFY(within(order, QStringLiteral("backButton")));
        click(within(order, QStringLiteral("backButton")));
        QTRY_VERIFY(!find(QStringLiteral("orderDetail")));
        QVERIFY(detailPage());
    }

    void editorShowsTheErrorThenSaves()
    {
        QVERIFY(detailPage());
        click(within(detailPage(), QStringLiteral("customerEdit")));
        QObject *editor = within(detailPage(), QStringLiteral("customerEditor"));
        QVERIFY(editor);
        QTRY_VERIFY(editor->property("opened").toBool());
        QCOMPARE(within(editor, QStringLiteral("editorName"))->property("text").toString(), QStringLiteral("سالم"));
        QCOMPARE(within(editor, QStringLiteral("editorPhone"))->property("text").toString(), QStringLiteral("0501234567"));
        QCOMPARE(editor->property("title").toString(), QStringLiteral("تعديل العميل"));
        // The name has the focus; Tab goes down the form in reading order and Shift+Tab back.
        const auto focused = [&](const QString &name) {
            QQuickItem *field = qobject_cast<QQuickItem *>(within(editor, name));
            QQuickItem *input = field ? field->property("input").value<QQuickItem *>() : nullptr;
            return (input ? input : field)->hasActiveFocus();
        };
        QTRY_VERIFY(focused(QStringLiteral("editorName")));
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(focused(QStringLiteral("editorPhone")));
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(focused(QStringLiteral("editorConsent")));
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(focused(QStringLiteral("editorPhone")));
        within(editor, QStringLiteral("editorPhone"))->setProperty("text", QStringLiteral("0502223344")); // هدى's
        click(within(editor, QStringLiteral("editorSave")));
        QTRY_COMPARE(within(editor, QStringLiteral("editorError"))->property("text").toString(),
                     QStringLiteral("رقم الجوال مسجّل لعميل آخر"));
        QVERIFY(editor->property("visible").toBool());
        QVERIFY(!feedback.snackShown());
        within(editor, QStringLiteral("editorPhone"))->setProperty("text", QStringLiteral("0509990000"));
        within(editor, QStringLiteral("editorName"))->setProperty("text", QStringLiteral("سالم الحربي"));
        // From the keyboard: Enter in the name goes to the phone, Enter there saves.
        within(editor, QStringLiteral("editorName"))->property("input").value<QQuickItem *>()->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(within(editor, QStringLiteral("editorPhone"))->property("input").value<QQuickItem *>()->hasActiveFocus());
        QVERIFY(editor->property("visible").toBool());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!editor->property("visible").toBool());
        QTRY_COMPARE(within(detailPage(), QStringLiteral("pageTitle"))->property("text").toString(),
                     QStringLiteral("سالم الحربي"));
        QCOMPARE(app.state.repo().customer(salem)->phone, QStringLiteral("509990000"));
    }

    void deleteRefusedThenAllowed()
    {
        QVERIFY(detailPage());
        click(within(detailPage(), QStringLiteral("customerDelete")));
        auto *confirm = find(QStringLiteral("confirmDialog"));
        QTRY_VERIFY(confirm->property("opened").toBool());
        QCOMPARE(feedback.confirmMessage(), QStringLiteral("حذف العميل سالم الحربي؟"));
        QCOMPARE(feedback.confirmLabel(), QStringLiteral("حذف"));
        click(find(QStringLiteral("confirmYes")));
        QTRY_VERIFY(feedback.snackShown());
        QCOMPARE(feedback.snackText(), QStringLiteral("لا يمكن حذف عميل لديه طلبات أو حركات"));
        QVERIFY(feedback.snackError());
        QVERIFY(detailPage());
        feedback.hideSnack();
        click(within(detailPage(), QStringLiteral("backButton")));
        QTRY_VERIFY(!detailPage());

        // Noura has nothing: deleting her closes her page.
        within(customersPage(), QStringLiteral("customersSearch"))->setProperty("text", QStringLiteral("نورة"));
        QTRY_COMPARE(names(customersPage(), QStringLiteral("customerRow")), QStringList{QStringLiteral("نورة")});
        click(rowNamed(customersPage(), QStringLiteral("customerRow"), QStringLiteral("نورة")));
        QTRY_VERIFY(detailPage());
        click(within(detailPage(), QStringLiteral("customerDelete")));
        QTRY_VERIFY(confirm->property("opened").toBool());
        click(find(QStringLiteral("confirmYes")));
        QTRY_VERIFY(!detailPage());
        QVERIFY(!app.state.repo().customer(noura));
        QTRY_COMPARE(names(customersPage(), QStringLiteral("customerRow")), QStringList{});
        within(customersPage(), QStringLiteral("customersSearch"))->setProperty("text", QString());
    }

    void newCustomerFromThePage()
    {
        click(within(customersPage(), QStringLiteral("newCustomer")));
        QObject *editor = within(customersPage(), QStringLiteral("customerEditor"));
        QTRY_VERIFY(editor->property("opened").toBool());
        QCOMPARE(editor->property("title").toString(), QStringLiteral("عميل جديد"));
        QVERIFY(within(editor, QStringLiteral("editorConsent"))->property("checked").toBool());
        click(within(editor, QStringLiteral("editorSave")));
        QTRY_COMPARE(within(editor, QStringLiteral("editorError"))->property("text").toString(),
                     QStringLiteral("الاسم مطلوب"));
        within(editor, QStringLiteral("editorName"))->setProperty("text", QStringLiteral("ريم"));
        within(editor, QStringLiteral("editorPhone"))->setProperty("text", QStringLiteral("50123456"));
        click(within(editor, QStringLiteral("editorSave")));
        QTRY_COMPARE(within(editor, QStringLiteral("editorError"))->property("text").toString(), kPhoneRule);
        within(editor, QStringLiteral("editorPhone"))->setProperty("text", QStringLiteral("0551112222"));
        click(within(editor, QStringLiteral("editorSave")));
        QTRY_VERIFY(!editor->property("visible").toBool());
        QTRY_COMPARE(names(customersPage(), QStringLiteral("customerRow")),
                     (QStringList{QStringLiteral("ريم"), QStringLiteral("سالم الحربي"), QStringLiteral("هدى")}));
    }

    void pickerGivesWalkIn()
    {
        QObject *holder = make("Item { CustomerPicker { objectName: \"picker\" } }");
        QVERIFY(holder);
        QObject *picker = holder->findChild<QObject *>(QStringLiteral("picker"));
        QVERIFY(picker);
        QSignalSpy chosen(picker, SIGNAL(chosen(QVariant)));
        QVERIFY(QMetaObject::invokeMethod(picker, "open"));
        QTRY_VERIFY(picker->property("opened").toBool());
        auto *pickerContent = picker->property("contentItem").value<QQuickItem *>();
        QTRY_COMPARE(names(pickerContent, QStringLiteral("pickerRow")),
                     (QStringList{QStringLiteral("ريم"), QStringLiteral("سالم الحربي"), QStringLiteral("هدى")}));
        click(within(picker, QStringLiteral("pickerWalkIn")));
        QCOMPARE(chosen.count(), 1);
        const QVariantMap walkIn = chosen.first().first().toMap();
        QCOMPARE(walkIn.value("id").toLongLong(), 0);
        QCOMPARE(walkIn.value("name").toString(), QString());
        QTRY_VERIFY(!picker->property("visible").toBool());

        // A tapped customer comes back as the record.
        QVERIFY(QMetaObject::invokeMethod(picker, "open"));
        QTRY_VERIFY(picker->property("opened").toBool());
        within(picker, QStringLiteral("pickerSearch"))->setProperty("text", QStringLiteral("هدى"));
        QTRY_COMPARE(names(pickerContent, QStringLiteral("pickerRow")), QStringList{QStringLiteral("هدى")});
        click(rowNamed(pickerContent, QStringLiteral("pickerRow"), QStringLiteral("هدى")));
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(1).first().toMap().value("id").toLongLong(), huda);
        QCOMPARE(chosen.at(1).first().toMap().value("phone").toString(), QStringLiteral("502223344"));
        delete holder;
    }

    void selectorPicksAndAddsWithArabicDigits()
    {
        auto *selector = qobject_cast<QQuickItem *>(make("CustomerSelector { width: 400 }"));
        QVERIFY(selector);
        QSignalSpy picked(selector, SIGNAL(picked(QVariant)));
        QSignalSpy walkIn(selector, SIGNAL(walkInChosen()));
        QObject *search = within(selector, QStringLiteral("selectorSearch"));
        search->setProperty("text", QStringLiteral("هد"));
        QTRY_COMPARE(names(selector, QStringLiteral("selectorRow")), QStringList{QStringLiteral("هدى")});
        click(rowNamed(selector, QStringLiteral("selectorRow"), QStringLiteral("هدى")));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().toMap().value("id").toLongLong(), huda);
        QCOMPARE(search->property("text").toString(), QString());

        // Chosen: the card with the customer, and the clear button hands back.
        selector->setProperty("customer", picked.first().first());
        QTRY_VERIFY(within(selector, QStringLiteral("selectorChosen"))->property("visible").toBool());
        QCOMPARE(within(selector, QStringLiteral("selectorTitle"))->property("text").toString(), QStringLiteral("هدى"));
        QCOMPARE(within(selector, QStringLiteral("selectorSubtitle"))->property("text").toString(),
                 "0502223344  •  #" + QString::number(huda));
        QSignalSpy cleared(selector, SIGNAL(cleared()));
        click(within(selector, QStringLiteral("selectorClear")));
        QCOMPARE(cleared.count(), 1);
        selector->setProperty("customer", QVariant::fromValue(nullptr));

        // A number nobody has, in Arabic-Indic digits, goes to the editor as typed.
        search->setProperty("text", QStringLiteral("٠٥٠٧٧٧٦٦٥٥"));
        QTRY_VERIFY(within(selector, QStringLiteral("selectorSearch")));
        QTRY_COMPARE(names(selector, QStringLiteral("selectorRow")), QStringList{});
        QVERIFY(findItem(selector, QStringLiteral("selectorNoMatch"))->isVisible());
        click(within(selector, QStringLiteral("selectorNew")));
        QObject *editor = within(selector, QStringLiteral("customerEditor"));
        QTRY_VERIFY(editor->property("opened").toBool());
        QCOMPARE(within(editor, QStringLiteral("editorPhone"))->property("text").toString(), QStringLiteral("٠٥٠٧٧٧٦٦٥٥"));
        within(editor, QStringLiteral("editorName"))->setProperty("text", QStringLiteral("لمى"));
        click(within(editor, QStringLiteral("editorSave")));
        QTRY_COMPARE(picked.count(), 2);
        QCOMPARE(picked.at(1).first().toMap().value("phone").toString(), QStringLiteral("507776655"));
        QCOMPARE(picked.at(1).first().toMap().value("name").toString(), QStringLiteral("لمى"));
        QCOMPARE(search->property("text").toString(), QString());

        click(within(selector, QStringLiteral("selectorWalkIn")));
        QCOMPARE(walkIn.count(), 1);
        delete selector;
    }

    void cleanupTestCase()
    {
        app.state.dispose();
        qml.reset();
    }
};

QTEST_MAIN(TestCustomerScreens)
#include "test_customer_screens.moc"
