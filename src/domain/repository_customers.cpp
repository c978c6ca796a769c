// Customers with their credit and debt, their lots and ledger, and the customer writes.

#include "domain/repository.h"
#include "domain/repository_rows.h"

#include "vocabulary/vocabulary.h"

#include <algorithm>
#include <array>

// Every SQL text below is a constant (or one of a fixed set of constants), so the
// connection's statement cache serves each call with an already prepared statement.

namespace {

using repository_rows::optInt;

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
// The whole list at once: credit with next expiry, and debt, each aggregated in
// one pass and joined by customer, rather than three correlated look-ups for each
// of 20 000 customers. Debt reads the owing-orders index like the debtors list; a
// delivered order never holds more than its total, so the others add nothing.
const QString kCustomerListSelect = QStringLiteral(
    "select c.id, c.name, c.phone, c.whatsapp_opt_in, coalesce(l.credit, 0) credit, l.next_expiry, "
    "coalesce(d.debt, 0) debt from customers c "
    "left join (select customer_id, sum(remaining) credit, min(case when remaining > 0 then expires_at end) next_expiry "
    "from credit_lots where status = 'active' and expires_at > ?1 group by customer_id) l on l.customer_id = c.id "
    "left join (select customer_id, sum(total - paid_amount - credit_applied) debt "
    "from orders indexed by orders_owing where status = 'delivered' and total > paid_amount + credit_applied "
    "group by customer_id) d on d.customer_id = c.id");
const QString kCustomerBySearch = QStringLiteral(
    "(c.name_fold like ?2 escape '\\' or (?4 <> '' and c.phone like ?4) or cast(c.id as text) = ?3)");
// Candidates only: the exact credit figure is checked again on the rows read.
const QString kCustomerHasCredit = QStringLiteral(
    "c.id in (select customer_id from credit_lots where status = 'active' and expires_at > ?1 and remaining > 0)");
// Who owes and how much, from the owing-orders index alone, with names and phones.
const QString kDebtorsOnly = QStringLiteral(
    "select c.id, c.name, c.phone, d.debt from customers c join (select customer_id, "
    "sum(total - paid_amount - credit_applied) debt from orders indexed by orders_owing "
    "where status = 'delivered' and total > paid_amount + credit_applied group by customer_id) d "
    "on d.customer_id = c.id");
const QString kCustomerOne = kCustomerSelect + QStringLiteral(" where c.id = ?2");
// The whole list a part at a time along customers_name_fold: ?2, ?3 the last name and
// id read (none: '' and 0, before every customer, whose names are never empty).
const QString kCustomersAfter = kCustomerSelect + QStringLiteral(
    " where (c.name, c.id) > (?2, ?3) order by c.name, c.id limit ?4");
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
            // A search reads few customers: the per-customer look-ups serve it best.
            // Without a search the rows are put in order after reading (sortByName):
            // sorting 20 000 rows took SQLite ten times as long as reading them, and
            // the 4 500 debtors of the large demo shop a third of their read.
            const bool search = i & 4;
            const QString &select = (i & 2) ? kDebtorSelect : search ? kCustomerSelect : kCustomerListSelect;
            t[i] = select + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and ")))
                   + (search ? QStringLiteral(" order by c.name, c.id") : QString());
        }
        return t;
    }();
    return texts[(search ? 4 : 0) | (debtors ? 2 : 0) | (credit ? 1 : 0)];
}

void sortByName(QList<CustomerView> &customers)
{
    std::sort(customers.begin(), customers.end(), [](const CustomerView &a, const CustomerView &b) {
        return customerOrderLess(a.name, a.id, b.name, b.id);
    });
}

} // namespace

// "order by c.name, c.id" in memory. SQLite compares text by its UTF-8 bytes,
// which is code point order; UTF-16 units agree except that a surrogate pair
// (above U+FFFF) must come after U+E000..U+FFFF, hence the shift.
bool customerOrderLess(const QString &nameA, qint64 idA, const QString &nameB, qint64 idB)
{
    const auto unit = [](char16_t u) { return u >= 0xE000 ? u - 0x800 : u >= 0xD800 ? u + 0x2000 : int(u); };
    const qsizetype n = std::min(nameA.size(), nameB.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = nameA.at(i).unicode();
        const char16_t y = nameB.at(i).unicode();
        if (x != y)
            return unit(x) < unit(y);
    }
    return nameA.size() != nameB.size() ? nameA.size() < nameB.size() : idA < idB;
}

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
    // In place: a second list of thousands of rows cost more than the filter.
    if (filter.onlyDebtors || filter.onlyWithCredit)
        all.removeIf([&](const CustomerView &c) {
            return (filter.onlyDebtors && c.debt <= 0) || (filter.onlyWithCredit && c.credit <= 0);
        });
    if (q.isEmpty())
        sortByName(all);
    return all;
}

QList<Debtor> Repository::debtors()
{
    return debtorsOf(db_);
}

QList<Debtor> debtorsOf(Db &db)
{
    QList<Debtor> out;
    Statement st = db.prepare(kDebtorsOnly);
    while (st.step())
        out << Debtor{st.int64(0), st.text(1), st.text(2), st.int64(3)};
    // In memory, like the customers' list: SQLite's sort of thousands of rows cost more than their read.
    std::sort(out.begin(), out.end(), [](const Debtor &a, const Debtor &b) {
        return a.debt != b.debt ? a.debt > b.debt : customerOrderLess(a.name, a.id, b.name, b.id);
    });
    return out;
}

QList<CustomerView> Repository::customersAfter(const std::optional<std::pair<QString, qint64>> &after, int limit)
{
    return readCustomers(kCustomersAfter,
                         {engine_.clock(), after ? after->first : QStringLiteral(""), after ? after->second : 0, limit});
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

qint64 Repository::saveCustomer(std::optional<qint64> id, const QString &name, const QString &phone, bool whatsappOptIn)
{
    const QString phoneDigits = mobileDigits(phone);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw DomainError(ErrorCode::invalidName);
    if (phoneDigits.isEmpty())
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
        engine_.tx([&] {
            const auto customer = db_.first(QStringLiteral("select name, phone from customers where id = ?"), {id});
            db_.run(QStringLiteral("delete from customers where id = ?"), {id});
            if (customer && db_.changes() > 0)
                engine_.audit({AuditAction::customerDeleted, AuditSubject::customer, id, customer->text(u"name"),
                               customer->text(u"name") + QStringLiteral(" · 0") + customer->text(u"phone"), QString()});
        });
    } catch (const DbError &e) {
        // The foreign keys of orders, lots, ledger rows and payments refuse it;
        // a busy or damaged file is not "has history" and passes on as it is.
        if (!e.isConstraintViolation())
            throw;
        throw DomainError(ErrorCode::customerHasHistory);
    }
}
