// Rendering one invoice of a 20-line order: the roll receipt, the A4 receipt and
// the colour invoice, each from layout to PNG bytes, plus the two PDFs as the
// print and WhatsApp actions build them (reading the order included).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_printing && build-bench/bench/bench_printing

#include "domain/repository.h"
#include "vocabulary/settings.h"
#include "printing/color_invoice.h"
#include "printing/invoice_pdf.h"
#include "printing/png_writer.h"
#include "printing/receipt_renderer.h"
#include "storage/catalogue.h"
#include "storage/schema.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>

namespace {

// Measures how long an invoice takes to lay out, render, encode as PNG and build as a PDF, against
// a shop held in memory. One shared fixture seeds the database, creates a paid order and keeps
// both the order and the invoice data taken from it. The rendering and layout benchmarks reuse
// that prepared data, while the PDF ones go back to the database by order id on every pass. Member
// order matters: the clock value initialises the engine, and the repository is built on the
// engine. The engine's clock captures this object's address, so the fixture must stay where it was
// built.
struct Counter {
    qint64 now = 1765000000000;
    Engine engine;
    Repository repo{engine};
    OrderDetail order;
    InvoiceData data;

    // Static because it runs while the engine member is still being initialised. The creation
    // script comes first, so the defaults have tables to go into.
    static Db database(qint64 now)
    {
        Db db = Db::open(QStringLiteral(":memory:"));
        db.exec(QString::fromUtf8(kCreationScript));
        addLayoutFunctions(db);
        seedDefaults(db, now);
        return db;
    }

    Counter() : engine(database(now), [this] { return now; })
    {
        engine.setSetting(SettingKey::laundryName, QStringLiteral("مغسلة لومارا"));
        engine.setSetting(SettingKey::locationText, QStringLiteral("الرياض، حي الملقا، طريق أنس بن مالك"));
        engine.setSetting(SettingKey::phone, QStringLiteral("0114567890"));
        engine.setSetting(SettingKey::invoiceFooter, QStringLiteral("شكراً لزيارتكم"));
        engine.db().run(QStringLiteral("insert into customers (name, phone, whatsapp_opt_in, created_at) "
                                       "values ('سارة القحطاني', '512345678', 1, ?)"),
                        {now});
        // Read straight after the customer insert, before createOrder can add rows of its own.
        const qint64 customer = engine.db().lastInsertId();
        // Twenty lines over several service types, as a busy family order looks.
        QList<LineInput> lines;
        // The fixed ordering picks the same rows on every run. Quantities cycle with the number of
        // lines already added: 1, 2, 3, 1 and so on, so twenty lines hold 39 pieces. Fewer price
        // rows would give a shorter order.
        for (const Row &r : engine.db().query(QStringLiteral("select item_id, service_type from item_prices "
                                                             "order by service_type, item_id limit 20")))
            lines << LineInput{r.integer(u"item_id"), r.text(u"service_type"), 1 + lines.size() % 3};
        const qint64 id = engine
                              .createOrder({.customerId = customer,
                                            .lines = lines,
                                            .discount = 500,
                                            .notes = QStringLiteral("بدون نشاء للثياب البيضاء"),
                                            .special = {{"starch", "light"}, {"finish", "hang"}},
                                            .payNow = true})
                              .orderId;
        // Dereferenced unchecked, relying on the order having just been created.
        order = *repo.orderDetail(id);
        data = InvoiceData::from(engine, order);
    }
};

Counter &counter()
{
    // Built on the first call, which comes from a benchmark body before its timed loop, so the
    // setup stays out of the figures.
    static Counter c;
    return c;
}

void BM_RollReceipt(benchmark::State &state)
{
    const InvoiceData &data = counter().data;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderInvoice(data, false));
}
BENCHMARK(BM_RollReceipt)->Unit(benchmark::kMillisecond);

void BM_A4Receipt(benchmark::State &state)
{
    const InvoiceData &data = counter().data;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderInvoice(data, true));
}
BENCHMARK(BM_A4Receipt)->Unit(benchmark::kMillisecond);

void BM_ColourInvoice(benchmark::State &state)
{
    const InvoiceData &data = counter().data;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderColorInvoice(data));
}
BENCHMARK(BM_ColourInvoice)->Unit(benchmark::kMillisecond);

// The layouts alone: text shaping and placing, no pixels.
void BM_RollReceiptLayout(benchmark::State &state)
{
    const InvoiceData &data = counter().data;
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutReceipt(data, false));
}
BENCHMARK(BM_RollReceiptLayout)->Unit(benchmark::kMillisecond);

void BM_ColourInvoiceLayout(benchmark::State &state)
{
    const InvoiceData &data = counter().data;
    for (auto _ : state)
        benchmark::DoNotOptimize(layoutColorInvoice(data));
}
BENCHMARK(BM_ColourInvoiceLayout)->Unit(benchmark::kMillisecond);

// The colour invoice split in its two halves: drawing the image, and encoding it.
void BM_ColourInvoiceImage(benchmark::State &state)
{
    // Layout runs inside the loop too, so compare with BM_ColourInvoiceLayout to estimate the
    // drawing alone.
    const InvoiceData &data = counter().data;
    for (auto _ : state)
        benchmark::DoNotOptimize(colorInvoiceImage(layoutColorInvoice(data)));
}
BENCHMARK(BM_ColourInvoiceImage)->Unit(benchmark::kMillisecond);

void BM_ColourInvoicePng(benchmark::State &state)
{
    // Drawn once ahead of the loop, leaving only the encoding timed.
    const QImage image = colorInvoiceImage(layoutColorInvoice(counter().data));
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePng(image));
}
BENCHMARK(BM_ColourInvoicePng)->Unit(benchmark::kMillisecond);

void BM_PrintPdf(benchmark::State &state)
{
    Counter &c = counter();
    // Passes the stored id rather than the stored order, so each pass pays for a fresh read.
    for (auto _ : state)
        benchmark::DoNotOptimize(buildInvoicePdf(c.engine, *c.repo.orderDetail(c.order.row.id)));
}
BENCHMARK(BM_PrintPdf)->Unit(benchmark::kMillisecond);

void BM_ColourPdf(benchmark::State &state)
{
    Counter &c = counter();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildColorInvoicePdf(c.engine, *c.repo.orderDetail(c.order.row.id)));
}
BENCHMARK(BM_ColourPdf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so anything left is a mistyped option and
    // ends the run with 1. For example, --benchmark_filter=Pdf is accepted and runs just the two
    // PDF benchmarks.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
