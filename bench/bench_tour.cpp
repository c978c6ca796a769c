// The guided tour on the 100 000-order shop: a tap on "التالي" (the next step
// made current and its card placed), and the tap that ends the tour, which
// stores that the tour was seen while the pages the clerk has visited listen to
// the state, next to that one settings write alone.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_tour && build-bench/bench/bench_tour

#include "app/app_state.h"
#include "bench_shop.h"
#include "customers/customer_list.h"
#include "accounts/debt_list.h"
#include "domain/engine.h"
#include "home/home_screen.h"
#include "shell/navigation.h"
#include "orders/order_list.h"
#include "accounts/subscriptions_screen.h"
#include "shell/tour.h"
#include "vocabulary/settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

const int kOrders = benchOrders();

AppState &shopState() { return workingShopState(kOrders, QStringLiteral("bench-tour-work")); }

void nextStep(benchmark::State &st)
{
    AppTour tour;
    tour.setState(&shopState());
    tour.setViewSize({1280, 800});
    tour.setCardSize({330, 180});
    const QList<AppTour::Step> steps = Navigation::tourSteps(true);
    tour.run(steps);
    int i = 0;
    for (auto _ : st) {
        if (++i % steps.size() == 0)
            tour.run(steps);
        else
            tour.next();
        tour.setTargetRect({1220, 160 + 54.0 * tour.index(), 24, 24});
        benchmark::DoNotOptimize(tour.tipPosition());
    }
}

// The pages of the tour's walk, alive as the window keeps them.
void tourEnd(benchmark::State &st)
{
    AppState &app = shopState();
    HomeScreen home;
    OrderList orders;
    CustomerList customers;
    SubscriptionsScreen plans;
    DebtList debts;
    for (ScreenBackend *page : std::initializer_list<ScreenBackend *>{&home, &orders, &customers, &plans, &debts})
        page->setState(&app);
    AppTour tour;
    tour.setState(&app);
    const QList<AppTour::Step> steps = Navigation::tourSteps(true);
    for (auto _ : st) {
        st.PauseTiming();
        tour.run(steps);
        st.ResumeTiming();
        tour.skip();
    }
}

void tourEndBare(benchmark::State &st)
{
    Engine &engine = shopState().engine();
    for (auto _ : st)
        engine.setSetting(SettingKey::tourDone, QStringLiteral("1"));
}

} // namespace

BENCHMARK(nextStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(tourEnd)->Unit(benchmark::kMillisecond);
BENCHMARK(tourEndBare)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    shopState(); // opened once, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
