/*
 * Turns stored orders into list rows and a row of status chips. A changed query or status is
 * announced first and then reread, and refresh builds chips and rows from the same two fields, so
 * the marked chip matches the orders listed.
 */
#include "order_list.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

OrderRowTexts orderRowTexts(const OrderRow &order)
{
    OrderRowTexts t;
    // The name is shown only when the order also has a customer id; otherwise it reads as a
    // walk-in.
    t.title = order.customerName && order.customerId ? *order.customerName : QStringLiteral("عميل عابر");
    t.subtitle = arabicLine(dateTime(order.createdAt) + QStringLiteral(" • ") +
                                  labelOf(orderStatusLabels(), order.status) + QStringLiteral(" • ") +
                                  QString::number(order.pieces) + QStringLiteral(" قطعة"));
    t.totalText = keepWrittenOrder(money(order.total));
    // A total of 5000 with 2000 paid and 1000 of credit leaves 2000. A cancelled or settled order
    // keeps restText empty.
    const qint64 rest = order.total - order.paidAmount - order.creditApplied;
    if (order.status != OrderStatus::cancelled && rest > 0)
        t.restText = keepWrittenOrder(QStringLiteral("متبقي ") + money(rest));
    return t;
}

void OrderList::setQuery(const QString &query)
{
    if (query == query_)
        return;
    query_ = query;
    Q_EMIT filterChanged();
    reread();
}

void OrderList::setStatus(const QString &status)
{
    // An empty status means all orders; an unknown code leaves the filter as it was.
    if (status == status_ || (!status.isEmpty() && !hasCode(orderStatusLabels(), status)))
        return;
    status_ = status;
    Q_EMIT filterChanged();
    reread();
}

void OrderList::showChips()
{
    QList<RecordListModel::Row> chips{{QString(), QStringLiteral("الكل"), status_.isEmpty()}};
    for (const CodeLabel &s : orderStatusLabels())
        chips.append({s.code, s.label, s.code == status_});
    chips_.replace(chips);
}

void OrderList::refresh()
{
    showChips();
    const std::optional<QString> status = status_.isEmpty() ? std::nullopt : std::optional(status_);
    rows_.replace(guard([&] {
        QList<RecordListModel::Row> rows;
        for (const OrderRow &o : state()->repo().orders(query_, status)) {
            const OrderRowTexts t = orderRowTexts(o);
            // The values follow the order of the model's roles, so the two must change together.
            rows.append({o.id, o.orderNo, o.status, t.title, t.subtitle, t.totalText, t.restText});
        }
        return rows;
    }));
}
