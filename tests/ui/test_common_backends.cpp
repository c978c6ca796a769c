// What every screen shares: the screen-backend base (a read on the state and on
// every notification, the guard, writes), the list model of value records, the
// window-wide feedback (snack, confirm, loader) and the washer animation's curve.
#include "common/brand_mark.h"
#include "common/feedback.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"
#include "support/app_fixture.h"

#include <QAbstractItemModelTester>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>

#include <numbers>
#include <stdexcept>

namespace {

// A backend whose one read is whatever the test makes it.
class ProbeBackend : public ScreenBackend {
public:
    // Tests that need another read must assign it before setState, because setState itself
    // performs the first read.
    std::function<QString()> read = [] { return QStringLiteral("read"); };
    QString shown;
    int refreshes = 0;
    using ScreenBackend::write;

protected:
    // guard runs the read and returns its text, or "fallback" when the read throws, so shown tells
    // a test which of the two happened.
    void refresh() override
    {
        // Counted ahead of the read, so a refresh whose read fails still counts.
        ++refreshes;
        shown = guard(read, QStringLiteral("fallback"));
    }
};

// "a:1 b:2" is two rows with the keys a and b and the texts 1 and 2.
QList<RecordListModel::Row> records(const QString &text)
{
    // SkipEmptyParts makes the empty string give no rows at all, which the "from nothing" and "to
    // nothing" cases depend on. The cells follow the order of the model's role names: key first,
    // then text.
    QList<RecordListModel::Row> rows;
    for (const QString &row : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        rows.append({row.section(QLatin1Char(':'), 0, 0), row.section(QLatin1Char(':'), 1)});
    return rows;
}

// A later row with the same key overwrites the earlier one: "a:1 a:2 b:3" gives a=2 and b=3. The
// size of the map is therefore the number of distinct keys, not of rows.
QMap<QString, QString> byKey(const QList<RecordListModel::Row> &rows)
{
    QMap<QString, QString> texts;
    for (const RecordListModel::Row &row : rows)
        texts.insert(row.at(0).toString(), row.at(1).toString());
    return texts;
}

} // namespace

// The tests share no state: each builds its own fixtures, backends, models or feedback, so they
// can run alone or in another order. A slot ending in _data fills the table for the test of the
// same name, which then runs once per row.
class TestCommonBackends : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refreshOnStateAndEveryNotification()
    {
        AppFixture app;
        // A second, independent state, needed to show that a backend moved to it drops its
        // connection to the first.
        AppFixture other;
        ProbeBackend probe;
        // Attached before setState so that the signal of the first read is counted too: one for
        // setState and two for the notifications make 3.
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
        app.state.notify();
        // The count goes from 3 to 4 through setState alone; had the old state's notification
        // still arrived, it would be 5.
        QCOMPARE(probe.refreshes, 4);
        other.state.notify();
        QCOMPARE(probe.refreshes, 5);
        QCOMPARE(changed.count(), 5);
    }

    void guardKeepsFailuresFromQml_data()
    {
        QTest::addColumn<int>("failure"); // 0 none, 1 database, 2 business
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        // An empty pattern means that the test accepts no warning at all.
        QTest::newRow("read") << 0 << "read" << "";
        // The pattern is open at its end and in the middle, so only the prefix and the name of the
        // table have to match. The business pattern below is anchored at both ends and must match
        // the whole message.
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
        // Captures failure and app by reference; both live in this function for as long as the
        // probe can call the read.
        probe.read = [&] {
            // A query on a table that does not exist raises a real database error instead of a
            // simulated one.
            if (failure == 1)
                app.db().scalar(QStringLiteral("select count(*) from orders_gone"));
            if (failure == 2)
                throw DomainError(QStringLiteral("order_not_found"));
            return QStringLiteral("read");
        };
        // Both branches must be set before setState, which triggers the read and its log line.
        // ignoreMessage also demands the message: the test fails if the warning never comes.
        if (logged.isEmpty())
            QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        else
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
        QSignalSpy changed(&probe, &ScreenBackend::changed);
        probe.setState(&app.state);
        QCOMPARE(probe.shown, shown);
        // A failed read still announces the change once, so QML picks up the fallback value.
        QCOMPARE(changed.count(), 1);
    }

    void writeGivesTheTextAndSignalsIt()
    {
        AppFixture app;
        ProbeBackend probe;
        probe.setState(&app.state);
        QSignalSpy failed(&probe, &ScreenBackend::failed);
        // Taken after setState, so the difference checked at the end comes from the three writes
        // alone.
        const int before = app.state.revision();
        // A refused write does not throw to the caller: the error code comes back as Arabic text,
        // and the same text goes out with the failed signal.
        QCOMPARE(probe.write([] { throw DomainError(QStringLiteral("invalid_status")); }),
                 std::optional(QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("لا يمكن تنفيذ ذلك على حالة الطلب الحالية"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^sqlite error: ")));
        const auto database = probe.write([&] { app.db().run(QStringLiteral("insert into no_such_table values (1)")); });
        // Only the fixed beginning of the text is compared; what follows it is left open.
        QVERIFY(database && database->startsWith(QStringLiteral("تعذّر الحفظ: ")));
        QCOMPARE(failed.count(), 2);
        // An empty optional is the sign of success, and the count of failed stays at 2.
        QCOMPARE(probe.write([] {}), std::nullopt);
        QCOMPARE(failed.count(), 2);
        // The business failure and the success notified; the database failure did not.
        QCOMPARE(app.state.revision(), before + 2);
    }

    // Rows are matched by key: only real changes are reported, and a row that
    // stayed keeps its place in the model (a persistent index still finds it).
    void recordsReportOnlyRealChanges_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // These four columns count signals, not rows: a run of neighbouring rows is expected in a
        // single signal.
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
        // a goes in before b, while c and c2 go in together between b and d: three new rows, but
        // two insertions.
        QTest::newRow("two runs added") << "b:2 d:4" << "a:1 b:2 c:3 c2:5 d:4" << 2 << 0 << 0 << 0;
        QTest::newRow("from nothing, at once") << "" << "a:1 b:2 c:3" << 1 << 0 << 0 << 0;
        QTest::newRow("to nothing") << "a:1 b:2" << "" << 0 << 1 << 0 << 0;
        // b goes, d comes, a and c swap their order with one move, and the text of a turns from 1
        // to 9: one signal of each kind, with the row count still 3.
        QTest::newRow("all at once") << "a:1 b:2 c:3" << "c:3 d:4 a:9" << 1 << 1 << 1 << 1;
        // No text change is expected, so the row that survives for key a must be the one already
        // showing 1.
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
        // Checks the model's own consistency around each signal it emits, and reports a breach as
        // a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Fills the model before the spies exist, so these insertions are not counted.
        model.replace(records(before));
        QCOMPARE(model.rows(), records(before));

        // Persistent indexes follow their rows through inserts, moves and removals, and turn
        // invalid when their row is removed. That makes them the witness that a row was kept
        // rather than removed and inserted again.
        QList<QPersistentModelIndex> kept;
        for (int i = 0; i < model.count(); ++i)
            kept.append(model.index(i));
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
        // Replacing everything with a reset or a layout change would also give the right rows, but
        // it would hide from a view which of them really changed.
        QCOMPARE(resets.count() + layouts.count(), 0);
        // The size decides, not the insertions: "all at once" inserts one row and removes one,
        // stays at 3 rows, and must not signal a new count.
        QCOMPARE(count.count(), records(before).size() == records(after).size() ? 0 : 1);
        // A text change names the text role only.
        for (const QList<QVariant> &change : std::as_const(changes))
            QCOMPARE(change.at(2).value<QList<int>>(), QList<int>{Qt::UserRole + 1});
        // Every row whose key stayed is still the row its index pointed at.
        const QMap<QString, QString> now = byKey(records(after));
        for (const QPersistentModelIndex &index : std::as_const(kept)) {
            // The row of this index was removed; the totals below check that no more rows went
            // than should have.
            if (!index.isValid())
                continue;
            const QString key = index.data(Qt::UserRole).toString();
            QVERIFY2(now.contains(key), qPrintable(key));
            QCOMPARE(index.data(Qt::UserRole + 1).toString(), now.value(key));
        }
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
        // One past the two declared roles, and on the next line one past the single row: both must
        // give an invalid value.
        QVERIFY(!model.data(model.index(0), Qt::UserRole + 2).isValid());
        QVERIFY(!model.data(model.index(1), Qt::UserRole).isValid());
    }

    void secondSnackReplacesTheFirst()
    {
        Feedback feedback;
        QSignalSpy changed(&feedback, &Feedback::snackChanged);
        // Shown as an error, so that the plain second message also has to clear the error flag.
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
        // The future stays unfinished until the question is answered or replaced by another.
        QFuture<bool> first = feedback.ask(QStringLiteral("حذف العميل؟"), QStringLiteral("حذف"));
        QCOMPARE(requested.count(), 1);
        QVERIFY(feedback.confirmOpen());
        QCOMPARE(feedback.confirmLabel(), QStringLiteral("حذف"));
        // A second question declines the first.
        QFuture<bool> second = feedback.ask(QStringLiteral("إلغاء الطلب؟"), QStringLiteral("إلغاء الطلب"));
        QVERIFY(first.isFinished());
        QCOMPARE(first.result(), false);
        feedback.answer(true);
        feedback.answer(false); // too late: ignored
        // result() would block on an unfinished future; the first answer has already finished this
        // one.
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
        // These 100 ms must stay below Feedback::kLoaderDelayMs, or the loader would rightly
        // appear.
        QTimer::singleShot(100, [&] {
            task.addResult(7);
            task.finish();
        });
        QTRY_VERIFY(result.isFinished());
        QCOMPARE(result.result(), 7);
        QTest::qWait(2 * Feedback::kLoaderDelayMs); // past the delay: still nothing
        // Zero signals means that the loader was neither shown nor hidden, not even for a moment.
        QCOMPARE(loader.count(), 0);
        QVERIFY(!feedback.loaderShown());
    }

    void loaderClosesBeforeTheCallerSeesTheResult()
    {
        Feedback feedback;
        QPromise<QString> task;
        task.start();
        // Starts empty, so a continuation that did not run cannot be mistaken for one that saw the
        // loader closed.
        std::optional<bool> shownWhenSeen;
        QString seen;
        QFuture<void> caller = feedback.withLoader(task.future(), QStringLiteral("جارٍ تجهيز الطباعة..."))
                                   .then(&feedback, [&](const QString &value) {
                                       shownWhenSeen = feedback.loaderShown();
                                       seen = value;
                                   });
        // Long enough for the loader to be seen within the 1000 ms allowed below while the task is
        // still running.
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
        // Later than the 900 ms allowed for the loader to appear, so it has to be seen before the
        // task fails.
        QTimer::singleShot(1000, [&] {
            task.setException(std::make_exception_ptr(std::runtime_error("relay down")));
            task.finish();
        });
        QTRY_VERIFY_WITH_TIMEOUT(feedback.loaderShown(), 900);
        QTRY_VERIFY_WITH_TIMEOUT(result.isFinished(), 5000);
        QVERIFY(!feedback.loaderShown());
        // result() rethrows the exception stored in the future, with its original type; reaching
        // the line after it means that the failure was lost.
        try {
            result.result();
            QFAIL("the failure was swallowed");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("relay down"));
        }
    }

    void washerCurve_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("angle");
        constexpr double turn = 2 * std::numbers::pi;
        QTest::newRow("start") << 0.0 << 0.0;
        // The angles are in radians. The forward turn fills t from 0 to 0.4, so 0.2 is its middle,
        // where the eased curve has covered exactly half.
        QTest::newRow("half of the forward turn") << 0.2 << turn / 2;
        QTest::newRow("rest after the turn") << 0.45 << turn;
        // The way back runs from 0.5 to 0.9, so its middle is 0.7, again at half a turn.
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
        // The points where turning and resting meet. A step of 1e-9 across an edge may move the
        // angle by a tiny slope, but not by a visible jump.
        for (double edge : {0.4, 0.5, 0.9})
            QVERIFY2(std::abs(washerAngle(edge - 1e-9) - washerAngle(edge)) < 1e-5, qPrintable(QString::number(edge)));
        // A linear curve would give 0.25 here, about 0.12 away and far outside the tolerance.
        QVERIFY(std::abs(easeInOut(0.25) - 0.1291) < 1e-3); // the standard curve, not linear
        // With six pulses in one cycle a pulse lasts 1/6, and a quarter of that is 1/24, where a
        // sine wave peaks. The absolute value accepts a peak in either direction.
        QVERIFY(std::abs(washerBob(1.0 / 24)) > 0.999);  // a quarter of the first of six pulses
    }
};

QTEST_MAIN(TestCommonBackends)
#include "test_common_backends.moc"
