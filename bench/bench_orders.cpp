// The orders screens on the 100 000-order shop (20 000 customers), each next to
// the bare repository reads it makes: one keystroke in the orders search to the
// list updated, the list read again after a write elsewhere, and an order's page
// opened (its own backend and the on-screen invoice's).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_orders && build-bench/bench/bench_orders

#include "app/app_state.h"
#include "bench_shop.h"
#include "domain/repository.h"
#include "orders/invoice_card.h"
#include "orders/order_list.h"
#include "orders/order_actions_form.h"
#include "orders/order_detail_screen.h"
#include "printing/invoice_content.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

const int kOrders = benchOrders();

AppState &shopState() { return workingShopState(kOrders, QStringLiteral("bench-orders-work")); }

// Typing the third letter of a name and taking it back, in turn.
const QString kTyped[2] = {QStringLiteral("فه"), QStringLiteral("فهد")};

// The newest tax order of a customer that holds credit: the fullest page.
qint64 fullestOrder()
{
    return shopState().engine().db().scalar(QStringLiteral(
        "select max(id) from orders where invoice_kind = 'simplified' and customer_id in "
        "(select customer_id from credit_lots where status = 'active' and remaining > 0)")).toLongLong();
}

void searchKeystroke(benchmark::State &st)
{
    OrderList list;
    list.setState(&shopState());
    int i = 0;
    for (auto _ : st) {
        list.setQuery(kTyped[i++ & 1]);
        benchmark::DoNotOptimize(list.rows()->count());
    }
}

void searchKeystrokeBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    int i = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(repo.orders(kTyped[i++ & 1]));
}

// The list as it stands when the clerk comes back to it: no search, all statuses,
// read again because something was written elsewhere.
void statusChip(benchmark::State &st)
{
    OrderList list;
    list.setState(&shopState());
    int i = 0;
    for (auto _ : st) {
        list.setStatus(i++ & 1 ? QStringLiteral("delivered") : QStringLiteral("ready"));
        benchmark::DoNotOptimize(list.rows()->count());
    }
}

void statusChipBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    int i = 0;
    for (auto _ : st)
        benchmark::DoNotOptimize(repo.orders(QString(), i++ & 1 ? QStringLiteral("delivered") : QStringLiteral("ready")));
}

void listAfterWrite(benchmark::State &st)
{
    OrderList list;
    list.setState(&shopState());
    for (auto _ : st) {
        shopState().notify();
        benchmark::DoNotOptimize(list.rows()->count());
    }
}

void listAfterWriteBare(benchmark::State &st)
{
    Repository &repo = shopState().repo();
    for (auto _ : st)
        benchmark::DoNotOptimize(repo.orders());
}

void orderOpen(benchmark::State &st)
{
    const qint64 id = fullestOrder();
    for (auto _ : st) {
        OrderDetailScreen page;
        page.setOrderId(id);
        page.setState(&shopState());
        OrderActionsForm card;
        card.setState(&shopState());
        card.setPage(&page);
        InvoiceCard invoice;
        invoice.setState(&shopState());
        invoice.setPage(&page);
        benchmark::DoNotOptimize(page.history()->count());
    }
}

// What the page cannot do without: the order read once and the invoice laid out.
void orderOpenBare(benchmark::State &st)
{
    AppState &app = shopState();
    const qint64 id = fullestOrder();
    for (auto _ : st) {
        const std::optional<OrderDetail> order = app.repo().orderDetail(id);
        benchmark::DoNotOptimize(invoiceContent(InvoiceData::from(app.engine(), *order)));
    }
}

} // namespace

BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(searchKeystrokeBare)->Unit(benchmark::kMillisecond);
BENCHMARK(statusChip)->Unit(benchmark::kMillisecond);
BENCHMARK(statusChipBare)->Unit(benchmark::kMillisecond);
BENCHMARK(listAfterWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(listAfterWriteBare)->Unit(benchmark::kMillisecond);
BENCHMARK(orderOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(orderOpenBare)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    shopState(); // opened once, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
