// The C++ side of the window: the screen-backend base (refresh on every
// notification, the guard, writes), the list model for value records, navigation
// layout by width, the first-run form, the home dashboard's alert rules and
// boundaries, the update flow's failure texts, the window-wide feedback (snack,
// confirm, loader) and the washer animation curve.
#include "common/brand_mark.h"
#include "domain/repository.h"
#include "vocabulary/settings.h"
#include "fakes/fake_relay.h"
#include "common/feedback.h"
#include "home/home_screen.h"
#include "shell/navigation.h"
#include "common/record_list_model.h"
#include "shell/root_choice.h"
#include "setup/setup_form.h"
#include "storage/schema.h"
#include "support/app_fixture.h"
#include "shell/update_flow.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <numbers>
#include <stdexcept>

namespace {

// A backend whose one read is whatever the test makes it.
class ProbeBackend : public ScreenBackend {
public:
    // Set a new read before setState, because setState already runs the first refresh. A test that
    // keeps this default gets the text "read" without touching the database.
    std::function<QString()> read = [] { return QStringLiteral("read"); };
    QString shown;
    // Counts refresh calls apart from the changed signal, so a test can check that the two keep
    // step.
    int refreshes = 0;
    using ScreenBackend::write;

protected:
    // The count goes up before the guarded read, so a read that throws is still counted. When the
    // read throws, guard returns the second argument, which is how "fallback" ends up in shown.
    void refresh() override
    {
        ++refreshes;
        shown = guard(read, QStringLiteral("fallback"));
    }
};

// "a:1 b:2" is two rows with the keys a and b and the texts 1 and 2.
QList<RecordListModel::Row> records(const QString &text)
{
    QList<RecordListModel::Row> rows;
    // SkipEmptyParts makes an empty text give no rows at all, which the "from nothing" and "to
    // nothing" cases rely on. Without it "" would give one row with an empty key.
    for (const QString &row : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        rows.append({row.section(QLatin1Char(':'), 0, 0), row.section(QLatin1Char(':'), 1)});
    return rows;
}

// A key that occurs twice keeps the text of its last row, since insert overwrites: "a:1 a:2 b:3"
// gives a=2 and b=3, so the map's size is the number of different keys, not of rows.
QMap<QString, QString> byKey(const QList<RecordListModel::Row> &rows)
{
    QMap<QString, QString> texts;
    for (const RecordListModel::Row &row : rows)
        texts.insert(row.at(0).toString(), row.at(1).toString());
    return texts;
}

// The rows of a home-board list as role name -> text, for comparing with the fixture.
QList<QVariantMap> shown(const RecordListModel *model)
{
    // Column i of a row belongs to the role Qt::UserRole + i, so the names are looked up by
    // position. A test can then ask for "text" or "icon" without knowing the column order.
    QList<QVariantMap> out;
    const auto roles = model->roleNames();
    for (const RecordListModel::Row &row : model->rows()) {
        QVariantMap values;
        for (int i = 0; i < row.size(); ++i)
            values.insert(QString::fromLatin1(roles.value(Qt::UserRole + i)), row.at(i));
        out.append(values);
    }
    return out;
}

// Builds the reply to the update check. It carries four notes, one more than the banner shows, so
// the cut to three can be tested. The checksum is put in as given, and an empty one stands for a
// release without a usable checksum.
QByteArray manifest(const QString &sha256)
{
    return QStringLiteral(R"({"latest":"1.9.0","min_supported":"0.0.0","notes":["أسرع","أوضح","أجمل","أخف"],)"
                          R"("windows":{"file":"lumara.zip","sha256":"%1"}})")
        .arg(sha256)
        .toUtf8();
}

} // namespace

// The tests that need a state build their own AppFixture, so settings, orders and the clock
// changed in one do not reach the next. Functions ending in _data supply the rows for the test of
// the same name, which runs once for each row.
class TestScreenBackends : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One refresh comes from setState and one from each notification of the current state. The
    // running totals are 1 after setting the state, 3 after two notifications, 4 after switching
    // states and 5 after the new state notifies.
    void refreshOnStateAndEveryNotification()
    {
        AppFixture app;
        AppFixture other;
        ProbeBackend probe;
        // The spy is attached before setState, otherwise the changed signal of the first refresh
        // would be missed and the totals would be one short.
        QSignalSpy changed(&probe, &ScreenBackend::changed);
        probe.setState(&app.state);
        QCOMPARE(probe.refreshes, 1);
        QCOMPARE(probe.shown, QStringLiteral("read"));
        app.state.notify();
        app.state.notify();
        QCOMPARE(probe.refreshes, 3);
        QCOMPARE(changed.count(), 3);
        // Another state: the first one's notifications no longer reach the backend.
        probe.setState(&other.state);
        // This notification must have no effect: the 4 expected next comes from the switch alone.
        // A connection left to the old state would make it 5.
        app.state.notify();
        QCOMPARE(probe.refreshes, 4);
        other.state.notify();
        QCOMPARE(probe.refreshes, 5);
        QCOMPARE(changed.count(), 5);
    }

    // A failed read must give the fallback text and one warning in the log. The two kinds of
    // failure are logged with different wording, so the pattern in each row also proves which
    // branch of the guard handled it.
    void guardKeepsFailuresFromQml_data()
    {
        QTest::addColumn<int>("failure"); // 0 none, 1 database, 2 business
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        QTest::newRow("read") << 0 << "read" << "";
        QTest::newRow("database") << 1 << "fallback" << "^sqlite error: .*no such table: orders_gone";
        QTest::newRow("business") << 2 << "fallback" << "^screen read refused: order_not_found$";
    }
    void guardKeepsFailuresFromQml()
    {
        QFETCH(int, failure);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        AppFixture app;
        ProbeBackend probe;
        // Replaced before setState so that the very first refresh meets the failure. The database
        // case runs a real query on a table that does not exist, so the exception is the one the
        // database layer itself throws.
        probe.read = [&] {
            if (failure == 1)
                app.db().scalar(QStringLiteral("select count(*) from orders_gone"));
            if (failure == 2)
                throw DomainError(QStringLiteral("order_not_found"));
            return QStringLiteral("read");
        };
        // Both calls must come before the read. failOnWarning makes a warning in the good case
        // fail the test, and ignoreMessage fails the test if the expected warning never arrives,
        // so a failure that goes unlogged is caught too.
        if (logged.isEmpty())
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        QSignalSpy changed(&probe, &ScreenBackend::changed);
        probe.setState(&app.state);
        QCOMPARE(probe.shown, shown);
        // The signal is sent once even when the read failed, so QML still picks up the fallback
        // text.
        QCOMPARE(changed.count(), 1);
    }

    // A failed write reports twice: write returns the text to its caller and the failed signal
    // carries it to listeners. A successful write returns nothing and leaves the signal count as
    // it was.
    void writeGivesTheTextAndSignalsIt()
    {
        AppFixture app;
        ProbeBackend probe;
        probe.setState(&app.state);
        QSignalSpy failed(&probe, &ScreenBackend::failed);
        // Read after setState, so only the three writes below can move the revision. It serves as
        // a count of notifications.
        const int before = app.state.revision();
        QCOMPARE(probe.write([] { throw DomainError(QStringLiteral("invalid_status")); }),
                 std::optional(QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sqlite error: ")));
        // A database failure has a fixed Arabic opening followed by details from the database, so
        // only the opening is compared. The business failure above has one fixed sentence and is
        // compared whole.
        const auto database = probe.write([&] { app.db().run(QStringLiteral("insert into no_such_table values (1)")); });
        QVERIFY(database && database->startsWith(QStringLiteral("تعذّر الحفظ: ")));
        QCOMPARE(failed.count(), 2);
        QCOMPARE(probe.write([] {}), std::nullopt);
        QCOMPARE(failed.count(), 2);
        // The business failure and the success notified; the database failure did not.
        QCOMPARE(app.state.revision(), before + 2);
    }

    // Rows are matched by key: only real changes are reported, and a row that
    // stayed keeps its place in the model (a persistent index still finds it).
    void recordsReportOnlyRealChanges_data()
    {
        // The numbers are counts of signals, not of rows. Removing b and c from "a:1 b:2 c:3 d:4"
        // takes away two rows but is expected as one removal, because neighbouring rows go in one
        // range.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed");
        QTest::newRow("the same rows") << "a:1 b:2" << "a:1 b:2" << 0 << 0 << 0 << 0;
        QTest::newRow("a text changed") << "a:1 b:2" << "a:1 b:3" << 0 << 0 << 0 << 1;
        QTest::newRow("added at the end") << "a:1" << "a:1 b:2" << 1 << 0 << 0 << 0;
        QTest::newRow("added in the middle") << "a:1 c:3" << "a:1 b:2 c:3" << 1 << 0 << 0 << 0;
        QTest::newRow("removed") << "a:1 b:2 c:3" << "a:1 c:3" << 0 << 1 << 0 << 0;
        QTest::newRow("a run removed at once") << "a:1 b:2 c:3 d:4" << "a:1 d:4" << 0 << 1 << 0 << 0;
        QTest::newRow("moved to the front") << "a:1 b:2 c:3" << "c:3 a:1 b:2" << 0 << 0 << 1 << 0;
        QTest::newRow("a run added in the middle") << "a:1 d:4" << "a:1 b:2 c:3 d:4" << 1 << 0 << 0 << 0;
        // The new rows fall into two ranges: a goes before b, while c and c2 go together between b
        // and d. Three rows are added with two insert signals.
        QTest::newRow("two runs added") << "b:2 d:4" << "a:1 b:2 c:3 c2:5 d:4" << 2 << 0 << 0 << 0;
        QTest::newRow("from nothing, at once") << "" << "a:1 b:2 c:3" << 1 << 0 << 0 << 0;
        QTest::newRow("to nothing") << "a:1 b:2" << "" << 0 << 1 << 0 << 0;
        // One of each: b is removed, d is inserted, c moves ahead of a, and the text of a changes
        // from 1 to 9. The number of rows stays at three, so countChanged must stay silent
        // although rows came and went.
        QTest::newRow("all at once") << "a:1 b:2 c:3" << "c:3 d:4 a:9" << 1 << 1 << 1 << 1;
        // No text change is expected, so the a that survives is the first one, with text 1. Moving
        // b ahead of the second a and then removing that a gives the one move and the one removal.
        QTest::newRow("a key shown twice") << "a:1 a:2 b:3" << "a:1 b:3" << 0 << 1 << 1 << 0;
    }
    void recordsReportOnlyRealChanges()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(int, changed);
        RecordListModel model({"key", "text"});
        // The tester listens to the model for its whole life and fails the test when a signal does
        // not fit the rows, for example a wrong range or a count that changes without a signal.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replace(records(before));
        QCOMPARE(model.rows(), records(before));

        // Taken after the first fill and before the second. Qt keeps persistent indexes up to date
        // through inserts, moves and removals, so they show whether a row was really kept or was
        // removed and added again.
        QList<QPersistentModelIndex> kept;
        for (int i = 0; i < model.count(); ++i)
            kept.append(model.index(i));
        // The spies start after the first replace, so its insert signals are not counted against
        // the numbers in the data row.
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy count(&model, &RecordListModel::countChanged);
        model.replace(records(after));

        QCOMPARE(model.rows(), records(after));
        QCOMPARE(model.count(), records(after).size());
        QCOMPARE(inserts.count(), inserted);
        QCOMPARE(removals.count(), removed);
        QCOMPARE(moves.count(), moved);
        QCOMPARE(changes.count(), changed);
        // A reset or a layout change would also end with the right rows, but a view would lose its
        // place or rebuild its items. Neither is allowed, even when the list is filled from
        // nothing.
        QCOMPARE(resets.count() + layouts.count(), 0);
        // At most one signal for a whole replace, however many ranges were inserted or removed,
        // and none when the sizes before and after are equal.
        QCOMPARE(count.count(), records(before).size() == records(after).size() ? 0 : 1);
        // A text change names the text role only.
        for (const QList<QVariant> &change : std::as_const(changes))
            QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{Qt::UserRole + 1});
        // Every row whose key stayed is still the row its index pointed at.
        const QMap<QString, QString> now = byKey(records(after));
        for (const QPersistentModelIndex &index : std::as_const(kept)) {
            // An index that is no longer valid belonged to a removed row. Whether too many were
            // lost is checked by the count further down.
            if (!index.isValid())
                continue;
            const QString key = index.data(Qt::UserRole).toString();
            QVERIFY2(now.contains(key), qPrintable(key));
            QCOMPARE(index.data(Qt::UserRole + 1).toString(), now.value(key));
        }
        // Counts the old rows whose key is still wanted. In the case of the doubled key, a, a and
        // b give 3, but the new list has only 2 keys, so 2 valid indexes are expected. That is why
        // the smaller number is taken.
        int stayed = 0;
        for (const RecordListModel::Row &row : records(before))
            stayed += now.contains(row.at(0).toString()) ? 1 : 0;
        int valid = 0;
        for (const QPersistentModelIndex &index : std::as_const(kept))
            valid += index.isValid() ? 1 : 0;
        // A key shown twice keeps one row.
        QCOMPARE(valid, qMin(stayed, int(now.size())));
    }

    void recordsByRoleName()
    {
        RecordListModel model({"customerId", "name"});
        model.replace({{7, QStringLiteral("منى")}});
        const QHash<int, QByteArray> roles = model.roleNames();
        QCOMPARE(roles.value(Qt::UserRole), QByteArray("customerId"));
        QCOMPARE(roles.value(Qt::UserRole + 1), QByteArray("name"));
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 1).toString(), QStringLiteral("منى"));
        // A role past the last column and a row past the end both give an invalid QVariant instead
        // of reading outside the row or the list.
        QVERIFY(!model.data(model.index(0), Qt::UserRole + 2).isValid());
        QVERIFY(!model.data(model.index(1), Qt::UserRole).isValid());
    }

    // Both limits belong to the wider layout: 840 is already the compact rail and 1100 the
    // extended one. The 839.5 row shows that a fractional width is compared as it is, since
    // rounding it first would give 840 and the wrong layout.
    void layoutByWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("layout");
        QTest::newRow("839 bar") << 839.0 << int(Navigation::BottomBar);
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
        // A new Navigation starts with the bottom bar, so a width that keeps the bar must send no
        // signal, and a width that leaves it sends exactly one.
        QCOMPARE(changed.count(), layout == Navigation::BottomBar ? 0 : 1);
    }

    // The bar has room for four destinations and the "المزيد" entry, while the other three are
    // reached through that entry. Both lists depend on the order of the destinations, so moving
    // one changes what the bar shows.
    void barSelectsMoreForLaterDestinations()
    {
        Navigation nav;
        QCOMPARE(nav.destinations().size(), 7);
        QCOMPARE(nav.barEntries().size(), 5);
        QCOMPARE(nav.moreDestinations().size(), 3);
        const QStringList more{QStringLiteral("الاشتراكات"), QStringLiteral("الديون"), QStringLiteral("الإعدادات")};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(nav.moreDestinations().at(i).toMap().value(QStringLiteral("label")).toString(), more.at(i));
        QCOMPARE(nav.barEntries().last().toMap().value(QStringLiteral("label")).toString(), QStringLiteral("المزيد"));
        // The real index is kept while the bar highlights its own entry: destination 2 gives bar
        // index 2, but destinations 4, 5 and 6 all give 4, the place of "المزيد".
        for (int i = 0; i < 7; ++i) {
            nav.setCurrentIndex(i);
            QCOMPARE(nav.currentIndex(), i);
            QCOMPARE(nav.barIndex(), i < 4 ? i : 4);
        }
        nav.setCurrentIndex(7); // out of range: nothing changes
        nav.setCurrentIndex(-1);
        // The loop ended on 6, the last valid index, so 6 here shows that both 7 and -1 were
        // ignored and not clamped or wrapped. Clamping -1 would have given 0.
        QCOMPARE(nav.currentIndex(), 6);
    }

    void setupChecksInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("acknowledged");
        QTest::addColumn<QString>("error");
        QTest::newRow("spaces only, ticked") << QStringLiteral("   ") << true << QStringLiteral("اسم المغسلة مطلوب");
        QTest::newRow("both fail: the name first") << QString() << false << QStringLiteral("اسم المغسلة مطلوب");
        QTest::newRow("name, box cleared") << QStringLiteral("مغسلة") << false
                                           << QStringLiteral("يرجى تأكيد قراءة التنبيه أدناه");
    }
    // Only one error is shown at a time, and the name is checked before the box. A refused save
    // must leave no trace: no setting is written, setup is not marked done and the state does not
    // notify.
    void setupChecksInOrder()
    {
        QFETCH(QString, name);
        QFETCH(bool, acknowledged);
        QFETCH(QString, error);
        AppFixture app;
        SetupForm form;
        form.setState(&app.state);
        // Set by property name, the way QML binds to the form, so a renamed or read-only property
        // makes these checks fail.
        form.setProperty("name", name);
        form.setProperty("acknowledged", acknowledged);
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
        QSignalSpy changed(&app.state, &AppState::changed);
        QVERIFY(form.save());
        // Several settings are written, but the window hears of them once. A notification for each
        // write would let it refresh on a setup that is only half stored.
        QCOMPARE(changed.count(), 1);
        QVERIFY(form.errorText().isEmpty());
        QVERIFY(app.state.setupDone());
        QCOMPARE(app.engine().setting(SettingKey::laundryName), QStringLiteral("مغسلة النور"));
        // An address of blanks and a link that was never filled in are stored as empty text. That
        // differs from a setting that was never written, which reads back as no value at all.
        QCOMPARE(app.engine().setting(SettingKey::locationText), QString(""));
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
        QVERIFY(!app.engine().setting(SettingKey::laundryName));
    }

    void alertRules_data()
    {
        // A table column of plain text cannot say "no error", so "-" stands for it and is turned
        // into an empty optional in the test.
        QTest::addColumn<QString>("flushError"); // "-" for none
        QTest::addColumn<qint64>("queued");
        QTest::addColumn<qint64>("failed");
        QTest::addColumn<qint64>("stale");
        QTest::addColumn<QStringList>("icons");
        QTest::newRow("nothing") << "-" << 0ll << 0ll << 0ll << QStringList{};
        // Being offline matters to the clerk only while messages are waiting, so with an empty
        // queue there is no line, even though the last flush failed.
        QTest::newRow("offline, nothing queued") << "offline" << 0ll << 0ll << 0ll << QStringList{};
        QTest::newRow("offline, queued") << "offline" << 3ll << 0ll << 0ll << QStringList{"wifi_off"};
        QTest::newRow("relay error, queued") << "unauthorized" << 3ll << 0ll << 0ll << QStringList{"cloud_off"};
        // The order is part of the rule: the connection first, then failed messages, then orders
        // left waiting. At most one connection line appears, with the error deciding between
        // wifi_off and cloud_off.
        QTest::newRow("all, in order") << "unauthorized" << 2ll << 4ll << 5ll
                                       << QStringList{"cloud_off", "error", "inventory_2"};
        QTest::newRow("offline with failures and stale") << "offline" << 1ll << 2ll << 1ll
                                                         << QStringList{"wifi_off", "error", "inventory_2"};
    }
    void alertRules()
    {
        QFETCH(QString, flushError);
        QFETCH(qint64, queued);
        QFETCH(qint64, failed);
        QFETCH(qint64, stale);
        QFETCH(QStringList, icons);
        std::optional<QString> lastFlushError;
        if (flushError != QStringLiteral("-"))
            lastFlushError = flushError;
        const QList<AlertLine> lines = alertLines({.queued = queued, .failed = failed, .staleReady = stale}, lastFlushError);
        QStringList seen;
        for (const AlertLine &l : lines)
            seen << l.icon;
        QCOMPARE(seen, icons);
        for (const AlertLine &l : lines) {
            if (l.icon == QStringLiteral("wifi_off")) {
                QCOMPARE(l.text, QString::number(queued) +
                                     QStringLiteral(" رسالة بانتظار الإنترنت وستُرسل تلقائياً عند عودته"));
                QCOMPARE(l.severity, QStringLiteral("warning"));
            } else if (l.icon == QStringLiteral("error")) {
                QCOMPARE(l.text, QString::number(failed) +
                                     QStringLiteral(" رسالة فشل إرسالها (الإعدادات ← الرسائل ← إعادة المحاولة)"));
                QCOMPARE(l.severity, QStringLiteral("error"));
            } else if (l.icon == QStringLiteral("inventory_2")) {
                QCOMPARE(l.text, QString::number(stale) + QStringLiteral(" طلب جاهز منذ أكثر من 3 أيام ولم يُستلم"));
            } else {
                // This is the cloud_off line. Its text opens with the relay's reason, which
                // varies, so only the fixed ending is compared.
                QVERIFY(l.text.endsWith(QStringLiteral(" — رسائل العملاء لا تُرسل")));
                QCOMPARE(l.severity, QStringLiteral("error"));
            }
        }
    }

    // The limit is strict: an order ready for exactly three days is not yet listed, and one step
    // of the clock later it is.
    void staleReadyAfterExactlyThreeDays()
    {
        AppFixture app;
        const qint64 c = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        const qint64 order = app.thobeOrder(c, 2);
        app.engine().scanOrder(app.scanToken(order));
        const qint64 readyAt = app.now;
        // Marks the messages made so far as failed, so that the counts are known: none queued and
        // some failed. The board then starts with exactly one alert, and the one about the waiting
        // order is easy to tell apart when it joins.
        app.db().run(QStringLiteral("update message_outbox set status = 'failed'"));

        const qint64 threeDays = 3 * AppFixture::kDay;
        app.now = readyAt + threeDays;
        AlertCounts counts = app.state.repo().alertCounts(app.now);
        QCOMPARE(counts.staleReady, 0);
        QCOMPARE(counts.failed, app.count(QStringLiteral("message_outbox")));
        QVERIFY(counts.failed > 0);
        QCOMPARE(counts.queued, 0);

        HomeScreen board;
        board.setState(&app.state);
        QCOMPARE(board.alerts()->count(), 1);

        // The page's reading comes from the same counts, afresh on each notification.
        app.now = readyAt + threeDays + 1;
        // The repository already counts the order at the new time, but the board still shows one
        // alert, because it reads the clock only when it refreshes. The notification below brings
        // the second line.
        QCOMPARE(app.state.repo().alertCounts(app.now).staleReady, 1);
        QCOMPARE(board.alerts()->count(), 1);
        app.state.notify();
        const QList<QVariantMap> alerts = shown(board.alerts());
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts.last().value(QStringLiteral("text")).toString(),
                 QStringLiteral("1 طلب جاهز منذ أكثر من 3 أيام ولم يُستلم"));
        QCOMPARE(alerts.last().value(QStringLiteral("icon")).toString(), QStringLiteral("inventory_2"));
    }

    // The limit is inclusive: a subscription is listed from exactly seven days before its expiry,
    // and one step of the clock earlier it is not.
    void expiringWithinSevenDaysInclusive()
    {
        AppFixture app;
        const qint64 c = app.addCustomer(QStringLiteral("منى"), QStringLiteral("501234568"));
        const PlanView plan = app.state.repo().plans(true).constFirst();
        app.engine().purchasePlan(c, plan.id, QStringLiteral("cash"));
        const qint64 expiry = app.now + qint64(plan.validityDays) * AppFixture::kDay;

        HomeScreen board;
        // The clock is set before setState because the first refresh already reads it. Starting
        // one step outside the window gives an empty list that the next notification must fill.
        app.now = expiry - 7 * AppFixture::kDay - 1;
        board.setState(&app.state);
        QCOMPARE(board.expiring()->count(), 0);
        app.now = expiry - 7 * AppFixture::kDay;
        app.state.notify();
        const QList<QVariantMap> listed = shown(board.expiring());
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().value(QStringLiteral("customerId")).toLongLong(), c);
        QCOMPARE(listed.first().value(QStringLiteral("name")).toString(), QStringLiteral("منى"));
        // The date after "ينتهي " carries the left-to-right mark, so it reads yyyy-MM-dd.
        const QString subtitle = listed.first().value(QStringLiteral("subtitle")).toString();
        QCOMPARE(subtitle, QStringLiteral("الرصيد ") + money(plan.creditAmount) + QStringLiteral(" • ينتهي ") +
                               QChar(0x200E) + dateOnly(expiry));
        // The literal date guards against dateOnly being wrong on both sides of the comparison
        // above. It follows from the fixture's starting clock and the validity of the first plan,
        // so changing either means changing this date.
        QVERIFY(subtitle.endsWith(QStringLiteral(" ينتهي ") + QChar(0x200E) + QStringLiteral("2026-03-06")));

        // The pure rule: no expiry, or no credit, is never listed.
        CustomerView none;
        none.credit = 100;
        CustomerView empty;
        empty.nextExpiry = app.now;
        QVERIFY(expiringSubscriptions({none, empty}, app.now).isEmpty());
    }

    void titleAndTilesFollowTheData()
    {
        AppFixture app;
        HomeScreen board;
        board.setState(&app.state);
        QSignalSpy changed(&board, &ScreenBackend::changed);
        QCOMPARE(board.title(), QStringLiteral("الرئيسية"));
        // run gives back an error text or nothing, so the negation means success. It also notifies
        // by itself, which is why the title is new and changed has been sent once without a call
        // to notify.
        QVERIFY(!app.state.run([&] { app.engine().setSetting(SettingKey::laundryName, QStringLiteral("مغسلة الندى")); }));
        QCOMPARE(board.title(), QStringLiteral("مغسلة الندى"));
        QCOMPARE(changed.count(), 1);

        app.thobeOrder(std::nullopt, 3);
        // The order was made directly through the fixture and not through the state's run, so the
        // board has to be told.
        app.state.notify();
        const DaySummary s = app.state.repo().today();
        // The tiles are checked by position, so their order is fixed here: orders, sales and
        // orders in progress come first. The sales figure is compared with the repository's own
        // summary and then checked to be above zero, so that two empty figures cannot pass.
        const QList<QVariantMap> tiles = shown(board.tiles());
        QCOMPARE(tiles.size(), 6);
        QCOMPARE(tiles.at(0).value(QStringLiteral("value")).toString(), QStringLiteral("1"));
        QCOMPARE(tiles.at(1).value(QStringLiteral("value")).toString(), money(s.salesToday));
        QCOMPARE(tiles.at(2).value(QStringLiteral("value")).toString(), QString::number(s.inProgress));
        QCOMPARE(tiles.at(0).value(QStringLiteral("toneName")).toString(), QStringLiteral("teal"));
        QVERIFY(s.salesToday > 0);

        QVERIFY(!board.taxIncomplete());
        // Choosing the tax plan without filling in the details that go with it is enough to raise
        // the warning.
        app.engine().setSetting(SettingKey::taxPlan, QStringLiteral("vat"));
        app.state.notify();
        QVERIFY(board.taxIncomplete());
    }

    // Debts and credit with different totals, so each tile shows its own figure:
    // 7.50 riyals still owed on a delivered order (an undelivered one owes nothing
    // yet), 25 riyals left in a live lot (an expired one counts for nothing).
    void debtAndCreditTilesShowTheirOwnTotals()
    {
        AppFixture app;
        const qint64 salem = app.addCustomer(QStringLiteral("سالم"), QStringLiteral("501234567"));
        const qint64 delivered = app.thobeOrder(salem, 3);
        app.engine().scanOrder(app.scanToken(delivered));
        // Amounts are in hundredths of a riyal. The order comes to 1200, so paying 450 leaves 750,
        // shown as 7.50.
        app.engine().confirmDelivery(delivered, {.payAmount = 450});
        app.thobeOrder(salem, 1);
        const qint64 mona = app.addCustomer(QStringLiteral("منى"), QStringLiteral("501234568"));
        const QString lot = QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, "
                                           "remaining, purchased_at, expires_at) values (?, 'test', ?, ?, ?, ?, ?)");
        // The lots are inserted directly because their remaining credit and expiry must be exact.
        // If the expired lot of 1000 were counted as well, the tile would show 35 instead of 25.
        app.db().run(lot, {mona, 2500, 2500, 2500, app.now, app.now + 10 * AppFixture::kDay});
        app.db().run(lot, {mona, 1000, 1000, 1000, app.now - 40 * AppFixture::kDay, app.now - AppFixture::kDay});

        HomeScreen board;
        board.setState(&app.state);
        QMap<QString, QString> amounts;
        for (const QVariantMap &tile : shown(board.tiles())) {
            // Direction marks are invisible; the figure is what counts here.
            QString value = tile.value(QStringLiteral("value")).toString();
            amounts.insert(tile.value(QStringLiteral("label")).toString(), value.remove(QChar(0x200E)));
        }
        QCOMPARE(amounts.value(QStringLiteral("إجمالي الديون")), QStringLiteral("7.50 ر.س"));
        QCOMPARE(amounts.value(QStringLiteral("أرصدة الاشتراكات")), QStringLiteral("25 ر.س"));
    }

    void rootFollowsTheState()
    {
        AppFixture app;
        RootChoice root;
        root.setState(&app.state);
        QCOMPARE(root.screen(), RootChoice::Setup);
        app.engine().setSetting(SettingKey::setupDone, QStringLiteral("1"));
        app.state.notify();
        QCOMPARE(root.screen(), RootChoice::Shell);
        // A failed read keeps the screen that is shown.
        app.db().exec(QStringLiteral("alter table settings rename to settings_away"));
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
        // A refused download and a file with the wrong checksum share one text that asks the clerk
        // to try again. Only a missing checksum has its own, since checking the internet would not
        // help there.
        QTest::newRow("refused") << good << 404 << QByteArray()
                                 << "تعذّر تنزيل التحديث. تحقق من الإنترنت وحاول لاحقاً" << true;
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
        // Both replies are queued before the check starts, so the relay has an answer ready
        // whenever the request comes. The second one is used only if the flow gets as far as
        // downloading.
        relay.enqueue("/v1/app", 200, manifest(sha256));
        relay.enqueue("/v1/app/download/windows", status, archive);
        // Attached before the check begins, so that a quick answer is not missed.
        QSignalSpy checked(&app.state, &AppState::updateCheckFinished);
        app.state.checkUpdate(true);
        QVERIFY(checked.wait(5000));

        UpdateFlow flow;
        flow.setState(&app.state);
        QVERIFY(flow.bannerShown());
        QCOMPARE(flow.latest(), QStringLiteral("1.9.0"));
        QCOMPARE(flow.notes().size(), 4);
        QCOMPARE(flow.bannerNotes(), (QStringList{QStringLiteral("أسرع"), QStringLiteral("أوضح"), QStringLiteral("أجمل")}));
        QSignalSpy finished(&flow, &UpdateFlow::finished);
        flow.start();
        // The flow may finish inside start itself, without any network traffic. The count is
        // looked at first because wait only notices a signal that arrives after it is called, and
        // would otherwise run into its timeout.
        QVERIFY(finished.count() == 1 || finished.wait(5000));
        QCOMPARE(finished.first().at(0).toString(), message);
        QCOMPARE(finished.first().at(1).toBool(), error);
        // The flag is already cleared by the time the outcome is known, so the button can be used
        // again.
        QVERIFY(!flow.downloading());

        // "لاحقاً" hides the banner through the state.
        flow.snooze();
        QVERIFY(!flow.bannerShown());
    }

    void secondSnackReplacesTheFirst()
    {
        Feedback feedback;
        QSignalSpy changed(&feedback, &Feedback::snackChanged);
        // The first message is an error and the second is not, so the test also shows that the
        // error mark does not carry over to the message that replaces it.
        feedback.snack(QStringLiteral("الأولى"), true);
        feedback.snack(QStringLiteral("الثانية"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(feedback.snackShown());
        QCOMPARE(feedback.snackText(), QStringLiteral("الثانية"));
        QVERIFY(!feedback.snackError());
        feedback.hideSnack();
        QVERIFY(!feedback.snackShown());
    }

    void confirmAnswersOnce()
    {
        Feedback feedback;
        QSignalSpy requested(&feedback, &Feedback::confirmRequested);
        // The answer comes through a future, so the caller goes on without blocking. Each question
        // must be settled exactly once, by an answer or by the question that replaces it,
        // otherwise its caller would wait forever.
        QFuture<bool> first = feedback.ask(QStringLiteral("حذف العميل؟"), QStringLiteral("حذف"));
        QCOMPARE(requested.count(), 1);
        QVERIFY(feedback.confirmOpen());
        QCOMPARE(feedback.confirmLabel(), QStringLiteral("حذف"));
        // A second question declines the first.
        QFuture<bool> second = feedback.ask(QStringLiteral("إلغاء الطلب؟"), QStringLiteral("إلغاء الطلب"));
        QVERIFY(first.isFinished());
        QCOMPARE(first.result(), false);
        feedback.answer(true);
        // The question was already settled with true. This second answer, such as a double click,
        // must neither change the result nor touch a future that has finished.
        feedback.answer(false); // too late: ignored
        QCOMPARE(second.result(), true);
        QVERIFY(!feedback.confirmOpen());
    }

    void loaderNeverShowsForAShortTask()
    {
        Feedback feedback;
        QSignalSpy loader(&feedback, &Feedback::loaderChanged);
        QPromise<int> task;
        task.start();
        QFuture<int> result = feedback.withLoader(task.future(), QStringLiteral("جارٍ اختبار الاتصال..."));
        // The task ends after 100 ms, before the loader's delay has passed. If the delay were made
        // shorter than this, the test would no longer describe a short task.
        QTimer::singleShot(100, [&] {
            task.addResult(7);
            task.finish();
        });
        QTRY_VERIFY(result.isFinished());
        QCOMPARE(result.result(), 7);
        // The result is already there, but a timer that was not stopped could still open the
        // loader late. Waiting twice the delay gives it time to do so.
        QTest::qWait(2 * Feedback::kLoaderDelayMs); // past the delay: still nothing
        QCOMPARE(loader.count(), 0);
        QVERIFY(!feedback.loaderShown());
    }

    void loaderClosesBeforeTheCallerSeesTheResult()
    {
        Feedback feedback;
        QPromise<QString> task;
        task.start();
        // Stays empty until the continuation has run, so the final comparison can tell "the loader
        // was closed" from "nobody looked".
        std::optional<bool> shownWhenSeen;
        QString seen;
        // The continuation runs in the caller's place and notes whether the loader is up at that
        // very moment. A caller that opens a dialog or a print window with the result must not
        // find the loader still on top of it.
        QFuture<void> caller = feedback.withLoader(task.future(), QStringLiteral("جارٍ تجهيز الطباعة..."))
                                   .then(&feedback, [&](const QString &value) {
                                       shownWhenSeen = feedback.loaderShown();
                                       seen = value;
                                   });
        // Long enough for the loader to appear first: it is expected within 1000 ms, a full second
        // before the task ends.
        QTimer::singleShot(2000, [&] {
            task.addResult(QStringLiteral("تم"));
            task.finish();
        });
        QTRY_VERIFY_WITH_TIMEOUT(feedback.loaderShown(), 1000);
        QCOMPARE(feedback.loaderMessage(), QStringLiteral("جارٍ تجهيز الطباعة..."));
        QTRY_VERIFY_WITH_TIMEOUT(caller.isFinished(), 5000);
        QCOMPARE(seen, QStringLiteral("تم"));
        QCOMPARE(shownWhenSeen, std::optional<bool>(false));
    }

    void loaderPassesTheFailureOn()
    {
        Feedback feedback;
        QPromise<int> task;
        task.start();
        QFuture<int> result = feedback.withLoader(task.future(), QStringLiteral("جارٍ البحث عن تحديث..."));
        // The failure comes after 1000 ms and the loader must be seen within 900, so this covers a
        // failure while the loader is up, when it also has to be closed.
        QTimer::singleShot(1000, [&] {
            task.setException(std::make_exception_ptr(std::runtime_error("relay down")));
            task.finish();
        });
        QTRY_VERIFY_WITH_TIMEOUT(feedback.loaderShown(), 900);
        QTRY_VERIFY_WITH_TIMEOUT(result.isFinished(), 5000);
        QVERIFY(!feedback.loaderShown());
        try {
            // result throws the stored exception again, so the line after it is reached only if
            // the failure was lost. Catching runtime_error also checks that the type and the text
            // came through unchanged.
            result.result();
            QFAIL("the failure was swallowed");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("relay down"));
        }
    }

    // t runs from 0 to 1 over one cycle: a full turn forward up to 0.4, rest until 0.5, the same
    // turn back until 0.9, then rest. The values 0.2 and 0.7 are the middles of the two moves,
    // where the eased curve has covered exactly half.
    void washerCurve_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("angle");
        constexpr double turn = 2 * std::numbers::pi;
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("half of the forward turn") << 0.2 << turn / 2;
        QTest::newRow("rest after the turn") << 0.45 << turn;
        QTest::newRow("half of the way back") << 0.7 << turn / 2;
        QTest::newRow("rest at the end") << 0.95 << 0.0;
    }
    void washerCurve()
    {
        QFETCH(double, t);
        QFETCH(double, angle);
        QVERIFY2(std::abs(washerAngle(t) - angle) < 1e-6, qPrintable(QString::number(washerAngle(t))));
    }

    void washerCurveIsContinuous()
    {
        // These are the points where one part of the cycle hands over to the next. The angle just
        // before each must match the angle at it, or the drum would visibly jump.
        for (double edge : {0.4, 0.5, 0.9})
            QVERIFY2(std::abs(washerAngle(edge - 1e-9) - washerAngle(edge)) < 1e-5, qPrintable(QString::number(edge)));
        // At a quarter of the time the eased curve has covered only about 0.129 of the way, where
        // a linear one would be at 0.25.
        QVERIFY(std::abs(easeInOut(0.25) - 0.1291) < 1e-3); // the standard curve, not linear
        // Six pulses make each one 1/6 long, so a quarter of one is 1/24, where the swing is at
        // its peak of 1. The absolute value leaves its direction open.
        QVERIFY(std::abs(washerBob(1.0 / 24)) > 0.999);  // a quarter of the first of six pulses
    }
};

// Runs with a core application and no window system, so these tests need no display. It still
// provides the event loop that the timers, futures and network replies above depend on.
QTEST_GUILESS_MAIN(TestScreenBackends)
#include "test_screen_backends.moc"
