// A day at the counter, scripted through the real window on a working copy of
// the demo shop (100 000 orders, or LAUNDRY_BENCH_ORDERS): 300 orders made on the
// new order page, each scanned by a reader once (ready) and once more (its page
// opens on the delivery card) and delivered there, with the orders list, the
// customers page and the home page visited between them. Each step is timed from
// the clerk's action to the next frame drawn; the program's resident memory is
// read after the first hour, in the middle and at the end. A day is eight hours
// of counter work, so an hour is 300 / 8 orders.
//
//   cmake -S . -B build -DLAUNDRY_BUILD_BENCH=ON && cmake --build build --target bench_day
//   build/bench/bench_day [orders of the day]
//
// Prints a table (median and worst milliseconds of each kind of step in the first
// hour, the middle hour and the last hour; memory) for docs/performance.md.

#include "app/app_state.h"
#include "bench_shop.h"
#include "domain/engine.h"
#include "domain/repository.h"
#include "common/feedback.h"
#include "shell/startup_controller.h"
#include "support/main_window.h"
#include "support/quick_items.h"
#include "vocabulary/settings.h"
#include "shell/run_cashier.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <sqlite3.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

namespace {

// Resident memory of this process in MB.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024.0;
    return 0;
}

// A reader's code as key presses 1 ms apart (the US layout's X key codes for the
// digits), ended by Enter.
void readerTypes(QWindow *window, const QString &code)
{
    auto press = [&](int key, quint32 native, const QString &text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, native, 0, 0, text);
        QCoreApplication::sendEvent(window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, native, 0, 0, text);
        QCoreApplication::sendEvent(window, &up);
        QElapsedTimer gap;
        gap.start();
        while (gap.nsecsElapsed() < 1000000)
            ;
    };
    for (const QChar c : code)
        press(c.unicode(), c == u'0' ? 19 : 9 + quint32(c.digitValue()), QString(c));
    press(Qt::Key_Return, 36, QStringLiteral("\r"));
}

struct Day {
    QQuickWindow *window = nullptr;
    AppState *state = nullptr;
    QObject *nav = nullptr;
    QQuickItem *stack = nullptr;
    // Milliseconds of each kind of step, in the order taken.
    std::map<QString, QList<std::pair<int, double>>> times;
    int order = 0; // the day's order being worked on, for the hour a step falls in

    QQuickItem *top() const { return stack->property("currentItem").value<QQuickItem *>(); }

    // Runs the clerk's action and times it until `done` holds and the next frame
    // is drawn: what the clerk waits for before the screen answers. A page's slide
    // or a dialog's fade then runs to its end, untimed, before the next step.
    void step(const QString &kind, const std::function<void()> &action, const std::function<bool()> &done)
    {
        QElapsedTimer t;
        t.start();
        action();
        if (!QTest::qWaitFor(done, 10000)) {
            std::fprintf(stderr, "step %s of order %d did not finish\n", qPrintable(kind), order);
            std::exit(1);
        }
        waitForFrame(window);
        times[kind].append({order, t.nsecsElapsed() / 1e6});
        if (!QTest::qWaitFor([&] { return !stack->property("busy").toBool(); }, 5000))
            std::fprintf(stderr, "the page did not settle after %s\n", qPrintable(kind));
        QTest::qWait(kSettleMs);
    }
    static constexpr int kSettleMs = 50;
    void show(int destination, const QString &kind)
    {
        const QString page = QStringLiteral("page_%1").arg(destination);
        step(kind, [&] { nav->setProperty("currentIndex", destination); }, [&] {
            QQuickItem *p = findItem(window->contentItem(), page);
            return p && p->isVisible();
        });
    }
};

QString median(QList<double> v)
{
    if (v.isEmpty())
        return QStringLiteral("-");
    std::sort(v.begin(), v.end());
    return QString::number(v.at(v.size() / 2), 'f', 1) + QStringLiteral(" / ") + QString::number(v.constLast(), 'f', 1);
}

// What malloc holds in use, in MB (resident memory less what the allocator keeps free).
double heapInUseMb()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The decrypted pages the shop's connection keeps (bounded by its cache size), in MB.
double pageCacheMb(Db &db)
{
    int used = 0;
    int highest = 0;
    sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    return used / (1024.0 * 1024.0);
}

struct Memory {
    double resident = 0;
    double heap = 0;
    double pages = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    configureApplication();
    const int dayOrders = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    const int hour = std::max(1, dayOrders / 8);

    AppState &state = workingShopState(benchOrders(), QStringLiteral("bench-day-work"));
    Engine &engine = state.engine();
    // No message leaves the machine: the relay is a closed local port.
    engine.setSetting(SettingKey::relayUrl, QStringLiteral("http://127.0.0.1:9"));
    engine.setSetting(SettingKey::tourDone, QStringLiteral("1"));
    const qint64 item =
        engine.db().scalar(QStringLiteral("select id from items where active = 1 order by id limit 1")).toLongLong();
    // The customers the clerk picks, as the customer search gives them.
    QList<QVariantMap> customers;
    for (const Row &r : engine.db().query(QStringLiteral("select id, name, phone from customers order by id desc limit 50")))
        customers << QVariantMap{{QStringLiteral("id"), r.at(0)}, {QStringLiteral("name"), r.at(1)},
                                 {QStringLiteral("phone"), r.at(2)}, {QStringLiteral("credit"), 0}};

    Feedback feedback;
    StartupController startup;
    std::unique_ptr<QQmlApplicationEngine> qml;
    Day day;
    day.state = &state;
    day.window = openMainWindow(qml, startup, state, feedback, QSize(1280, 800));
    if (!day.window) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    QTest::qWait(500);
    const Memory atStart{residentMb(), heapInUseMb(), pageCacheMb(engine.db())};
    day.nav = day.window->findChild<QObject *>(QStringLiteral("navigation"));
    day.stack = day.window->findChild<QQuickItem *>(QStringLiteral("shellStack"));
    day.show(1, QStringLiteral("visit: new order"));
    QObject *desk = day.window->findChild<QObject *>(QStringLiteral("orderDesk"));
    if (!desk || !day.stack) {
        std::fprintf(stderr, "the new order page did not load\n");
        return 1;
    }

    QList<std::pair<qint64, QString>> made;   // id, scan token
    QMap<qint64, qint64> readyAt;               // order id -> when its first scan ran (ms)
    QElapsedTimer clock;
    clock.start();
    std::map<QString, Memory> memory;
    auto measure = [&] { return Memory{residentMb(), heapInUseMb(), pageCacheMb(engine.db())}; };
    for (int n = 0; n < dayOrders; ++n) {
        day.order = n;
        // The clerk makes the order on the new order page.
        const qint64 before = engine.db().scalar(QStringLiteral("select max(id) from orders")).toLongLong();
        QMetaObject::invokeMethod(desk, "pickCustomer", Q_ARG(QVariantMap, customers.at(n % customers.size())));
        QMetaObject::invokeMethod(desk, "addItem", Q_ARG(qint64, item));
        QMetaObject::invokeMethod(desk, "addItem", Q_ARG(qint64, item));
        QMetaObject::invokeMethod(desk, "setPaidNow", Q_ARG(bool, true));
        QObject *done = nullptr;
        day.step(QStringLiteral("create an order"), [&] { QMetaObject::invokeMethod(desk, "create"); }, [&] {
            done = day.window->findChild<QObject *>(QStringLiteral("orderDone"));
            return done && done->property("visible").toBool();
        });
        QMetaObject::invokeMethod(done, "close");
        if (!QTest::qWaitFor([&] { return !done->property("visible").toBool(); }))
            std::fprintf(stderr, "the order's dialog stayed open\n");
        const Row created = engine.db().query(QStringLiteral("select id, scan_token from orders where id > ? order by id"),
                                              {before}).constFirst();
        made.append({created.at(0).toLongLong(), created.at(1).toString()});

        // The reader marks an order of a while ago ready, and delivers an older one.
        if (n >= 3) {
            const auto [id, token] = made.at(n - 3);
            day.step(QStringLiteral("scan: ready"), [&] { readerTypes(day.window, token); }, [&] {
                return engine.db().scalar(QStringLiteral("select status from orders where id = ?"), {id}).toString()
                       == QLatin1String("ready");
            });
            readyAt.insert(id, clock.elapsed());
        }
        if (n >= 6) {
            const auto [id, token] = made.at(n - 6);
            // The reader's repeat window has passed since the first scan.
            while (clock.elapsed() - readyAt.value(id) < 3200)
                QTest::qWait(20);
            day.step(QStringLiteral("scan: order page"), [&] { readerTypes(day.window, token); }, [&] {
                return day.top()->objectName() == QLatin1String("orderDetail")
                       && day.top()->property("orderId").toLongLong() == id;
            });
            // The action card's form of the page on top (a replaced page may still be fading out).
            QObject *card = day.top()->findChild<QObject *>(QStringLiteral("orderActionsForm"));
            day.step(QStringLiteral("deliver"), [&] { QMetaObject::invokeMethod(card, "deliver"); }, [&] {
                return engine.db().scalar(QStringLiteral("select status from orders where id = ?"), {id}).toString()
                       == QLatin1String("delivered");
            });
            // Every few orders the clerk goes back; otherwise the next scan replaces the page.
            if (n % 4 == 0)
                day.step(QStringLiteral("back"), [&] {
                    QMetaObject::invokeMethod(findItem(day.top(), QStringLiteral("backButton")), "clicked");
                }, [&] { return day.top()->objectName().isEmpty(); });
        }
        // Between orders: a look at the orders list, the customers and the home page.
        if (n % 5 == 4) {
            if (day.stack->property("depth").toInt() > 1)
                QMetaObject::invokeMethod(findItem(day.top(), QStringLiteral("backButton")), "clicked");
            if (!QTest::qWaitFor([&] { return day.stack->property("depth").toInt() == 1; }))
                std::fprintf(stderr, "back did not return to the frame\n");
            day.show(2, QStringLiteral("visit: orders list"));
            day.show(3, QStringLiteral("visit: customers"));
            day.show(0, QStringLiteral("visit: home"));
            day.show(1, QStringLiteral("visit: new order"));
        }
        if (n + 1 == hour)
            memory[QStringLiteral("after the first hour")] = measure();
        if (n + 1 == dayOrders / 2)
            memory[QStringLiteral("in the middle")] = measure();
    }
    memory[QStringLiteral("at the end")] = measure();

    std::printf("A day of %d orders on the %d-order shop (%.0f s); an hour is %d orders\n", dayOrders, benchOrders(),
                clock.elapsed() / 1000.0, hour);
    std::printf("| Step (median / worst ms) | first hour | middle hour | last hour |\n|---|---|---|---|\n");
    const int middle = dayOrders / 2 - hour / 2;
    for (const auto &[kind, list] : day.times) {
        QList<double> first, mid, last;
        for (const auto &[n, ms] : list) {
            if (n < hour)
                first << ms;
            else if (n >= middle && n < middle + hour)
                mid << ms;
            else if (n >= dayOrders - hour)
                last << ms;
        }
        std::printf("| %s | %s | %s | %s |\n", qPrintable(kind), qPrintable(median(first)), qPrintable(median(mid)),
                    qPrintable(median(last)));
    }
    std::printf("\n| Memory (MB) | resident | heap in use | of which the page cache |\n|---|---|---|---|\n");
    memory[QStringLiteral("after start")] = atStart;
    for (const char *when : {"after start", "after the first hour", "in the middle", "at the end"}) {
        const Memory &m = memory[QString::fromLatin1(when)];
        std::printf("| %s | %.1f | %.1f | %.1f |\n", when, m.resident, m.heap, m.pages);
    }
    std::printf("\nStack depth at the end: %d\n", day.stack->property("depth").toInt());
    return 0;
}
