// Start-up of the real application on the 100 000-order demo shop (or the size in
// LAUNDRY_BENCH_ORDERS) next to a bare
// Qt Quick Material window: each iteration starts a fresh process and times it
// from the start until it reports its first frame (startup_probe: the first frame
// that shows the home page; bare_window: its first frame at all). The process
// then quits; its shutdown is not counted.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_startup
//   build-bench/bench/bench_startup --benchmark_repetitions=5
//
// startup/paired starts the two in turn and reports each pair's ratio (ratio), the
// figure to quote on a machine whose speed drifts.
//
// The shop is a copy of bench-data/orders-100000 (see bench_shop.h) in a folder
// that stands in for the user's data folder (XDG_DATA_HOME), with its key sealed
// for this machine and the relay pointed at a closed loopback port, so nothing
// leaves the machine. `bench_startup --prepare <folder>` only makes that folder,
// for timing the probe with another tool:
//   XDG_DATA_HOME=<folder> QT_QPA_PLATFORM=offscreen build-bench/bench/startup_probe

#include "app/startup.h"
#include "bench_shop.h"
#include "domain/engine.h"
#include "vocabulary/settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// `xdgDataHome` as the user's data folder root, holding the shop where the
// application looks for it.
void prepare(const QString &xdgDataHome)
{
    const QString folder = xdgDataHome + QStringLiteral("/Lumara/LumaraLaundry");
    copyShopForThisMachine(benchOrders(), folder);
    Engine engine(openShopDatabase(DataFiles(folder), *platform::systemKeyProtector(), wallClock()), wallClock());
    engine.setSetting(SettingKey::relayUrl, QStringLiteral("http://127.0.0.1:9"));
}

QProcessEnvironment childEnvironment(const QString &xdgDataHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), xdgDataHome + QStringLiteral("/runtime"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Seconds from starting `program` until it prints its line.
double timeToFirstLine(const QString &program, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, {});
    QByteArray out;
    while (!out.contains('\n')) {
        if (!child.waitForReadyRead(30000))
            throw std::runtime_error(program.toStdString() + " never reported its frame");
        out += child.readAllStandardOutput();
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " did not quit cleanly");
    return seconds;
}

struct Setup {
    QTemporaryDir home;
    QProcessEnvironment env;
    Setup()
    {
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        prepare(home.path());
        env = childEnvironment(home.path());
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void startUp(benchmark::State &state, const char *executable)
{
    const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(executable);
    const QProcessEnvironment env = setup().env;
    timeToFirstLine(program, env); // a warm-up: files in the page cache for both
    for (auto _ : state) {
        try {
            state.SetIterationTime(timeToFirstLine(program, env));
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}

// The two in turn, application then bare window, each pair's ratio taken at once:
// on a machine whose speed drifts (a shared virtual machine) the pairs keep the
// ratio meaningful where two separate runs would compare different moments.
void startUpPaired(benchmark::State &state)
{
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString app = dir + QStringLiteral("startup_probe");
    const QString bare = dir + QStringLiteral("bare_window");
    const QProcessEnvironment env = setup().env;
    timeToFirstLine(app, env);
    timeToFirstLine(bare, env);
    double appSum = 0, bareSum = 0, ratioSum = 0;
    for (auto _ : state) {
        try {
            const double a = timeToFirstLine(app, env);
            const double b = timeToFirstLine(bare, env);
            state.SetIterationTime(a);
            appSum += a;
            bareSum += b;
            ratioSum += a / b;
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["app_ms"] = appSum / n * 1e3;
    state.counters["bare_ms"] = bareSum / n * 1e3;
    state.counters["ratio"] = ratioSum / n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0) {
        const QString home = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
        prepare(home);
        std::printf("XDG_DATA_HOME=%s\n", qPrintable(home));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("startup/app_home_drawn", startUp, "startup_probe")
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("startup/bare_material_window", startUp, "bare_window")
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("startup/paired", startUpPaired)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
