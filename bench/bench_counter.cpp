// The counter on the 100 000-order shop: one tap on a tile to the cart, its lines,
// the grid and the totals updated; a keystroke in the item search; and the full
// read the screen makes on each notification of the state (the active catalogue,
// its categories and the shop's settings), next to the bare repository reads.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_counter && build-bench/bench/bench_counter

#include "app/app_state.h"
#include "bench_shop.h"
#include "domain/repository.h"
#include "counter/new_order_screen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>


namespace {

const int kOrders = benchOrders();

AppState &shopState() { return workingShopState(kOrders, QStringLiteral("bench-counter-work")); }

// A tap on a tile, then its remove button, in turn, with a cart of eight lines.
void tileTap(benchmark::State &st)
{
    NewOrderScreen desk;
    desk.setState(&shopState());
    const QList<RecordListModel::Row> tiles = desk.items()->rows();
    for (int i = 0; i < 8 && i < tiles.size(); ++i)
        desk.addItem(tiles.at(i).at(0).toLongLong());
    const qint64 item = tiles.at(0).at(0).toLongLong();
    int i = 0;
    for (auto _ : st) {
        if (i++ & 1)
            desk.takeItem(item);
        else
            desk.addItem(item);
        benchmark::DoNotOptimize(desk.totals().total);
    }
}

// Typing the second letter of an item's name and taking it back, in turn.
void itemSearchKeystroke(benchmark::State &st)
{
    NewOrderScreen desk;
    desk.setState(&shopState());
    const QString typed[2] = {QStringLiteral("ث"), QStringLiteral("ثو")};
    int i = 0;
    for (auto _ : st) {
        desk.setSearch(typed[i++ & 1]);
        benchmark::DoNotOptimize(desk.items()->count());
    }
}

// What every notification of the state costs the screen.
void notification(benchmark::State &st)
{
    NewOrderScreen desk;
    desk.setState(&shopState());
    for (auto _ : st) {
        shopState().notify();
        benchmark::DoNotOptimize(desk.items()->count());
    }
}

void notificationBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    Engine &engine = shopState().engine();
    for (auto _ : st) {
        benchmark::DoNotOptimize(repo.items(true));
        benchmark::DoNotOptimize(repo.categories());
        benchmark::DoNotOptimize(engine.setting(QStringLiteral("disabled_services")));
        benchmark::DoNotOptimize(engine.setting(QStringLiteral("pay_methods")));
    }
}

} // namespace

BENCHMARK(tileTap)->Unit(benchmark::kMicrosecond);
BENCHMARK(itemSearchKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(notification)->Unit(benchmark::kMicrosecond);
BENCHMARK(notificationBare)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
