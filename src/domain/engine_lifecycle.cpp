// Status changes after creation: ready by scan, back to in progress, delivery
// with credit, payment or debt, and cancellation with its refunds.

#include "domain/engine.h"

#include "vocabulary/vocabulary.h"

ScanResult Engine::scanOrder(const QString &scanToken)
{
    return tx([&] {
        const auto found = db_.first(QStringLiteral("select * from orders where scan_token = ?"), {scanToken});
        if (!found)
            throw DomainError(ErrorCode::orderNotFound);
        const Row &order = *found;
        const qint64 id = order.integer(u"id"), orderNo = order.integer(u"order_no");
        const QString status = order.text(u"status");
        if (status == OrderStatus::inProgress) {
            const qint64 now = clock();
            db_.run(QStringLiteral("update orders set status = 'ready', ready_at = ? where id = ?"), {now, id});
            writeHistory(id, status, OrderStatus::ready, HistorySource::scan, now);
            const bool queued = outbox_.queueReady(order);
            return ScanResult{ScanAction::MarkedReady, id, orderNo, queued};
        }
        if (status == OrderStatus::ready)
            return ScanResult{ScanAction::OpenInvoice, id, orderNo};
        if (status == OrderStatus::delivered)
            return ScanResult{ScanAction::AlreadyDelivered, id, orderNo};
        return ScanResult{ScanAction::Cancelled, id, orderNo};
    });
}

void Engine::undoReady(qint64 orderId)
{
    tx([&] {
        const Row order = this->order(orderId);
        if (order.text(u"status") != OrderStatus::ready)
            throw DomainError(ErrorCode::invalidStatus);
        db_.run(QStringLiteral("update orders set status = 'in_progress', ready_at = null where id = ?"), {orderId});
        // The queued ready message stays; the outbox holds one per order, so a
        // later scan does not queue a second one.
        writeHistory(orderId, OrderStatus::ready, OrderStatus::inProgress, HistorySource::manual, clock());
        audit({AuditAction::readyUndone, AuditSubject::order, orderId, orderSubject(order.integer(u"order_no")),
               labelOf(orderStatusLabels(), OrderStatus::ready), labelOf(orderStatusLabels(), OrderStatus::inProgress)});
    });
}

qint64 Engine::applyCredit(qint64 orderId, qint64 amount)
{
    const Row order = this->order(orderId);
    if (order.text(u"status") == OrderStatus::cancelled)
        throw DomainError(ErrorCode::orderCancelled);
    if (order.isNull(u"customer_id"))
        throw DomainError(ErrorCode::customerRequired);
    const qint64 customerId = order.integer(u"customer_id");
    expireLots();
    const qint64 usable = usableCredit(customerId);
    if (amount < 1)
        throw DomainError(ErrorCode::invalidAmount);
    if (amount > balanceDue(order))
        throw DomainError(ErrorCode::overBalance);
    if (usable < amount)
        throw DomainError(ErrorCode::insufficientCredit);
    return takeCredit(customerId, orderId, amount);
}

qint64 Engine::confirmDelivery(qint64 orderId, const Delivery &delivery)
{
    return tx([&] {
        Row order = this->order(orderId);
        if (order.text(u"status") != OrderStatus::ready)
            throw DomainError(ErrorCode::notReady);
        if (delivery.creditAmount > 0) {
            applyCredit(orderId, delivery.creditAmount);
            order = this->order(orderId);
        }
        if (delivery.payAmount > 0) {
            if (delivery.payAmount > balanceDue(order))
                throw DomainError(ErrorCode::overBalance);
            recordOrderPayment(order, delivery.payAmount, delivery.payMethod, delivery.note);
            order = this->order(orderId);
        }
        const qint64 due = balanceDue(order);
        if (due > 0 && order.isNull(u"customer_id"))
            throw DomainError(ErrorCode::customerRequiredForDebt);
        const qint64 now = clock();
        db_.run(QStringLiteral("update orders set status = 'delivered', delivered_at = ? where id = ?"), {now, orderId});
        writeHistory(orderId, OrderStatus::ready, OrderStatus::delivered, HistorySource::manual, now);
        if (due > 0)
            audit({AuditAction::deliveredWithDebt, AuditSubject::order, orderId, orderSubject(order.integer(u"order_no")),
                   QStringLiteral("الإجمالي ") + money(order.integer(u"total")),
                   QStringLiteral("دين ") + money(due)});
        return due;
    });
}

void Engine::cancelOrder(qint64 orderId)
{
    tx([&] {
        const Row order = this->order(orderId);
        const QString status = order.text(u"status");
        if (status != OrderStatus::inProgress && status != OrderStatus::ready)
            throw DomainError(ErrorCode::invalidStatus);
        const qint64 now = clock();
        const QVariant customer = order.value(u"customer_id");

        // Credit goes back to the lots it came from, while they are still usable.
        const QList<Row> taken = db_.query(
            QStringLiteral("select lot_id, -sum(amount) as amt from credit_ledger where order_id = ? and "
                           "kind in ('deduct','refund') group by lot_id having -sum(amount) > 0"),
            {orderId});
        for (const Row &t : taken) {
            const QVariant lotId = t.at(0);
            const qint64 amount = t.at(1).toLongLong();
            const auto lot = lotId.isNull()
                                 ? std::nullopt
                                 : db_.first(QStringLiteral("select status, expires_at from credit_lots where id = ?"), {lotId});
            const bool usable = lot && lot->text(u"status") == QLatin1String("active") && lot->integer(u"expires_at") > now;
            if (usable) {
                db_.run(QStringLiteral("update credit_lots set remaining = min(credit_amount, remaining + ?) where id = ?"),
                        {amount, lotId});
                db_.run(QStringLiteral("insert into credit_ledger (customer_id, lot_id, order_id, kind, amount, "
                                       "balance_after, created_at) values (?, ?, ?, 'refund', ?, ?, ?)"),
                        {customer, lotId, orderId, amount, usableCreditAt(customer.toLongLong(), now), now});
            } else if (!customer.isNull()) {
                db_.run(QStringLiteral("insert into credit_ledger (customer_id, lot_id, order_id, kind, amount, "
                                       "balance_after, note, created_at) values (?, ?, ?, 'adjust', 0, ?, "
                                       "'lot expired: credit not restored', ?)"),
                        {customer, lotId, orderId, usableCreditAt(customer.toLongLong(), now), now});
            }
        }

        // Money goes back the way it came: one refund per method the order was
        // paid by, so the drawer's count knows what left it in cash.
        const qint64 paid = order.integer(u"paid_amount");
        QStringList refunded;
        if (paid > 0) {
            const QList<Row> byMethod = db_.query(
                QStringLiteral("select p.method, sum(a.amount) from payment_allocations a join payments p on p.id = a.payment_id "
                               "where a.order_id = ? group by p.method having sum(a.amount) > 0"),
                {orderId});
            qint64 left = paid;
            for (const CodeLabel &method : payMethodLabels()) {
                qint64 amount = 0;
                for (const Row &m : byMethod)
                    if (m.at(0).toString() == method.code)
                        amount = std::min(m.at(1).toLongLong(), left);
                // What the allocations do not explain (none in the books this
                // program writes) goes back as "other", as it always did.
                if (method.code == QLatin1String("other"))
                    amount = left;
                if (amount < 1)
                    continue;
                db_.run(QStringLiteral("insert into payments (customer_id, kind, method, amount, note, created_at) "
                                       "values (?, 'refund', ?, ?, 'order cancelled', ?)"),
                        {customer, method.code, amount, now});
                db_.run(QStringLiteral("insert into payment_allocations (payment_id, order_id, amount) values (?, ?, ?)"),
                        {db_.lastInsertId(), orderId, -amount});
                refunded << money(amount) + QLatin1Char(' ') + method.label;
                left -= amount;
            }
        }

        db_.run(QStringLiteral("update orders set status = 'cancelled', cancelled_at = ?, paid_amount = 0, "
                               "credit_applied = 0 where id = ?"),
                {now, orderId});
        writeHistory(orderId, status, OrderStatus::cancelled, HistorySource::manual, now);
        db_.run(QStringLiteral("update message_outbox set status = 'failed', error = 'order_cancelled' "
                               "where order_id = ? and status = 'queued'"),
                {orderId});
        if (order.text(u"invoice_kind") == QLatin1String("simplified")) {
            db_.run(QStringLiteral("insert into credit_notes (note_no, order_id, amount, vat_amount, created_at) "
                                   "values ((select coalesce(max(note_no), 0) + 1 from credit_notes), ?, ?, ?, ?)"),
                    {orderId, order.integer(u"total"), order.integer(u"vat_amount"), now});
            signCreditNote(orderId, db_.lastInsertId());
        }
        QString before = labelOf(orderStatusLabels(), status) + QStringLiteral(" · الإجمالي ") + money(order.integer(u"total"));
        QString after = labelOf(orderStatusLabels(), OrderStatus::cancelled);
        if (!refunded.isEmpty())
            after += QStringLiteral(" · مسترد ") + refunded.join(QStringLiteral("، "));
        if (const qint64 credit = order.integer(u"credit_applied"); credit > 0)
            after += QStringLiteral(" · رصيد اشتراك ") + money(credit);
        audit({AuditAction::orderCancelled, AuditSubject::order, orderId, orderSubject(order.integer(u"order_no")), before,
               after});
    });
}
