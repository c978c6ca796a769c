// Counter operations and screen reads on demo shops of 1 000 and 100 000 orders
// (20 000 customers), each next to its floor: the same SQL statements run
// straight on the same SQLCipher connection, without our wrapper, records or
// rules. Shops are generated once into bench-data/ next to the executable (or
// $LAUNDRY_BENCH_DATA) and copied before every run, so writes never pile up.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAUNDRY_BUILD_BENCH=ON
//   ninja -C build-bench bench_domain && build-bench/bench/bench_domain

#include "support/signing_unit.h"
#include "app/startup.h"
#include "bench_shop.h"
#include "domain/period_report.h"
#include "domain/repository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <memory>

// The test shop's complete seller (tests/support/shop.h, whose Shop is not this one).
void enableTaxOn(Engine &engine);

namespace {

struct Shop {
    QString folder;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Repository> repo;
    sqlite3 *raw() { return engine->db().handle(); }
};

// A fresh working copy of the generated shop, opened like the application opens it.
Shop &openShop(int orders)
{
    static std::map<int, Shop> shops;
    auto it = shops.find(orders);
    if (it != shops.end())
        return it->second;
    const QString source = shopFolder(orders);
    Shop shop;
    shop.folder = benchDataRoot() + QStringLiteral("/work-%1").arg(orders);
    QDir(shop.folder).removeRecursively();
    QDir().mkpath(shop.folder);
    for (const char *f : {"laundry.db", "laundry.key"})
        QFile::copy(source + QLatin1Char('/') + QLatin1String(f), shop.folder + QLatin1Char('/') + QLatin1String(f));
    shop.engine = std::make_unique<Engine>(openShopDatabase(DataFiles(shop.folder), benchProtector(), wallClock()), wallClock());
    shop.repo = std::make_unique<Repository>(*shop.engine);
    return shops.emplace(orders, std::move(shop)).first->second;
}

// ---------------------------------------------------------------- the floor: bare SQLite

class Raw {
public:
    Raw(sqlite3 *db, const char *sql) : db_(db)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Raw() { sqlite3_finalize(s_); }
    Raw &bind(int i, sqlite3_int64 v) { sqlite3_bind_int64(s_, i, v); return *this; }
    Raw &bind(int i, const char *t) { sqlite3_bind_text(s_, i, t, -1, SQLITE_TRANSIENT); return *this; }
    // Steps through every row touching each column, as a reader must; returns a checksum.
    sqlite3_int64 drain()
    {
        sqlite3_int64 sum = 0;
        int rc;
        while ((rc = sqlite3_step(s_)) == SQLITE_ROW)
            for (int c = 0, n = sqlite3_column_count(s_); c < n; ++c)
                sum += sqlite3_column_type(s_, c) == SQLITE_TEXT ? sqlite3_column_bytes(s_, c) : sqlite3_column_int64(s_, c);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        return sum;
    }
    sqlite3_int64 one()
    {
        sqlite3_int64 v = sqlite3_step(s_) == SQLITE_ROW ? sqlite3_column_int64(s_, 0) : 0;
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        return v;
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *s_ = nullptr;
};

void rawExec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

#define PIECES "(select coalesce(sum(qty), 0) from order_lines l where l.order_id = o.id)"
const char *kOrdersSql = "select o.id, o.order_no, o.customer_id, c.name customer_name, o.status, o.total, o.paid_amount, "
                         "o.credit_applied, " PIECES " pieces, o.created_at from orders o left join customers c on c.id = o.customer_id";
const char *kCustomerSql =
    "select c.id, c.name, c.phone, c.whatsapp_opt_in, coalesce((select sum(l.remaining) from credit_lots l "
    "where l.customer_id = c.id and l.status = 'active' and l.expires_at > ?1), 0) credit, "
    "(select min(l.expires_at) from credit_lots l where l.customer_id = c.id and l.status = 'active' and "
    "l.expires_at > ?1 and l.remaining > 0) next_expiry, coalesce((select sum(o.total - o.paid_amount - o.credit_applied) "
    "from orders o where o.customer_id = c.id and o.status = 'delivered'), 0) debt from customers c";

std::string cat(const char *a, const char *b) { return std::string(a) + b; }

// A phone search text that matches one real customer.
QString somePhoneDigits(Shop &shop)
{
    return shop.engine->db().scalar(QStringLiteral("select substr(phone, 3, 6) from customers order by id limit 1 offset 777")).toString();
}

qint64 someCustomer(Shop &shop)
{
    return shop.engine->db().scalar(QStringLiteral("select id from customers order by id limit 1 offset 1234")).toLongLong();
}

// A ten-line cart of the catalogue's first offers.
QList<LineInput> tenLines(Shop &shop)
{
    QList<LineInput> lines;
    for (const Row &r : shop.engine->db().query(QStringLiteral(
             "select p.item_id, p.service_type from item_prices p join items i on i.id = p.item_id "
             "where i.active = 1 order by i.sort_order, p.service_type limit 10")))
        lines.append({r.at(0).toLongLong(), r.at(1).toString(), 2});
    return lines;
}

// ---------------------------------------------------------------- reads

void ordersAll(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.repo->orders(QString()));
}
void ordersAllFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    Raw q(s.raw(), cat(kOrdersSql, " order by o.id desc limit 300").c_str());
    for (auto _ : st)
        benchmark::DoNotOptimize(q.drain());
}

void ordersByPhone(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const QString text = somePhoneDigits(s);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.repo->orders(text));
}
void ordersByPhoneFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const QByteArray d = somePhoneDigits(s).toUtf8(), like = "%" + d + "%", phone = "%" + d + "%";
    Raw q(s.raw(), cat(kOrdersSql, " where (o.order_no = ? or o.customer_id in (select m.id from customers m where "
                                   "m.name like ? escape '\\' or (? <> '' and m.phone like ?))) "
                                   "order by o.id desc limit 300").c_str());
    for (auto _ : st)
        benchmark::DoNotOptimize(q.bind(1, d.toLongLong()).bind(2, like.constData()).bind(3, phone.constData()).bind(4, phone.constData()).drain());
}

void customersByName(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.repo->customers({.query = QStringLiteral("فهد")}));
}
void customersByNameFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const QByteArray like = QStringLiteral("%فهد%").toUtf8();
    Raw q(s.raw(), cat(kCustomerSql, " where (c.name like ?2 escape '\\' or (?4 <> '' and c.phone like ?4) or "
                                     "cast(c.id as text) = ?3) order by c.name, c.id").c_str());
    for (auto _ : st)
        benchmark::DoNotOptimize(q.bind(1, QDateTime::currentMSecsSinceEpoch()).bind(2, like.constData()).bind(3, "").bind(4, "").drain());
}

void customersDebtors(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.repo->customers({.onlyDebtors = true}));
}
void customersDebtorsFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    Raw q(s.raw(), "select c.id, c.name, c.phone, c.whatsapp_opt_in, coalesce((select sum(l.remaining) from credit_lots l "
                   "where l.customer_id = c.id and l.status = 'active' and l.expires_at > ?1), 0) credit, "
                   "(select min(l.expires_at) from credit_lots l where l.customer_id = c.id and l.status = 'active' and "
                   "l.expires_at > ?1 and l.remaining > 0) next_expiry, d.debt debt from customers c join "
                   "(select customer_id, sum(total - paid_amount - credit_applied) debt from orders indexed by orders_owing "
                   "where status = 'delivered' and total > paid_amount + credit_applied group by customer_id) d "
                   "on d.customer_id = c.id order by c.name, c.id");
    for (auto _ : st)
        benchmark::DoNotOptimize(q.bind(1, QDateTime::currentMSecsSinceEpoch()).drain());
}

void today(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.repo->today());
}
void todayFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    Raw day(s.raw(), "select count(*) n, coalesce(sum(total), 0) s from orders where created_at >= ? and status <> 'cancelled'");
    Raw debt(s.raw(), "select coalesce(sum(total - paid_amount - credit_applied), 0) d from orders indexed by orders_owing "
                      "where status = 'delivered' and total > paid_amount + credit_applied");
    Raw credit(s.raw(), "select coalesce(sum(remaining), 0) from credit_lots where status = 'active' and expires_at > ?");
    Raw status(s.raw(), "select count(*) from orders where status = ?");
    const qint64 midnight = QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch();
    for (auto _ : st) {
        benchmark::DoNotOptimize(day.bind(1, midnight).drain());
        benchmark::DoNotOptimize(debt.drain());
        benchmark::DoNotOptimize(credit.bind(1, QDateTime::currentMSecsSinceEpoch()).drain());
        benchmark::DoNotOptimize(status.bind(1, "in_progress").drain());
        benchmark::DoNotOptimize(status.bind(1, "ready").drain());
    }
}

qint64 someDeliveredOrder(Shop &s)
{
    return s.engine->db().scalar(QStringLiteral("select id from orders where status = 'delivered' and customer_id is not null "
                                                "order by id desc limit 1 offset 50")).toLongLong();
}

void orderDetail(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const qint64 id = someDeliveredOrder(s);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.repo->orderDetail(id));
}
void orderDetailFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const qint64 id = someDeliveredOrder(s);
    Raw order(s.raw(), "select o.id, o.order_no, o.customer_id, c.name customer_name, o.status, o.total, o.paid_amount, "
                       "o.credit_applied, " PIECES " pieces, o.created_at, o.scan_token, o.subtotal, o.discount, o.notes, "
                       "o.delivered_at, o.special, o.invoice_kind, o.vat_amount, o.net_amount, o.vat_rate_bp, o.seller_vat, "
                       "o.seller_name, o.seller_address from orders o left join customers c on c.id = o.customer_id where o.id = ?");
    Raw lines(s.raw(), "select item_name, service_type, qty, unit_price, unit from order_lines where order_id = ? order by id");
    Raw history(s.raw(), "select from_status, to_status, source, changed_at from order_history where order_id = ? order by id");
    Raw customer(s.raw(), cat(kCustomerSql, " where c.id = ?2").c_str());
    Raw note(s.raw(), "select note_no, created_at from credit_notes where order_id = ?");
    Raw customerOf(s.raw(), "select customer_id from orders where id = ?");
    Raw kindOf(s.raw(), "select invoice_kind = 'simplified' from orders where id = ?");
    const qint64 c = customerOf.bind(1, id).one();
    const bool simplified = kindOf.bind(1, id).one() != 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(order.bind(1, id).drain());
        benchmark::DoNotOptimize(lines.bind(1, id).drain());
        benchmark::DoNotOptimize(history.bind(1, id).drain());
        if (simplified)
            benchmark::DoNotOptimize(note.bind(1, id).drain());
        benchmark::DoNotOptimize(customer.bind(1, QDateTime::currentMSecsSinceEpoch()).bind(2, c).drain());
    }
}
#undef PIECES

// ---------------------------------------------------------------- writes

void createOrder(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const QList<LineInput> lines = tenLines(s);
    const qint64 customer = someCustomer(s);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.engine->createOrder({.customerId = customer, .lines = lines, .payNow = true}));
}

// The same order as a simplified tax invoice, and then signed into the chain by
// an onboarded e-invoice unit: the XML, its hash, the ECDSA stamp and the QR in
// the order's transaction. Run last: they leave tax invoicing on in the copy.
void createTaxOrder(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    enableTaxOn(*s.engine);
    const QList<LineInput> lines = tenLines(s);
    const qint64 customer = someCustomer(s);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.engine->createOrder({.customerId = customer, .lines = lines, .payNow = true}));
}

void createSignedOrder(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    enableTaxOn(*s.engine);
    if (!einvoiceUnit(s.engine->db()))
        testsupport::onboardUnit(*s.engine);
    const QList<LineInput> lines = tenLines(s);
    const qint64 customer = someCustomer(s);
    for (auto _ : st)
        benchmark::DoNotOptimize(s.engine->createOrder({.customerId = customer, .lines = lines, .payNow = true}));
}

// The statements createOrder runs for a paid ten-line order, straight on SQLite.
void createOrderFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const QList<LineInput> lines = tenLines(s);
    const qint64 customer = someCustomer(s);
    sqlite3 *db = s.raw();
    Raw exists(db, "select 1 from customers where id = ?");
    Raw price(db, "select p.price as price, i.name as name, i.per_meter as pm from items i join item_prices p on p.item_id = i.id "
                  "where i.id = ? and i.active = 1 and p.service_type = ?");
    Raw next(db, "select coalesce(max(order_no), 0) + 1 as n from orders");
    Raw token(db, "select 1 from orders where scan_token = ?");
    Raw setting(db, "select value from settings where key = ?");
    Raw insertOrder(db, "insert into orders (order_no, customer_id, subtotal, discount, total, notes, special, scan_token, created_at) "
                        "values (?, ?, ?, 0, ?, null, null, ?, ?)");
    Raw insertLine(db, "insert into order_lines (order_id, item_id, item_name, service_type, unit, qty, unit_price) values (?, ?, ?, ?, '', 2, ?)");
    Raw history(db, "insert into order_history (order_id, from_status, to_status, source, changed_at) values (?, null, 'in_progress', 'create', ?)");
    Raw orderRow(db, "select * from orders where id = ?");
    Raw payment(db, "insert into payments (customer_id, kind, method, amount, note, created_at) values (?, 'order_payment', 'cash', ?, null, ?)");
    Raw allocation(db, "insert into payment_allocations (payment_id, order_id, amount) values (?, ?, ?)");
    Raw paid(db, "update orders set paid_amount = paid_amount + ? where id = ?");
    const char *taxKeys[] = {"tax_vat_number", "tax_local_vat", "tax_legal_name", "tax_local_name", "tax_plan", "tax_manual",
                             "tax_addr_building", "tax_addr_street", "tax_addr_district", "tax_addr_city", "tax_addr_postal",
                             "tax_addr_extra", "laundry_name"};
    QList<QByteArray> types, names;
    for (const LineInput &l : lines) {
        types << l.serviceType.toUtf8();
        names << s.engine->db().scalar(QStringLiteral("select name from items where id = ?"), {l.itemId}).toString().toUtf8();
    }
    static qint64 serial = 9000000000; // across the repeated runs of this function
    for (auto _ : st) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        rawExec(db, "begin immediate");
        exists.bind(1, customer).one();
        qint64 subtotal = 0;
        for (int i = 0; i < lines.size(); ++i)
            subtotal += 2 * price.bind(1, lines[i].itemId).bind(2, types[i].constData()).one();
        const qint64 orderNo = next.one();
        const QByteArray t = QByteArray::number(++serial);
        token.bind(1, t.constData()).one();
        for (const char *k : taxKeys)
            setting.bind(1, k).drain();
        insertOrder.bind(1, orderNo).bind(2, customer).bind(3, subtotal).bind(4, subtotal).bind(5, t.constData()).bind(6, now).drain();
        const qint64 id = sqlite3_last_insert_rowid(db);
        for (int i = 0; i < lines.size(); ++i)
            insertLine.bind(1, id).bind(2, lines[i].itemId).bind(3, names[i].constData()).bind(4, types[i].constData()).bind(5, 100).drain();
        history.bind(1, id).bind(2, now).drain();
        orderRow.bind(1, id).drain();
        payment.bind(1, customer).bind(2, subtotal).bind(3, now).drain();
        allocation.bind(1, sqlite3_last_insert_rowid(db)).bind(2, id).bind(3, subtotal).drain();
        paid.bind(1, subtotal).bind(2, id).drain();
        rawExec(db, "commit");
    }
}

// A new unpaid order for the next step's benchmark, made outside the timing.
std::pair<qint64, QString> freshOrder(Shop &s, bool ready)
{
    static const QList<LineInput> lines = tenLines(s);
    const qint64 id = s.engine->createOrder({.customerId = someCustomer(s), .lines = lines}).orderId;
    const QString token = s.engine->order(id).text(u"scan_token");
    if (ready)
        s.engine->scanOrder(token);
    return {id, token};
}

void scanOrder(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    for (auto _ : st) {
        st.PauseTiming();
        const QString token = freshOrder(s, false).second;
        st.ResumeTiming();
        benchmark::DoNotOptimize(s.engine->scanOrder(token));
    }
}
void scanOrderFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    sqlite3 *db = s.raw();
    Raw find(db, "select * from orders where scan_token = ?");
    Raw ready(db, "update orders set status = 'ready', ready_at = ? where id = ?");
    Raw history(db, "insert into order_history (order_id, from_status, to_status, source, changed_at) values (?, 'in_progress', 'ready', 'scan', ?)");
    Raw customer(db, "select * from customers where id = ?");
    Raw setting(db, "select value from settings where key = ?");
    Raw queue(db, "insert or ignore into message_outbox (order_id, customer_id, template, to_phone, params, created_at) "
                  "values (?, ?, 'order_ready', '966500000000', '{}', ?)");
    const qint64 c = someCustomer(s);
    for (auto _ : st) {
        st.PauseTiming();
        const auto [id, token] = freshOrder(s, false);
        const QByteArray t = token.toUtf8();
        st.ResumeTiming();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        rawExec(db, "begin immediate");
        find.bind(1, t.constData()).drain();
        ready.bind(1, now).bind(2, id).drain();
        history.bind(1, id).bind(2, now).drain();
        customer.bind(1, c).drain();
        for (const char *k : {"location_url", "location_text", "laundry_name", "phone"})
            setting.bind(1, k).drain();
        queue.bind(1, id).bind(2, c).bind(3, now).drain();
        rawExec(db, "commit");
    }
}

void confirmDelivery(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    for (auto _ : st) {
        st.PauseTiming();
        const qint64 id = freshOrder(s, true).first;
        const qint64 due = Engine::balanceDue(s.engine->order(id));
        st.ResumeTiming();
        benchmark::DoNotOptimize(s.engine->confirmDelivery(id, {.payAmount = due}));
    }
}
void confirmDeliveryFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    sqlite3 *db = s.raw();
    Raw order(db, "select * from orders where id = ?");
    Raw payment(db, "insert into payments (customer_id, kind, method, amount, note, created_at) values (?, 'order_payment', 'cash', ?, null, ?)");
    Raw allocation(db, "insert into payment_allocations (payment_id, order_id, amount) values (?, ?, ?)");
    Raw paid(db, "update orders set paid_amount = paid_amount + ? where id = ?");
    Raw delivered(db, "update orders set status = 'delivered', delivered_at = ? where id = ?");
    Raw history(db, "insert into order_history (order_id, from_status, to_status, source, changed_at) values (?, 'ready', 'delivered', 'manual', ?)");
    const qint64 c = someCustomer(s);
    for (auto _ : st) {
        st.PauseTiming();
        const qint64 id = freshOrder(s, true).first;
        const qint64 due = Engine::balanceDue(s.engine->order(id));
        st.ResumeTiming();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        rawExec(db, "begin immediate");
        order.bind(1, id).drain();
        payment.bind(1, c).bind(2, due).bind(3, now).drain();
        allocation.bind(1, sqlite3_last_insert_rowid(db)).bind(2, id).bind(3, due).drain();
        paid.bind(1, due).bind(2, id).drain();
        order.bind(1, id).drain();
        delivered.bind(1, now).bind(2, id).drain();
        history.bind(1, id).bind(2, now).drain();
        rawExec(db, "commit");
    }
}

// The day with the most orders created: the Z report of a busy counter's day.
std::pair<qint64, qint64> busiestDay(Shop &s)
{
    const qint64 anyMoment = s.engine->db()
                                 .scalar(QStringLiteral("select created_at from orders group by created_at / 86400000 "
                                                        "order by count(*) desc limit 1"))
                                 .toLongLong();
    const QDate day = QDateTime::fromMSecsSinceEpoch(anyMoment).date();
    return {day.startOfDay().toMSecsSinceEpoch(), day.addDays(1).startOfDay().toMSecsSinceEpoch()};
}

void shiftFigures(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const auto [from, to] = busiestDay(s);
    for (auto _ : st)
        benchmark::DoNotOptimize(makeShiftReport(1, from, to, 0, QString(), s.engine->figures(from, to)));
    st.counters["orders"] = double(s.engine->figures(from, to).created.count);
}
void shiftFiguresFloor(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const auto [from, to] = busiestDay(s);
    sqlite3 *db = s.raw();
    Raw created(db, "select count(*), coalesce(sum(total), 0) from orders where created_at >= ? and created_at < ?");
    Raw delivered(db, "select count(*), coalesce(sum(total), 0) from orders where delivered_at >= ? and delivered_at < ?");
    Raw cancelled(db, "select count(*), coalesce(sum(total), 0) from orders where cancelled_at >= ? and cancelled_at < ?");
    Raw payments(db, "select method, kind, sum(amount) from payments where created_at >= ? and created_at < ? "
                     "group by method, kind");
    Raw credit(db, "select coalesce(sum(amount), 0) from credit_ledger where created_at >= ? and created_at < ? "
                   "and kind in ('deduct', 'refund')");
    Raw invoices(db, "select count(*), coalesce(sum(total), 0), coalesce(sum(net_amount), 0), coalesce(sum(vat_amount), 0) "
                     "from orders where +invoice_kind = 'simplified' and created_at >= ? and created_at < ?");
    Raw notes(db, "select count(*), coalesce(sum(amount), 0), coalesce(sum(vat_amount), 0) from credit_notes "
                  "where created_at >= ? and created_at < ?");
    Raw actions(db, "select count(*) from audit_log where at >= ? and at < ?");
    for (auto _ : st)
        for (Raw *q : {&created, &delivered, &cancelled, &payments, &credit, &invoices, &notes, &actions})
            benchmark::DoNotOptimize(q->bind(1, from).bind(2, to).drain());
}

// The owner's report of the month and of the year that end with the shop's last
// order (the reports page's two heaviest periods).
void periodReportOver(benchmark::State &st, int n, int days)
{
    Shop &s = openShop(n);
    const qint64 last = s.engine->db().scalar(QStringLiteral("select max(created_at) from orders")).toLongLong();
    const QDate end = QDateTime::fromMSecsSinceEpoch(last).date().addDays(1);
    const qint64 from = end.addDays(-days).startOfDay().toMSecsSinceEpoch(), to = end.startOfDay().toMSecsSinceEpoch();
    const QStringList methods{QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("transfer"), QStringLiteral("other")};
    for (auto _ : st)
        benchmark::DoNotOptimize(periodReport(s.engine->db(), from, to, methods, true));
    st.counters["orders"] = double(periodReport(s.engine->db(), from, to, methods, true).figures.created.count);
}
void periodReportMonth(benchmark::State &st, int n) { periodReportOver(st, n, 30); }
void periodReportYear(benchmark::State &st, int n) { periodReportOver(st, n, 365); }
void lapsed(benchmark::State &st, int n)
{
    Shop &s = openShop(n);
    const qint64 before = QDateTime::currentMSecsSinceEpoch() - 60LL * 86400000;
    for (auto _ : st)
        benchmark::DoNotOptimize(lapsedCustomers(s.engine->db(), before));
}

void registerAll(int n)
{
    using Fn = void (*)(benchmark::State &, int);
    // Reads first, on the shop as generated; the writes then add their orders.
    const std::pair<const char *, Fn> cases[] = {
        {"orders", ordersAll},                  {"orders/floor", ordersAllFloor},
        {"ordersByPhone", ordersByPhone},       {"ordersByPhone/floor", ordersByPhoneFloor},
        {"customersByName", customersByName},   {"customersByName/floor", customersByNameFloor},
        {"customersDebtors", customersDebtors}, {"customersDebtors/floor", customersDebtorsFloor},
        {"today", today},                       {"today/floor", todayFloor},
        {"orderDetail", orderDetail},           {"orderDetail/floor", orderDetailFloor},
        {"shiftFigures", shiftFigures},         {"shiftFigures/floor", shiftFiguresFloor},
        {"periodReportMonth", periodReportMonth}, {"periodReportYear", periodReportYear},
        {"lapsedCustomers", lapsed},
        {"createOrder", createOrder},           {"createOrder/floor", createOrderFloor},
        {"scanOrder", scanOrder},               {"scanOrder/floor", scanOrderFloor},
        {"confirmDelivery", confirmDelivery},   {"confirmDelivery/floor", confirmDeliveryFloor},
        {"createTaxOrder", createTaxOrder},     {"createSignedOrder", createSignedOrder},
    };
    for (const auto &[name, fn] : cases)
        benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(n)).c_str(), fn, n)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int n : {1000, benchOrders()})
        registerAll(n);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
