// A reader scanning 1 000 invoices in a row on the 100 000-order shop: each code
// typed as key presses 1 ms apart into a window, through the application's event
// filter (ScannerListener) into the scan service, ended by Enter. Counted: codes
// lost (an order not made ready), codes doubled (an order made ready twice), and
// the time from the last key (Enter) to the order marked ready.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_scanning && build-bench/bench/bench_scanning

#include "app/app_state.h"
#include "bench_shop.h"
#include "domain/engine.h"
#include "domain/repository.h"
#include "scan/scanner_listener.h"
#include "vocabulary/settings.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QThread>
#include <QWindow>

#include <algorithm>

namespace {

const int kOrders = benchOrders();
constexpr int kCodes = 1000;

// The X key codes of the US keyboard's 1 to 9 and 0, and Enter.
quint32 digitKey(QChar c)
{
    return c == u'0' ? 19 : 9 + quint32(c.digitValue());
}
constexpr quint32 kEnterKey = 36;

void press(QWindow &window, int key, quint32 native, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, native, 0, 0, text);
    QCoreApplication::sendEvent(&window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, native, 0, 0, text);
    QCoreApplication::sendEvent(&window, &up);
}

// Waits a millisecond, as the reader does between keys.
void keyGap()
{
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() < 1000000)
        ;
}

void thousandScans(benchmark::State &st)
{
    AppState &app = workingShopState(kOrders, QStringLiteral("bench-scanning-work"));
    Db &db = app.engine().db();
    // No message leaves the machine: the relay points at a closed local port.
    app.engine().setSetting(SettingKey::relayUrl, QStringLiteral("http://127.0.0.1:9"));
    // The shop's orders in progress, topped up to 1 000 with new ones of a customer.
    QList<std::pair<qint64, QString>> orders;
    auto readInProgress = [&] {
        orders.clear();
        for (const Row &r : db.query(QStringLiteral(
                 "select id, scan_token from orders where status = 'in_progress' order by id limit %1").arg(kCodes)))
            orders.append({r.at(0).toLongLong(), r.at(1).toString()});
    };
    readInProgress();
    const qint64 item = db.scalar(QStringLiteral("select id from items where active = 1 order by id limit 1")).toLongLong();
    const qint64 customer = db.scalar(QStringLiteral("select min(id) from customers")).toLongLong();
    for (qsizetype n = orders.size(); n < kCodes; ++n)
        app.engine().createOrder({.customerId = customer, .lines = {{item, QStringLiteral("wash_iron"), 2}}});
    readInProgress();

    ScannerListener listener;
    listener.setState(&app);
    QWindow window;
    QList<double> latencies;
    for (auto _ : st) {
        for (const auto &[id, token] : std::as_const(orders)) {
            for (const QChar c : token) {
                press(window, c.unicode(), digitKey(c), QString(c));
                keyGap();
            }
            QElapsedTimer t;
            t.start();
            press(window, Qt::Key_Return, kEnterKey, QStringLiteral("\r"));
            latencies.append(t.nsecsElapsed() / 1e6);
            keyGap();
        }
    }
    QStringList ids;
    for (const auto &o : std::as_const(orders))
        ids << QString::number(o.first);
    const QString in = ids.join(u',');
    const qint64 ready = db.scalar(QStringLiteral("select count(*) from orders where status = 'ready' and id in (%1)").arg(in)).toLongLong();
    const qint64 scans = db.scalar(QStringLiteral("select count(*) from order_history where source = 'scan' and "
                                                  "to_status = 'ready' and order_id in (%1)").arg(in)).toLongLong();
    std::sort(latencies.begin(), latencies.end());
    st.counters["codes"] = double(orders.size());
    st.counters["lost"] = double(orders.size() - ready);
    st.counters["doubled"] = double(scans - ready);
    st.counters["median_ms"] = latencies.isEmpty() ? 0 : latencies.at(latencies.size() / 2);
    st.counters["p99_ms"] = latencies.isEmpty() ? 0 : latencies.at(latencies.size() * 99 / 100);
    st.counters["max_ms"] = latencies.isEmpty() ? 0 : latencies.constLast();
}

} // namespace

BENCHMARK(thousandScans)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    workingShopState(kOrders, QStringLiteral("bench-scanning-work")); // opened once, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
