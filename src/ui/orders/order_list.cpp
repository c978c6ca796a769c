/*
 * Turns the search text and the status filter into list rows in two stages. refresh() stores each
 * order's raw values through orderListRow(), and orderRowText() later rebuilds an order from such
 * a row to format one text. The two functions share column positions, which must also match the
 * roles declared for rows_. The setters ignore an unchanged value, signal filterChanged and then
 * reread.
 */
#include "orders/order_list.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

OrderRowTexts orderRowTexts(const OrderRow &order)
{
    OrderRowTexts t;
    // Both the name and the id must be present: a name without a customer id still gets the
    // passing-customer title.
    t.title = order.customerName && order.customerId ? *order.customerName : QStringLiteral("عميل عابر");
    t.subtitle = arabicLine(dateTime(order.createdAt) + QStringLiteral(" • ") +
                                  labelOf(orderStatusLabels(), order.status) + QStringLiteral(" • ") +
                                  QString::number(order.pieces) + QStringLiteral(" قطعة"));
    t.totalText = keepWrittenOrder(money(order.total));
    const qint64 rest = order.due();
    if (order.status != OrderStatus::cancelled && rest > 0)
        t.restText = keepWrittenOrder(QStringLiteral("متبقي ") + money(rest));
    return t;
}

RecordListModel::Row orderListRow(const OrderRow &o)
{
    // Absent optionals become null variants, which keeps "no customer" distinct from an id of 0 or
    // an empty name when orderRowText() reads the row back.
    return {o.id,
            o.orderNo,
            o.status,
            o.customerId ? QVariant(*o.customerId) : QVariant(),
            o.customerName ? QVariant(*o.customerName) : QVariant(),
            o.total,
            o.paidAmount,
            o.creditApplied,
            o.pieces,
            o.createdAt};
}

QVariant orderRowText(const RecordListModel::Row &row, int derived)
{
    OrderRow o;
    o.id = row.at(0).toLongLong();
    o.orderNo = row.at(1).toLongLong();
    o.status = row.at(2).toString();
    if (!row.at(3).isNull())
        o.customerId = row.at(3).toLongLong();
    if (!row.at(4).isNull())
        o.customerName = row.at(4).toString();
    o.total = row.at(5).toLongLong();
    o.paidAmount = row.at(6).toLongLong();
    o.creditApplied = row.at(7).toLongLong();
    o.pieces = row.at(8).toLongLong();
    o.createdAt = row.at(9).toLongLong();
    const OrderRowTexts t = orderRowTexts(o);
    // `derived` counts from 0 in the order of the text roles declared for rows_, so reordering
    // those roles means reordering these cases. Another index gives an invalid variant.
    switch (derived) {
    case 0:
        return t.title;
    case 1:
        return t.subtitle;
    case 2:
        return t.totalText;
    case 3:
        return t.restText;
    }
    return {};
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
    // An unknown code is ignored and the present filter stays; the empty code passes because it
    // stands for every status.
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
    // Rebuilt before the orders are read, so the selected chip follows status_ whatever the read
    // brings.
    showChips();
    const std::optional<QString> status = status_.isEmpty() ? std::nullopt : std::optional(status_);
    rows_.replace(guard([&] {
        QList<RecordListModel::Row> rows;
        const QList<OrderRow> orders = state()->repo().orders(query_, status);
        rows.reserve(orders.size());
        for (const OrderRow &o : orders)
            rows.append(orderListRow(o));
        return rows;
    }));
}
