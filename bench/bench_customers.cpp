// The customers screens on the 100 000-order shop (20 000 customers), each next
// to the bare repository read it makes: one keystroke in the search to the list
// updated, the page opened with an empty search (its first screenful read and laid
// into a fresh model; the whole list then comes a part per turn of the event loop,
// timed by pageFilled), and a customer's page opened.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_customers && build-bench/bench/bench_customers

#include "app/app_state.h"
#include "bench_shop.h"
#include "customers/customer_detail_screen.h"
#include "customers/customer_list.h"
#include "domain/repository.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>


namespace {

const int kOrders = benchOrders();

// A working copy of the generated shop under an application state, as the window has it.
AppState &shopState() { return workingShopState(kOrders, QStringLiteral("bench-customers-work")); }

// The customer with the most orders: the fullest customer page.
qint64 busiestCustomer()
{
    return shopState().engine().db().scalar(QStringLiteral(
        "select customer_id from orders where customer_id is not null group by customer_id order by count(*) desc limit 1"))
        .toLongLong();
}

// Typing the third letter of a name and taking it back, in turn.
const QString kTyped[2] = {QStringLiteral("فه"), QStringLiteral("فهد")};

void searchKeystroke(benchmark::State &st)
{
    CustomerList search;
    search.setState(&shopState());
    int i = 0;
    for (auto _ : st) {
        search.setQuery(kTyped[i++ & 1]);
        benchmark::DoNotOptimize(search.rows()->count());
    }
}

void searchKeystrokeBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    int i = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(repo.customers({.query = kTyped[i++ & 1]}));
}

void pageOpen(benchmark::State &st)
{
    for (auto _ : st) {
        CustomerList search;
        search.setState(&shopState());
        benchmark::DoNotOptimize(search.rows()->count());
    }
}

// The whole list in the model, part after part through the event loop as the
// window gets it; longestTurnMs is the longest single turn (one part), which is
// what the counter can wait for while the list fills.
void pageFilled(benchmark::State &st)
{
    const int total = int(shopState().engine().db().scalar(QStringLiteral("select count(*) from customers")).toLongLong());
    double longest = 0;
    for (auto _ : st) {
        CustomerList search;
        search.setState(&shopState());
        while (search.rows()->count() < total) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        }
    }
    st.counters["longestTurnMs"] = longest;
}

void pageOpenBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    for (auto _ : st)
        benchmark::DoNotOptimize(repo.customers());
}

void detailOpen(benchmark::State &st)
{
    const int id = int(busiestCustomer());
    for (auto _ : st) {
        CustomerDetailScreen detail;
        detail.setCustomerId(id);
        detail.setState(&shopState());
        benchmark::DoNotOptimize(detail.orders()->count());
    }
}

void detailOpenBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    const qint64 id = busiestCustomer();
    for (auto _ : st) {
        const auto customer = repo.customer(id);
        benchmark::DoNotOptimize(repo.lots(id));
        benchmark::DoNotOptimize(repo.orders(customer->phone));
        benchmark::DoNotOptimize(repo.ledger(id));
    }
}

} // namespace

BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(searchKeystrokeBare)->Unit(benchmark::kMillisecond);
BENCHMARK(pageOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(pageOpenBare)->Unit(benchmark::kMillisecond);
BENCHMARK(pageFilled)->Unit(benchmark::kMillisecond);
BENCHMARK(detailOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(detailOpenBare)->Unit(benchmark::kMillisecond);


int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    shopState(); // opened once, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
