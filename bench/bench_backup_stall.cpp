// An automatic backup of the 100 000-order shop as the counter lives it: the
// backup started from the counter's thread (the service's checks, the copy on the
// thread pool, the outcome stored back on the counter's thread), while a 1 ms
// timer on that thread measures the longest time its event loop went without
// running. The target is no stall longer than a frame (16 ms).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_backup_stall && build-bench/bench/bench_backup_stall --benchmark_repetitions=3

#include "app/app_state.h"
#include "app/backup_service.h"
#include "bench_shop.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

const int kOrders = benchOrders();
const QString kFolderName = QStringLiteral("bench-backup-stall");

struct Shop {
    AppState &state;
    QTemporaryDir folder;

    Shop() : state(workingShopState(kOrders, kFolderName))
    {
        state.setDatabaseFile(QDir(workingShopFolder(kFolderName)).filePath(QStringLiteral("laundry.db")), shopKey(kOrders));
        QFuture<QString> first = state.backups().configure(folder.path(), QStringLiteral("ورد الربيع 2026"), 3);
        if (!QTest::qWaitFor([&] { return first.isFinished(); }, 120000) || first.isCanceled())
            throw std::runtime_error("the first backup did not finish");
        first.result();
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

void automaticBackup(benchmark::State &st)
{
    BackupService &backups = shop().state.backups();
    double worstStall = 0;
    for (auto _ : st) {
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 t = clock.nsecsElapsed();
            longest = std::max(longest, t - last);
            last = t;
        });
        clock.start();
        probe.start();
        QFuture<QString> backup = backups.backupNow();
        // A plain event loop: QTest's waiting sleeps between rounds, which would
        // itself look like a stall.
        QEventLoop loop;
        QFutureWatcher<QString> watcher;
        QObject::connect(&watcher, &QFutureWatcher<QString>::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(backup);
        if (!backup.isFinished())
            loop.exec();
        const qint64 t = clock.nsecsElapsed();
        longest = std::max(longest, t - last);
        probe.stop();
        backup.result(); // a failure ends the run
        worstStall = std::max(worstStall, longest / 1e6);
    }
    st.counters["longest_stall_ms"] = worstStall;
}

} // namespace

BENCHMARK(automaticBackup)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    shop(); // opened and set up once, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
