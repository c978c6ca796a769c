/*
 * Reads one order into order_ and answers the page's texts from that copy, so the title, status,
 * unpaid rest and history belong to the same read. A new id triggers a reread, and refresh()
 * replaces first order_ and then the history rows. The getters compute on demand and fall back to
 * an empty record when there is no order.
 */
#include "orders/order_detail_screen.h"

#include "domain/repository.h"

HistoryLine historyLine(const HistoryView &entry)
{
    HistoryLine line;
    const QString to = labelOf(orderStatusLabels(), entry.toStatus);
    line.title = entry.fromStatus ? labelOf(orderStatusLabels(), *entry.fromStatus) + QStringLiteral(" ← ") + to : to;
    line.subtitle = arabicLine(dateTime(entry.changedAt) + QStringLiteral(" • ") +
                               labelOf(historySourceLabels(), entry.source));
    return line;
}

void OrderDetailScreen::setOrderId(qint64 id)
{
    if (id == orderId_)
        return;
    orderId_ = id;
    Q_EMIT orderIdChanged();
    reread();
}

void OrderDetailScreen::refresh()
{
    // Dropped before the read, so a failed read leaves no order rather than the previous one under
    // a new id.
    order_.reset();
    guard([&] {
        order_ = state()->repo().orderDetail(orderId_);
        return true;
    }, false);
    QList<RecordListModel::Row> rows;
    if (order_)
        for (qsizetype i = 0; i < order_->history.size(); ++i) {
            const HistoryLine line = historyLine(order_->history.at(i));
            rows.append({qint64(i), line.title, line.subtitle});
        }
    history_.replace(rows);
}

const OrderRow &OrderDetailScreen::row() const
{
    // Static because a reference is returned: the empty record must outlive the call, and callers
    // can then read fields without testing order_ first.
    static const OrderRow none;
    return order_ ? order_->row : none;
}

const std::optional<CustomerView> &OrderDetailScreen::customer() const
{
    static const std::optional<CustomerView> none;
    return order_ ? order_->customer : none;
}

QString OrderDetailScreen::title() const
{
    return order_ ? keepWrittenOrder(QStringLiteral("الطلب #") + QString::number(row().orderNo)) : QString();
}

QString OrderDetailScreen::statusLabel() const
{
    return order_ ? labelOf(orderStatusLabels(), status()) : QString();
}

QString OrderDetailScreen::restText() const
{
    const qint64 rest = row().due();
    return order_ && status() != OrderStatus::cancelled && rest > 0
               ? keepWrittenOrder(QStringLiteral("متبقي ") + money(rest))
               : QString();
}
