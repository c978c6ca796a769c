// Prepaid credit lots and debts.

#include "domain/engine.h"

#include "vocabulary/vocabulary.h"

namespace {
constexpr qint64 kDayMs = 86400000;
}

qint64 Engine::usableCreditAt(qint64 customerId, qint64 now)
{
    return db_.scalar(QStringLiteral("select coalesce(sum(remaining), 0) from credit_lots "
                                     "where customer_id = ? and status = 'active' and expires_at > ?"),
                      {customerId, now})
        .toLongLong();
}

qint64 Engine::usableCredit(qint64 customerId)
{
    return usableCreditAt(customerId, clock());
}

qint64 Engine::debtOf(qint64 customerId)
{
    return db_.scalar(QStringLiteral("select coalesce(sum(total - paid_amount - credit_applied), 0) from orders "
                                     "where customer_id = ? and status = 'delivered'"),
                      {customerId})
        .toLongLong();
}

void Engine::expireLots()
{
    const qint64 now = clock();
    const QList<Row> due = db_.query(
        QStringLiteral("select id, customer_id, remaining from credit_lots where status = 'active' and expires_at <= ?"),
        {now});
    for (const Row &lot : due) {
        db_.run(QStringLiteral("update credit_lots set status = 'expired', remaining = 0 where id = ?"), {lot.at(0)});
        const qint64 remaining = lot.at(2).toLongLong();
        if (remaining > 0) {
            const qint64 customer = lot.at(1).toLongLong();
            db_.run(QStringLiteral("insert into credit_ledger (customer_id, lot_id, order_id, kind, amount, balance_after, "
                                   "note, created_at) values (?, ?, null, 'expire', ?, ?, 'expired', ?)"),
                    {customer, lot.at(0), -remaining, usableCreditAt(customer, now), now});
        }
    }
}

qint64 Engine::takeCredit(qint64 customerId, qint64 orderId, qint64 amount)
{
    expireLots();
    const qint64 now = clock();
    const QList<Row> lots = db_.query(QStringLiteral("select id, remaining from credit_lots where customer_id = ? and "
                                                     "status = 'active' and expires_at > ? and remaining > 0 "
                                                     "order by expires_at, purchased_at, id"),
                                      {customerId, now});
    qint64 left = amount;
    for (const Row &lot : lots) {
        if (left < 1)
            break;
        const qint64 take = std::min(lot.at(1).toLongLong(), left);
        db_.run(QStringLiteral("update credit_lots set remaining = remaining - ? where id = ?"), {take, lot.at(0)});
        db_.run(QStringLiteral("insert into credit_ledger (customer_id, lot_id, order_id, kind, amount, balance_after, "
                               "created_at) values (?, ?, ?, 'deduct', ?, ?, ?)"),
                {customerId, lot.at(0), orderId, -take, usableCreditAt(customerId, now), now});
        left -= take;
    }
    const qint64 taken = amount - left;
    if (taken > 0)
        db_.run(QStringLiteral("update orders set credit_applied = credit_applied + ? where id = ?"), {taken, orderId});
    return taken;
}

qint64 Engine::purchasePlan(qint64 customerId, qint64 planId, const QString &payMethod)
{
    return tx([&] {
        const auto plan = db_.first(QStringLiteral("select * from plans where id = ? and active = 1"), {planId});
        if (!plan)
            throw DomainError(ErrorCode::planNotFound);
        one(QStringLiteral("select id from customers where id = ?"), {customerId});
        expireLots();
        const qint64 now = clock();
        const qint64 pay = plan->integer(u"pay_amount"), credit = plan->integer(u"credit_amount");
        const QString name = plan->text(u"name");
        // Every balance of the customer sums these lots, and a cancellation can
        // fill a spent lot up again, so their full amounts must add up.
        qint64 lotsTotal = credit;
        for (const Row &lot : db_.query(QStringLiteral("select credit_amount from credit_lots "
                                                       "where customer_id = ? and status = 'active'"),
                                        {customerId}))
            lotsTotal = checkedAdd(lotsTotal, lot.at(0).toLongLong(), ErrorCode::invalidAmount);
        const qint64 validity = checkedMul(plan->integer(u"validity_days"), kDayMs, ErrorCode::invalidPlan);
        const qint64 expiresAt = checkedAdd(now, validity, ErrorCode::invalidPlan);
        db_.run(QStringLiteral("insert into credit_lots (customer_id, plan_id, plan_name, paid_amount, credit_amount, "
                               "remaining, purchased_at, expires_at) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {customerId, planId, name, pay, credit, credit, now, expiresAt});
        const qint64 lotId = db_.lastInsertId();
        db_.run(QStringLiteral("insert into payments (customer_id, kind, method, amount, lot_id, created_at) "
                               "values (?, 'subscription_purchase', ?, ?, ?, ?)"),
                {customerId, payMethod, pay, lotId, now});
        db_.run(QStringLiteral("insert into credit_ledger (customer_id, lot_id, kind, amount, balance_after, note, "
                               "created_at) values (?, ?, 'purchase', ?, ?, ?, ?)"),
                {customerId, lotId, credit, usableCreditAt(customerId, now), name, now});
        return lotId;
    });
}

qint64 Engine::settleDebt(qint64 customerId, qint64 amount, const QString &payMethod, const std::optional<QString> &note)
{
    return tx([&] {
        one(QStringLiteral("select id from customers where id = ?"), {customerId});
        const qint64 debt = debtOf(customerId);
        if (amount < 1)
            throw DomainError(ErrorCode::invalidAmount);
        if (amount > debt)
            throw DomainError(ErrorCode::overDebt);
        const qint64 now = clock();
        db_.run(QStringLiteral("insert into payments (customer_id, kind, method, amount, note, created_at) "
                               "values (?, 'debt_settlement', ?, ?, ?, ?)"),
                {customerId, payMethod, amount, note ? QVariant(*note) : QVariant(), now});
        const qint64 paymentId = db_.lastInsertId();
        const QList<Row> owing = db_.query(
            QStringLiteral("select id, total - paid_amount - credit_applied as due from orders where customer_id = ? and "
                           "status = 'delivered' and total - paid_amount - credit_applied > 0 "
                           "order by delivered_at, order_no"),
            {customerId});
        qint64 left = amount;
        for (const Row &o : owing) {
            if (left < 1)
                break;
            const qint64 part = std::min(o.at(1).toLongLong(), left);
            db_.run(QStringLiteral("insert into payment_allocations (payment_id, order_id, amount) values (?, ?, ?)"),
                    {paymentId, o.at(0), part});
            db_.run(QStringLiteral("update orders set paid_amount = paid_amount + ? where id = ?"), {part, o.at(0)});
            left -= part;
        }
        return debt - amount;
    });
}
