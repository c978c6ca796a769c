// The settings' laundry tab on the 100 000-order shop: the tab opened (the
// shop's details, the version card and the tax card read), and a month chosen in
// the tax report, each next to the bare reads it makes.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_settings && build-bench/bench/bench_settings

#include "app/app_state.h"
#include "bench_shop.h"
#include "domain/engine.h"
#include "domain/repository.h"
#include "settings/laundry_form.h"
#include "settings/tax_form.h"
#include "settings/tax_report_model.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>

namespace {

const int kOrders = benchOrders();

AppState &shopState() { return workingShopState(kOrders, QStringLiteral("bench-settings-work")); }

void tabOpen(benchmark::State &st)
{
    for (auto _ : st) {
        LaundryForm form;
        form.setState(&shopState());
        TaxForm tax;
        tax.setState(&shopState());
        benchmark::DoNotOptimize(tax.body());
    }
}

void tabOpenBare(benchmark::State &st)
{
    AppState &app = shopState();
    for (auto _ : st) {
        benchmark::DoNotOptimize(app.engine().setting(QStringLiteral("laundry_name")));
        benchmark::DoNotOptimize(app.updateAvailable());
        benchmark::DoNotOptimize(app.engine().tax());
    }
}

// The two latest months in turn: the report read and its rows laid out.
void reportMonth(benchmark::State &st)
{
    TaxReportModel view;
    view.setState(&shopState());
    int i = 0;
    for (auto _ : st) {
        view.setMonth(++i & 1);
        benchmark::DoNotOptimize(view.rows()->count());
    }
}

void reportMonthBare(benchmark::State &st)
{
    AppState &app = shopState();
    const QList<QDate> months = reportMonths(QDateTime::fromMSecsSinceEpoch(app.engine().clock()).date());
    int i = 0;
    for (auto _ : st) {
        const QDate from = months.at(++i & 1);
        benchmark::DoNotOptimize(app.repo().taxReport(from.startOfDay().toMSecsSinceEpoch(),
                                                      from.addMonths(1).startOfDay().toMSecsSinceEpoch()));
    }
}

} // namespace

BENCHMARK(tabOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(tabOpenBare)->Unit(benchmark::kMillisecond);
BENCHMARK(reportMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(reportMonthBare)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    shopState(); // opened once, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
