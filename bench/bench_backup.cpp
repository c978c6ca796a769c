// Backups of the 100 000-order shop: the backup written (a snapshot copy into a
// database keyed with the backup key, then the header and the copy into the
// file), the file inspected (header, key derivation, working copy, integrity
// check, summary) and a restore prepared (the same checks, then a copy keyed with
// another machine's key, counted and checked). The working copy stays open under
// an application state meanwhile, as it is in the shop. Each takes seconds.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_backup && build-bench/bench/bench_backup --benchmark_repetitions=3

#include "app/app_state.h"
#include "bench_shop.h"
#include "storage/backup.h"
#include "storage/db_security.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace {

const int kOrders = benchOrders();
const QString kFolderName = QStringLiteral("bench-backup-work");
const QString kPassphrase = QStringLiteral("ورد الربيع 2026");

struct Setup {
    QString livePath;
    QString liveKey;
    BackupKey backupKey; // derived once: the derivation is timed by the inspection only
    QTemporaryDir out;   // removed at exit with every file written
    QString backup;      // written once before any timing, read by the inspection and the restore
    QString restoreKey;  // the other machine's key

    Setup()
    {
        workingShopState(kOrders, kFolderName);
        livePath = QDir(workingShopFolder(kFolderName)).filePath(QStringLiteral("laundry.db"));
        liveKey = shopKey(kOrders);
        backupKey = newBackupKey(kPassphrase);
        if (!out.isValid())
            throw std::runtime_error("no temporary folder");
        backup = out.filePath(QStringLiteral("shop") + kBackupSuffix);
        writeBackup(livePath, liveKey, backupKey, backup);
        restoreKey = DbSecurity::generateKey();
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void backupWrite(benchmark::State &st)
{
    Setup &s = setup();
    const QString target = s.out.filePath(QStringLiteral("written") + kBackupSuffix);
    for (auto _ : st)
        writeBackup(s.livePath, s.liveKey, s.backupKey, target);
    st.counters["file_MB"] = double(QFileInfo(target).size()) / (1024 * 1024);
    QFile::remove(target);
}

void backupInspect(benchmark::State &st)
{
    Setup &s = setup();
    for (auto _ : st) {
        const BackupSummary summary = inspectBackup(s.backup, kPassphrase, s.out.path());
        if (summary.orders != kOrders)
            st.SkipWithError("the backup does not hold the shop's orders");
        benchmark::DoNotOptimize(summary);
    }
}

void restorePrepare(benchmark::State &st)
{
    Setup &s = setup();
    const QString restored = s.out.filePath(QStringLiteral("laundry.db.restore"));
    for (auto _ : st)
        benchmark::DoNotOptimize(prepareRestore(s.backup, kPassphrase, s.restoreKey, restored, 1765000000000));
    QFile::remove(restored);
}

} // namespace

BENCHMARK(backupWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(backupInspect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(restorePrepare)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const Setup &s = setup(); // the shop opened and the backup written once, before any timing
    std::fprintf(stderr, "backup file: %lld bytes (database %lld bytes)\n", QFileInfo(s.backup).size(),
                 QFileInfo(s.livePath).size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
