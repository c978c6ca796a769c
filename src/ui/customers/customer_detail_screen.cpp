/*
 * Fills one customer's page. A new id triggers a reread, and refresh loads the customer first,
 * then the lots, orders and ledger, which three free functions turn into model rows. Those
 * functions touch neither the screen nor the repository, and the values they append must stay in
 * the order of the roles declared for each model.
 */
#include "customers/customer_detail_screen.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

#include <QHash>

namespace {

// Lots and ledger rows have no id of their own: their key is what they show, with
// a count for the rare twin, so an unchanged row keeps its delegate.
QString uniqueKey(QHash<QString, int> &seen, const QString &base)
{
    // A new key starts at 0 and the count before the increment is used: the first "A" stays "A",
    // the next become "A|1" and "A|2".
    const int n = seen[base]++;
    return n == 0 ? base : base + QLatin1Char('|') + QString::number(n);
}

} // namespace

QList<RecordListModel::Row> lotRows(const QList<LotView> &lots, qint64 now)
{
    static const QString active = QStringLiteral("active");
    QList<RecordListModel::Row> rows;
    QHash<QString, int> seen;
    for (const LotView &lot : lots) {
        const bool isActive = lot.status == active;
        // The remaining credit and the status are left out of the key, so a lot that is partly
        // spent or expires keeps its row and only its contents change.
        const QString key = uniqueKey(seen, QStringList{lot.planName, QString::number(lot.purchasedAt),
                                                        QString::number(lot.expiresAt), QString::number(lot.creditAmount)}
                                                .join(QLatin1Char('|')));
        const QString ends = lot.status == QStringLiteral("expired") ? QStringLiteral("انتهى") : QStringLiteral("ينتهي");
        // The icon needs both an active status and an expiry after `now`; the active role and the
        // word before the end date follow the status alone.
        rows.append({key, isActive && lot.expiresAt > now ? QStringLiteral("card_membership") : QStringLiteral("history"),
                     isActive, lot.planName,
                     keepWrittenOrder(QStringLiteral("اشتُري ") + dateOnly(lot.purchasedAt) + QStringLiteral(" • ") + ends +
                                      QLatin1Char(' ') + dateOnly(lot.expiresAt)),
                     keepWrittenOrder(money(lot.remaining) + QStringLiteral(" / ") + money(lot.creditAmount))});
    }
    return rows;
}

QList<RecordListModel::Row> customerOrderRows(const QList<OrderRow> &orders, qint64 customerId)
{
    QList<RecordListModel::Row> rows;
    for (const OrderRow &o : orders) {
        if (o.customerId != customerId)
            continue;
        const qint64 rest = o.due();
        // A cancelled order shows no rest, whatever due() returns; an amount below 1 shows none
        // either.
        const bool owing = o.status != OrderStatus::cancelled && rest >= 1;
        rows.append({o.id,
                     // A right-to-left mark after the bullet keeps the number and the
                     // amount apart: without it both read as one left-to-right run.
                     keepWrittenOrder(QStringLiteral("طلب #") + QString::number(o.orderNo) + QStringLiteral("  •\u200F  ") +
                                      money(o.total)),
                     arabicLine(dateTime(o.createdAt) + QStringLiteral(" • ") +
                                      labelOf(orderStatusLabels(), o.status)),
                     owing ? keepWrittenOrder(QStringLiteral("متبقي ") + money(rest)) : QString()});
    }
    return rows;
}

QList<RecordListModel::Row> ledgerRows(const QList<LedgerView> &ledger)
{
    QList<RecordListModel::Row> rows;
    QHash<QString, int> seen;
    for (const LedgerView &g : ledger) {
        QString title = labelOf(ledgerKindLabels(), g.kind);
        if (g.orderNo)
            title += QStringLiteral(" #") + QString::number(*g.orderNo);
        if (g.kind == QStringLiteral("purchase") && g.note && !g.note->isEmpty())
            title += QStringLiteral(" - ") + *g.note;
        // Only amounts from 1 up get a plus here; zero and negative ones are left to money().
        const QString amount = g.amount >= 1 ? QStringLiteral("+") + money(g.amount) : money(g.amount);
        // The balance helps tell apart rows written at the same moment: two entries of -500 from
        // 2000 leave 1500 and 1000, so their keys differ without a count.
        const QString key = uniqueKey(seen, QStringList{g.kind, QString::number(g.createdAt), QString::number(g.amount),
                                                        QString::number(g.balanceAfter)}
                                                .join(QLatin1Char('|')));
        rows.append({key, keepWrittenOrder(title), keepWrittenOrder(dateTime(g.createdAt)), keepWrittenOrder(amount),
                     g.amount < 0, keepWrittenOrder(QStringLiteral("الرصيد ") + money(g.balanceAfter))});
    }
    return rows;
}

void CustomerDetailScreen::setCustomerId(int id)
{
    if (id == customerId_)
        return;
    // Set before the signal and the reread, because refresh takes the id from this field.
    customerId_ = id;
    Q_EMIT customerIdChanged();
    reread();
}

QString CustomerDetailScreen::creditText() const
{
    return customer_ ? keepWrittenOrder(money(customer_->credit)) : QString();
}

QString CustomerDetailScreen::debtText() const
{
    return customer_ ? keepWrittenOrder(money(customer_->debt)) : QString();
}

bool CustomerDetailScreen::remove()
{
    if (!customer_)
        return false;
    // Copied out so that the deletion does not depend on customer_, which refresh reassigns.
    const qint64 id = customer_->id;
    // The result is negated because remove() reports success, while write() gives true on a
    // refusal. The owner check stands before the deletion, so a throw from require leaves the
    // customer in place.
    return !write([&] {
        state()->owner().require(OwnerGuard::DeleteCustomer);
        state()->repo().deleteCustomer(id);
    });
}

void CustomerDetailScreen::refresh()
{
    Repository &repo = state()->repo();
    const qint64 id = customerId_;
    // An id of 0, the initial value, or below means no customer is chosen, and the repository is
    // not asked.
    customer_ = id > 0 ? guard([&] { return repo.customer(id); }) : std::nullopt;
    // Empties the three lists, so that rows of the customer shown before do not stay under an id
    // that was not found.
    if (!customer_) {
        lots_.replace({});
        orders_.replace({});
        ledger_.replace({});
        return;
    }
    const QString phone = customer_->phone;
    // The clock is read once per refresh, so all lots are judged against the same moment; a lot
    // that runs out later changes its icon at the next refresh.
    lots_.replace(guard([&] { return lotRows(repo.lots(id), state()->engine().clock()); }));
    // The orders found by the customer's phone, then only this customer's.
    orders_.replace(guard([&] { return customerOrderRows(repo.orders(phone), id); }));
    // Like the other two lists, the ledger keeps the order the repository returns: the row
    // builders do not sort.
    ledger_.replace(guard([&] { return ledgerRows(repo.ledger(id)); }));
}
