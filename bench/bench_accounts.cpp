// The debts and subscriptions pages on the 100 000-order shop (20 000 customers),
// each opened (a fresh backend reading and filling its models) next to the bare
// repository reads it makes.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_accounts && LAUNDRY_BENCH_DATA=<folder with orders-100000> build-bench/bench/bench_accounts

#include "app/app_state.h"
#include "bench_shop.h"
#include "accounts/debt_list.h"
#include "domain/repository.h"
#include "accounts/subscriptions_screen.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>

namespace {

const int kOrders = benchOrders();

// A working copy of the generated shop under an application state, as the window has it.
AppState &shopState() { return workingShopState(kOrders, QStringLiteral("bench-accounts-work")); }

void debtsOpen(benchmark::State &st)
{
    for (auto _ : st) {
        DebtList debts;
        debts.setState(&shopState());
        benchmark::DoNotOptimize(debts.rows()->count());
    }
}

void debtsOpenBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    for (auto _ : st)
        benchmark::DoNotOptimize(repo.debtors());
}

void subscriptionsOpen(benchmark::State &st)
{
    for (auto _ : st) {
        SubscriptionsScreen board;
        board.setState(&shopState());
        benchmark::DoNotOptimize(board.customers()->count());
    }
}

void subscriptionsOpenBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    for (auto _ : st) {
        benchmark::DoNotOptimize(repo.plans());
        benchmark::DoNotOptimize(repo.customers({.onlyWithCredit = true}));
    }
}

} // namespace

BENCHMARK(debtsOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(debtsOpenBare)->Unit(benchmark::kMillisecond);
BENCHMARK(subscriptionsOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(subscriptionsOpenBare)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    AppState &state = shopState(); // opened once, before any timing
    std::printf("debtors %lld, customers with credit %lld\n",
                qint64(state.repo().debtors().size()),
                qint64(state.repo().customers({.onlyWithCredit = true}).size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
