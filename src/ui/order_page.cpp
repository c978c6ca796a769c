/*
 * Reads one order and flattens it into the texts, flags and history rows that the page binds to. A
 * new id is announced and then reread; refresh replaces the fields together, so nothing of the
 * previous order remains.
 */
#include "order_page.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

HistoryLine historyLine(const HistoryView &entry)
{
    HistoryLine line;
    const QString to = labelOf(orderStatusLabels(), entry.toStatus);
    line.title = entry.fromStatus ? labelOf(orderStatusLabels(), *entry.fromStatus) + QStringLiteral(" ← ") + to : to;
    line.subtitle = arabicLine(dateTime(entry.changedAt) + QStringLiteral(" • ") +
                               labelOf(historySourceLabels(), entry.source));
    return line;
}

void OrderPage::setOrderId(qint64 id)
{
    if (id == orderId_)
        return;
    orderId_ = id;
    Q_EMIT orderIdChanged();
    reread();
}

void OrderPage::refresh()
{
    std::optional<OrderDetail> order;
    // The order comes out through the captured variable; the returned bool is not used.
    guard([&] {
        order = state()->repo().orderDetail(orderId_);
        return true;
    }, false);
    exists_ = order.has_value();
    // A missing order gets a default row, so the fields below need no null checks; title and rest
    // test the order themselves.
    const OrderRow row = order ? order->row : OrderRow{};
    title_ = order ? keepWrittenOrder(QStringLiteral("الطلب #") + QString::number(row.orderNo)) : QString();
    hasCustomer_ = row.customerId.has_value();
    status_ = row.status;
    statusLabel_ = labelOf(orderStatusLabels(), row.status);
    const qint64 rest = row.total - row.paidAmount - row.creditApplied;
    restText_ = order && row.status != OrderStatus::cancelled && rest > 0
                    ? keepWrittenOrder(QStringLiteral("متبقي ") + money(rest))
                    : QString();
    QList<RecordListModel::Row> rows;
    if (order)
        for (qsizetype i = 0; i < order->history.size(); ++i) {
            const HistoryLine line = historyLine(order->history.at(i));
            // The key is the line's position in the history, starting at 0.
            rows.append({qint64(i), line.title, line.subtitle});
        }
    history_.replace(rows);
}
