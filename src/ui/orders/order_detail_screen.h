#pragma once
// One order's page (OrderDetailPage.qml): its title, status and what is still
// owed, and its status history, read afresh on every notification. The action
// card (OrderActionsForm) and the on-screen invoice (InvoiceCard) show this read
// of the order rather than reading it again.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"
#include "vocabulary/vocabulary.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One history line: "from ← to" (or the to label alone), and "yyyy-MM-dd HH:mm • source".
struct HistoryLine {
    QString title;
    QString subtitle;
};
HistoryLine historyLine(const HistoryView &entry);

class OrderDetailScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // An order id as QML holds it.
    Q_PROPERTY(int orderId READ orderIdForQml WRITE setOrderId NOTIFY orderIdChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
    Q_PROPERTY(int customerId READ customerId NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    // "متبقي " and the unpaid rest; "" when nothing is owed or the order is cancelled.
    Q_PROPERTY(QString restText READ restText NOTIFY changed)
    // Roles key, title, subtitle; in the order given.
    Q_PROPERTY(RecordListModel *history READ history CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    qint64 orderId() const { return orderId_; }
    int orderIdForQml() const { return int(orderId_); }
    void setOrderId(qint64 id);
    bool exists() const { return order_.has_value(); }
    QString title() const;
    bool hasCustomer() const { return customer().has_value(); }
    int customerId() const { return hasCustomer() ? int(customer()->id) : 0; }
    QString status() const { return row().status; }
    QString statusLabel() const;
    QString restText() const;
    RecordListModel *history() { return &history_; }

    // The order as last read; nothing when it does not exist.
    const std::optional<OrderDetail> &detail() const { return order_; }

Q_SIGNALS:
    void orderIdChanged();

protected:
    void refresh() override;

private:
    const OrderRow &row() const;
    const std::optional<CustomerView> &customer() const;

    qint64 orderId_ = 0;
    std::optional<OrderDetail> order_;
    RecordListModel history_{{"key", "title", "subtitle"}, this};
};
