// The reports page on the 100 000-order shop: a period chosen until its figures
// are shown (read on the reader's own connection, off the window's thread, then
// laid into the page's models), and the longest the window's thread went without
// turning its event loop meanwhile (a 1 ms timer's widest gap): what the counter
// would wait.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_reports && LAUNDRY_BENCH_DATA=<folder with orders-100000> build-bench/bench/bench_reports

#include "app/app_state.h"
#include "app/report_reader.h"
#include "bench_shop.h"
#include "exports/export_job.h"
#include "reports/reports_screen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

const int kOrders = benchOrders();

AppState &shopState()
{
    static AppState &state = [] () -> AppState & {
        const QString folder = QStringLiteral("bench-reports-work");
        AppState &s = workingShopState(kOrders, folder);
        s.setDatabaseFile(workingShopFolder(folder) + QStringLiteral("/laundry.db"), shopKey(kOrders));
        return s;
    }();
    return state;
}

// Runs `choose` and turns the event loop until the screen has shown what it read;
// gives the widest gap between two ticks of a 1 ms timer meanwhile.
double chooseAndWait(ReportsScreen &screen, const std::function<void()> &choose)
{
    QEventLoop loop;
    QObject::connect(&screen, &ReportsScreen::loaded, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(1);
    QElapsedTimer gap;
    double widest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        widest = std::max(widest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    gap.start();
    tick.start();
    choose();
    if (screen.loading())
        loop.exec();
    widest = std::max(widest, gap.nsecsElapsed() / 1e6);
    return widest;
}

QString day(int back)
{
    return QDate::currentDate().addDays(-back).toString(QStringLiteral("d/M/yyyy"));
}

// Two periods of about the same length taken in turn, so that each choice reads.
void periodChange(benchmark::State &st, const std::function<void(ReportsScreen &, bool)> &choose)
{
    ReportsScreen screen;
    screen.setState(&shopState());
    chooseAndWait(screen, [] {});
    double stall = 0;
    bool flip = false;
    for (auto _ : st) {
        flip = !flip;
        stall = std::max(stall, chooseAndWait(screen, [&] { choose(screen, flip); }));
    }
    st.counters["window_stall_ms"] = stall;
}

void reportsMonth(benchmark::State &st)
{
    periodChange(st, [](ReportsScreen &s, bool flip) {
        s.chooseRange(day(flip ? 29 : 30), day(flip ? 0 : 1));
    });
}

void reportsYear(benchmark::State &st)
{
    periodChange(st, [](ReportsScreen &s, bool flip) {
        s.chooseRange(day(flip ? 364 : 365), day(flip ? 0 : 1));
    });
}

// A year's orders with their lines written as the export dialog writes them
// (read and written on the reader's connection), as Excel and as CSV.
void exportYearOrders(benchmark::State &st)
{
    const bool xlsx = st.range(0) == 1;
    QTemporaryDir folder;
    ExportRequest request;
    request.parts = {ExportPart::Orders};
    request.xlsx = xlsx;
    request.folder = folder.path();
    request.shopName = QStringLiteral("bench");
    request.to = QDate::currentDate().addDays(1).startOfDay().toMSecsSinceEpoch();
    request.from = QDate::currentDate().addDays(-364).startOfDay().toMSecsSinceEpoch();
    qint64 bytes = 0;
    for (auto _ : st) {
        const QStringList paths = shopState()
                                      .reportReader()
                                      .read<QStringList>([&](Db &db) {
                                          return writeExports(db, request, [] { return true; }, [](double) {});
                                      })
                                      .result();
        bytes = 0;
        for (const QString &path : paths)
            bytes += QFileInfo(path).size();
    }
    st.counters["bytes"] = double(bytes);
}

} // namespace

BENCHMARK(exportYearOrders)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(reportsMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(reportsYear)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    shopState(); // opened once, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
