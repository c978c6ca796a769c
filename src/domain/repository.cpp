#include "domain/repository.h"

#include "vocabulary/vocabulary.h"

#include <QDateTime>
#include <QHash>

#include <array>
#include <limits>

// Every SQL text below is a constant (or one of a fixed set of constants), so the
// connection's statement cache serves each call with an already prepared statement.

QString likeText(const QString &s)
{
    QString escaped = s;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString digits(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        // Extended digits too: Persian and Urdu keyboards type those.
        const QChar d = westernDigit(c, true);
        if (isAsciiDigit(d))
            out += d;
    }
    return out;
}

QString phoneLike(const QString &s)
{
    QString d = digits(s);
    // Stored phones carry neither the country code nor the trunk 0.
    if (d.startsWith(QLatin1String("966")))
        d.remove(0, 3);
    if (d.startsWith(QLatin1Char('0')))
        d.remove(0, 1);
    // Three digits or fewer would match almost every customer.
    if (d.size() <= 3)
        return QString();
    return QLatin1Char('%') + d + QLatin1Char('%');
}

namespace {

QVariant orNull(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant();
}


#define LAUNDRY_PIECES "(select coalesce(sum(qty), 0) from order_lines l where l.order_id = o.id)"

const QString kOrderRowSelect = QStringLiteral(
    "select o.id, o.order_no, o.customer_id, c.name customer_name, o.status, o.total, o.paid_amount, "
    "o.credit_applied, " LAUNDRY_PIECES " pieces, o.created_at "
    "from orders o left join customers c on c.id = o.customer_id");
const QString kOrderByStatus = QStringLiteral("o.status = ?");
// The matching customers are found first, so the orders are reached through
// their indexes instead of a walk over every order joined to its customer.
const QString kOrderByText = QStringLiteral(
    "(o.order_no = ? or o.customer_id in (select m.id from customers m where m.name like ? escape '\\' "
    "or (? <> '' and m.phone like ?)))");
const QString kOrderListTail = QStringLiteral(" order by o.id desc limit 300");

// The four texts of the order list: [status given][text given].
const QString &ordersSql(bool byStatus, bool byText)
{
    static const QString texts[2][2] = {
        {kOrderRowSelect + kOrderListTail, kOrderRowSelect + QStringLiteral(" where ") + kOrderByText + kOrderListTail},
        {kOrderRowSelect + QStringLiteral(" where ") + kOrderByStatus + kOrderListTail,
         kOrderRowSelect + QStringLiteral(" where ") + kOrderByStatus + QStringLiteral(" and ") + kOrderByText +
             kOrderListTail},
    };
    return texts[byStatus ? 1 : 0][byText ? 1 : 0];
}

// The whole order row with the list columns it lacks.
// The list columns first (read by orderRow), then the detail's own.
const QString kOrderDetailSelect = QStringLiteral(
    "select o.id, o.order_no, o.customer_id, c.name customer_name, o.status, o.total, o.paid_amount, "
    "o.credit_applied, " LAUNDRY_PIECES " pieces, o.created_at, "
    "o.scan_token, o.subtotal, o.discount, o.notes, o.delivered_at, o.special, o.invoice_kind, "
    "o.vat_amount, o.net_amount, o.vat_rate_bp, o.seller_vat, o.seller_name, o.seller_address "
    "from orders o left join customers c on c.id = o.customer_id where o.id = ?");

#undef LAUNDRY_PIECES

// ?1 is now for every variant: credit and expiry count only lots usable at that moment.
const QString kCustomerColumns = QStringLiteral(
    "select c.id, c.name, c.phone, c.whatsapp_opt_in, "
    "coalesce((select sum(l.remaining) from credit_lots l "
    "where l.customer_id = c.id and l.status = 'active' and l.expires_at > ?1), 0) credit, "
    "(select min(l.expires_at) from credit_lots l "
    "where l.customer_id = c.id and l.status = 'active' and l.expires_at > ?1 and l.remaining > 0) next_expiry, ");
const QString kCustomerSelect = kCustomerColumns + QStringLiteral(
    "coalesce((select sum(o.total - o.paid_amount - o.credit_applied) from orders o "
    "where o.customer_id = c.id and o.status = 'delivered'), 0) debt "
    "from customers c");
// Debtors only: one pass over the owing-orders index gives both who owes and how
// much (orders without a balance due add nothing to a debt).
const QString kDebtorSelect = kCustomerColumns + QStringLiteral(
    "d.debt debt from customers c join (select customer_id, sum(total - paid_amount - credit_applied) debt "
    "from orders indexed by orders_owing where status = 'delivered' and total > paid_amount + credit_applied "
    "group by customer_id) d on d.customer_id = c.id");
const QString kCustomerBySearch = QStringLiteral(
    "(c.name like ?2 escape '\\' or (?4 <> '' and c.phone like ?4) or cast(c.id as text) = ?3)");
// Candidates only: the exact credit figure is checked again on the rows read.
const QString kCustomerHasCredit = QStringLiteral(
    "c.id in (select customer_id from credit_lots where status = 'active' and expires_at > ?1 and remaining > 0)");
const QString kCustomerOne = kCustomerSelect + QStringLiteral(" where c.id = ?2");
// ?2: the end of the window; the lots due in it come from lots_status_expiry.
const QString kCustomersCreditEnding = kCustomerSelect + QStringLiteral(
    " where c.id in (select customer_id from credit_lots where status = 'active' and expires_at > ?1 "
    "and expires_at < ?2 and remaining > 0) order by c.name, c.id");

// The customer list texts: [search][only debtors][only with credit].
const QString &customersSql(bool search, bool debtors, bool credit)
{
    static const auto texts = [] {
        std::array<QString, 8> t;
        for (int i = 0; i < 8; ++i) {
            QStringList where;
            if (i & 4)
                where << kCustomerBySearch;
            if (i & 1)
                where << kCustomerHasCredit;
            t[i] = ((i & 2) ? kDebtorSelect : kCustomerSelect) + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and ")))
                   + QStringLiteral(" order by c.name, c.id");
        }
        return t;
    }();
    return texts[(search ? 4 : 0) | (debtors ? 2 : 0) | (credit ? 1 : 0)];
}

// The order number the digits spell exactly as its decimal text ("12", never
// "012"), or null, which matches no order.
QVariant orderNumberOf(const QString &d)
{
    if (d.isEmpty() || (d.size() > 1 && d.startsWith(QLatin1Char('0'))))
        return QVariant();
    bool ok = false;
    const qint64 n = d.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

std::optional<qint64> optInt(const Statement &s, int col)
{
    return s.isNull(col) ? std::nullopt : std::optional<qint64>(s.int64(col));
}

// Lists read their columns by position straight from the statement: these are
// the screens' largest reads.
OrderRow orderRow(const Statement &s)
{
    OrderRow o;
    o.id = s.int64(0);
    o.orderNo = s.int64(1);
    o.customerId = optInt(s, 2);
    if (!s.isNull(3))
        o.customerName = s.text(3);
    o.status = s.text(4);
    o.total = s.int64(5);
    o.paidAmount = s.int64(6);
    o.creditApplied = s.int64(7);
    o.pieces = s.int64(8);
    o.createdAt = s.int64(9);
    return o;
}

} // namespace

Repository::Repository(Engine &engine) : engine_(engine), db_(engine.db()) {}

// ------------------------------------------------------------------ orders

QList<OrderRow> Repository::orders(const QString &text, const std::optional<QString> &status)
{
    const QString t = text.trimmed();
    QVariantList args;
    if (status)
        args << *status;
    if (!t.isEmpty()) {
        const QString phone = phoneLike(t);
        args << orderNumberOf(digits(t)) << likeText(t) << phone << phone;
    }
    QList<OrderRow> out;
    Statement st = db_.prepare(ordersSql(status.has_value(), !t.isEmpty()));
    st.bindAll(args);
    while (st.step())
        out << orderRow(st);
    return out;
}

std::optional<OrderDetail> Repository::orderDetail(qint64 id)
{
    OrderDetail d;
    bool simplified = false;
    {
        Statement o = db_.prepare(kOrderDetailSelect);
        o.bindAll({id});
        if (!o.step())
            return std::nullopt;
        d.row = orderRow(o);
        d.scanToken = o.text(10);
        d.subtotal = o.int64(11);
        d.discount = o.int64(12);
        if (!o.isNull(13))
            d.notes = o.text(13);
        d.deliveredAt = optInt(o, 14);
        d.special = specialFromJson(o.text(15));
        simplified = o.text(16) == QLatin1String("simplified");
        if (simplified) {
            // The figures frozen on the order at creation, whatever the settings say now.
            InvoiceTax tax;
            tax.vatAmount = o.int64(17);
            tax.netAmount = o.int64(18);
            tax.vatRateBp = int(o.int64(19));
            tax.sellerVat = o.isNull(20) ? QStringLiteral("") : o.text(20);
            tax.sellerName = o.isNull(21) ? QStringLiteral("") : o.text(21);
            tax.sellerAddress = o.isNull(22) ? QStringLiteral("") : o.text(22);
            d.tax = tax;
        }
    }

    Statement lines = db_.prepare(QStringLiteral(
        "select item_name, service_type, qty, unit_price, unit from order_lines where order_id = ? order by id"));
    lines.bindAll({id});
    while (lines.step())
        d.lines << LineView{lines.text(0), lines.text(1), lines.int64(2), lines.int64(3), lines.text(4)};

    Statement history = db_.prepare(QStringLiteral(
        "select from_status, to_status, source, changed_at from order_history where order_id = ? order by id"));
    history.bindAll({id});
    while (history.step())
        d.history << HistoryView{history.isNull(0) ? std::nullopt : std::optional<QString>(history.text(0)),
                                 history.text(1), history.text(2), history.int64(3)};

    if (simplified) {
        if (const auto note = db_.first(QStringLiteral("select note_no, created_at from credit_notes where order_id = ?"),
                                        {id})) {
            d.tax->noteNo = note->at(0).toLongLong();
            d.tax->noteCreatedAt = note->at(1).toLongLong();
        }
    }
    if (d.row.customerId)
        d.customer = customer(*d.row.customerId);
    return d;
}

std::optional<qint64> Repository::orderIdByNo(qint64 orderNo)
{
    const QVariant id = db_.scalar(QStringLiteral("select id from orders where order_no = ?"), {orderNo});
    if (id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

QList<qint64> Repository::orderIdsByTaxQr(qint64 time, qint64 total)
{
    // The QR carries the time to the second; a time read from a damaged code must
    // not overflow the end of the window.
    const qint64 end = time > std::numeric_limits<qint64>::max() - 1000 ? std::numeric_limits<qint64>::max()
                                                                          : time + 1000;
    QList<qint64> ids;
    for (const Row &r : db_.query(QStringLiteral("select id from orders where invoice_kind = 'simplified' and total = ? "
                                                 "and created_at >= ? and created_at < ? order by id"),
                                  {total, time, end}))
        ids << r.at(0).toLongLong();
    return ids;
}

// ------------------------------------------------------------------ customers and credit

QList<CustomerView> Repository::readCustomers(const QString &sql, const QVariantList &args)
{
    QList<CustomerView> out;
    Statement st = db_.prepare(sql);
    st.bindAll(args);
    while (st.step())
        out << CustomerView{st.int64(0), st.text(1), st.text(2), st.int64(3) != 0, st.int64(4), st.int64(6),
                            optInt(st, 5)};
    return out;
}

QList<CustomerView> Repository::customers(const CustomerFilter &filter)
{
    const QString q = filter.query.trimmed();
    const qint64 now = engine_.clock();
    const QString &sql = customersSql(!q.isEmpty(), filter.onlyDebtors, filter.onlyWithCredit);
    QList<CustomerView> all = q.isEmpty() ? readCustomers(sql, {now})
                                          : readCustomers(sql, {now, likeText(q), digits(q), phoneLike(q)});
    if (!filter.onlyDebtors && !filter.onlyWithCredit)
        return all;
    QList<CustomerView> kept;
    for (const CustomerView &c : std::as_const(all))
        if ((!filter.onlyDebtors || c.debt > 0) && (!filter.onlyWithCredit || c.credit > 0))
            kept << c;
    return kept;
}

std::optional<CustomerView> Repository::customer(qint64 id)
{
    const QList<CustomerView> found = readCustomers(kCustomerOne, {engine_.clock(), id});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

bool Repository::expireDueLots()
{
    // Looked up first: when nothing is due, the usual case, no write transaction.
    // expireLots belongs inside one; here it gets one of its own.
    const bool due = db_.first(QStringLiteral("select 1 from credit_lots where status = 'active' and expires_at <= ? limit 1"),
                               {engine_.clock()})
                         .has_value();
    if (due)
        engine_.tx([&] { engine_.expireLots(); });
    return due;
}

QList<CustomerView> Repository::customersWithCreditEndingBefore(qint64 before)
{
    return readCustomers(kCustomersCreditEnding, {engine_.clock(), before});
}

QList<LotView> Repository::lots(qint64 customerId)
{
    // The list never shows a lot as active after its time has passed.
    expireDueLots();
    QList<LotView> out;
    for (const Row &r : db_.query(QStringLiteral("select * from credit_lots where customer_id = ? "
                                                 "order by purchased_at desc, id desc"),
                                  {customerId}))
        out << LotView{r.text(u"plan_name"),      r.integer(u"credit_amount"), r.integer(u"remaining"),
                       r.integer(u"purchased_at"), r.integer(u"expires_at"),    r.text(u"status")};
    return out;
}

QList<LedgerView> Repository::ledger(qint64 customerId)
{
    QList<LedgerView> out;
    for (const Row &r : db_.query(QStringLiteral("select g.kind, g.amount, g.balance_after, g.note, o.order_no, g.created_at "
                                                 "from credit_ledger g left join orders o on o.id = g.order_id "
                                                 "where g.customer_id = ? order by g.id desc limit 200"),
                                  {customerId}))
        out << LedgerView{r.text(u"kind"),   r.integer(u"amount"),      r.integer(u"balance_after"),
                          r.optText(u"note"), r.optInteger(u"order_no"), r.integer(u"created_at")};
    return out;
}

// ------------------------------------------------------------------ catalogue

QList<PlanView> Repository::plans(bool onlyActive)
{
    static const QString all = QStringLiteral("select * from plans order by sort_order, id");
    static const QString active = QStringLiteral("select * from plans where active = 1 order by sort_order, id");
    QList<PlanView> out;
    for (const Row &r : db_.query(onlyActive ? active : all))
        out << PlanView{r.integer(u"id"),           r.text(u"name"),
                        r.integer(u"pay_amount"),   r.integer(u"credit_amount"),
                        int(r.integer(u"validity_days")), r.integer(u"active") != 0};
    return out;
}

QList<CategoryView> Repository::categories()
{
    QList<CategoryView> out;
    for (const Row &r : db_.query(QStringLiteral("select id, name from categories order by sort_order, id")))
        out << CategoryView{r.integer(u"id"), r.text(u"name")};
    return out;
}

QList<ItemView> Repository::items(bool onlyActive)
{
    // One pass over all prices instead of one query per item.
    QHash<qint64, QMap<QString, qint64>> prices;
    for (const Row &r : db_.query(QStringLiteral("select item_id, service_type, price from item_prices")))
        prices[r.at(0).toLongLong()].insert(r.at(1).toString(), r.at(2).toLongLong());

    static const QString all = QStringLiteral("select * from items order by sort_order, id");
    static const QString active = QStringLiteral("select * from items where active = 1 order by sort_order, id");
    QList<ItemView> out;
    for (const Row &r : db_.query(onlyActive ? active : all)) {
        const qint64 id = r.integer(u"id");
        out << ItemView{id,
                        r.text(u"name"),
                        r.optInteger(u"category_id"),
                        r.integer(u"active") != 0,
                        r.optText(u"image_path"),
                        prices.value(id),
                        r.integer(u"per_meter") != 0};
    }
    return out;
}

// ------------------------------------------------------------------ summaries

DaySummary Repository::today()
{
    const qint64 now = engine_.clock();
    // startOfDay() also copes with a day that does not begin at 00:00 local time.
    const qint64 midnight = QDateTime::fromMSecsSinceEpoch(now).date().startOfDay().toMSecsSinceEpoch();

    DaySummary s;
    const Row day = *db_.first(QStringLiteral("select count(*) n, coalesce(sum(total), 0) s from orders "
                                              "where created_at >= ? and status <> 'cancelled'"),
                               {midnight});
    s.ordersToday = day.integer(u"n");
    s.salesToday = day.integer(u"s");
    // Only orders with a balance due add to it (no order is over-paid), and the
    // owing-orders index holds exactly those.
    s.debt = qMax<qint64>(0, db_.scalar(QStringLiteral("select coalesce(sum(total - paid_amount - credit_applied), 0) d "
                                                       "from orders indexed by orders_owing where status = 'delivered' "
                                                       "and total > paid_amount + credit_applied"))
                                 .toLongLong());
    s.credit = db_.scalar(QStringLiteral("select coalesce(sum(remaining), 0) from credit_lots "
                                         "where status = 'active' and expires_at > ?"),
                          {now})
                   .toLongLong();
    const QString byStatus = QStringLiteral("select count(*) from orders where status = ?");
    s.inProgress = db_.scalar(byStatus, {OrderStatus::inProgress}).toLongLong();
    s.readyCount = db_.scalar(byStatus, {OrderStatus::ready}).toLongLong();
    return s;
}

QList<OutboxView> Repository::outbox()
{
    // The attachment stays in the table: the list never needs the PDF bytes.
    QList<OutboxView> out;
    for (const Row &r : db_.query(QStringLiteral("select o.order_no, m.template, m.to_phone, m.status, m.error, m.created_at "
                                                 "from message_outbox m left join orders o on o.id = m.order_id "
                                                 "order by m.id desc limit 200")))
        out << OutboxView{r.optInteger(u"order_no"), r.text(u"template"), r.text(u"to_phone"),
                          r.text(u"status"),         r.optText(u"error"),  r.integer(u"created_at")};
    return out;
}

TaxReport Repository::taxReport(qint64 from, qint64 to)
{
    TaxReport t;
    const Row invoices = *db_.first(QStringLiteral("select count(*) n, coalesce(sum(total), 0) g, coalesce(sum(net_amount), 0) net, "
                                                   "coalesce(sum(vat_amount), 0) vat from orders "
                                                   "where invoice_kind = 'simplified' and created_at >= ? and created_at < ?"),
                                    {from, to});
    t.invoiceCount = invoices.integer(u"n");
    t.gross = invoices.integer(u"g");
    t.net = invoices.integer(u"net");
    t.vat = invoices.integer(u"vat");
    const Row notes = *db_.first(QStringLiteral("select count(*) n, coalesce(sum(amount), 0) g, coalesce(sum(vat_amount), 0) vat "
                                                "from credit_notes where created_at >= ? and created_at < ?"),
                                 {from, to});
    t.noteCount = notes.integer(u"n");
    t.noteGross = notes.integer(u"g");
    t.noteVat = notes.integer(u"vat");
    return t;
}

// ------------------------------------------------------------------ writes

qint64 Repository::saveCustomer(std::optional<qint64> id, const QString &name, const QString &phone, bool whatsappOptIn)
{
    // A number typed with the trunk 0 or the country code 966 keeps its last nine digits.
    QString phoneDigits = digits(phone);
    if (phoneDigits.size() > 8)
        phoneDigits = phoneDigits.right(9);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw DomainError(ErrorCode::invalidName);
    if (phoneDigits.size() != 9 || !phoneDigits.startsWith(QLatin1Char('5')))
        throw DomainError(ErrorCode::invalidPhone);
    try {
        if (!id) {
            db_.run(QStringLiteral("insert into customers (name, phone, whatsapp_opt_in, created_at) values (?, ?, ?, ?)"),
                    {trimmed, phoneDigits, whatsappOptIn ? 1 : 0, engine_.clock()});
            return db_.lastInsertId();
        }
        db_.run(QStringLiteral("update customers set name = ?, phone = ?, whatsapp_opt_in = ? where id = ?"),
                {trimmed, phoneDigits, whatsappOptIn ? 1 : 0, *id});
        return *id;
    } catch (const DbError &e) {
        // The phone is the table's only unique column.
        if (e.isUniqueViolation())
            throw DomainError(ErrorCode::duplicatePhone);
        throw;
    }
}

void Repository::deleteCustomer(qint64 id)
{
    try {
        db_.run(QStringLiteral("delete from customers where id = ?"), {id});
    } catch (const DbError &e) {
        // The foreign keys of orders, lots, ledger rows and payments refuse it;
        // a busy or damaged file is not "has history" and passes on as it is.
        if (!e.isConstraintViolation())
            throw;
        throw DomainError(ErrorCode::customerHasHistory);
    }
}

qint64 Repository::saveItem(const ItemDraft &item)
{
    const QString trimmed = item.name.trimmed();
    if (trimmed.isEmpty())
        throw DomainError(ErrorCode::invalidName);
    try {
        return engine_.tx([&] {
            qint64 itemId;
            if (!item.id) {
                db_.run(QStringLiteral("insert into items (category_id, name, active, sort_order, per_meter, created_at) "
                                       "values (?, ?, ?, (select coalesce(max(sort_order), 0) + 1 from items), ?, ?)"),
                        {orNull(item.categoryId), trimmed, item.active ? 1 : 0, item.perMeter ? 1 : 0, engine_.clock()});
                itemId = db_.lastInsertId();
            } else {
                db_.run(QStringLiteral("update items set category_id = ?, name = ?, active = ?, per_meter = ? where id = ?"),
                        {orNull(item.categoryId), trimmed, item.active ? 1 : 0, item.perMeter ? 1 : 0, *item.id});
                itemId = *item.id;
            }
            db_.run(QStringLiteral("delete from item_prices where item_id = ?"), {itemId});
            // Only the known service types, in their fixed order; anything else is ignored.
            for (const CodeLabel &type : serviceTypeLabels()) {
                const auto price = item.prices.constFind(type.code);
                if (price != item.prices.constEnd())
                    db_.run(QStringLiteral("insert into item_prices (item_id, service_type, price) values (?, ?, ?)"),
                            {itemId, type.code, *price});
            }
            return itemId;
        });
    } catch (const DbError &e) {
        // Item names are unique (regardless of case); the transaction is already rolled back.
        if (e.isUniqueViolation())
            throw DomainError(ErrorCode::duplicateName);
        throw;
    }
}

qint64 Repository::saveCategory(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw DomainError(ErrorCode::invalidName);
    try {
        db_.run(QStringLiteral("insert into categories (name, sort_order) "
                               "values (?, (select coalesce(max(sort_order), 0) + 1 from categories))"),
                {trimmed});
    } catch (const DbError &e) {
        if (!e.isConstraintViolation())
            throw;
        throw DomainError(ErrorCode::duplicateName);
    }
    return db_.lastInsertId();
}

void Repository::reorderItems(const QList<qint64> &ids)
{
    engine_.tx([&] {
        for (qsizetype k = 0; k < ids.size(); ++k)
            db_.run(QStringLiteral("update items set sort_order = ? where id = ?"), {qint64(k + 1), ids[k]});
    });
}

qint64 Repository::savePlan(const PlanDraft &plan)
{
    const QString trimmed = plan.name.trimmed();
    if (trimmed.isEmpty())
        throw DomainError(ErrorCode::invalidName);
    if (plan.payAmount < 1 || plan.creditAmount < plan.payAmount || plan.validityDays < 1)
        throw DomainError(ErrorCode::invalidPlan);
    if (!plan.id) {
        db_.run(QStringLiteral("insert into plans (name, pay_amount, credit_amount, validity_days, active, sort_order) "
                               "values (?, ?, ?, ?, ?, (select coalesce(max(sort_order), 0) + 1 from plans))"),
                {trimmed, plan.payAmount, plan.creditAmount, plan.validityDays, plan.active ? 1 : 0});
        return db_.lastInsertId();
    }
    // The plan keeps its place in the order.
    db_.run(QStringLiteral("update plans set name = ?, pay_amount = ?, credit_amount = ?, validity_days = ?, active = ? "
                           "where id = ?"),
            {trimmed, plan.payAmount, plan.creditAmount, plan.validityDays, plan.active ? 1 : 0, *plan.id});
    return *plan.id;
}
