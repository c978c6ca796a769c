#pragma once
// One order's page: its title, status and what is still owed, and its status
// history, read afresh on every notification (the on-screen invoice has its own
// backend, InvoiceCard).

#include "domain/models.h"
#include "record_list_model.h"
#include "screen_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One history line: "from ← to" (or the to label alone), and "yyyy-MM-dd HH:mm • source".
struct HistoryLine {
    QString title;
    QString subtitle;
};
HistoryLine historyLine(const HistoryView &entry);

class OrderPage : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // An order id as QML holds it.
    Q_PROPERTY(int orderId READ orderIdForQml WRITE setOrderId NOTIFY orderIdChanged)
    Q_PROPERTY(bool exists READ exists NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY changed)
    // "متبقي " and the unpaid rest; "" when nothing is owed or the order is cancelled.
    Q_PROPERTY(QString restText READ restText NOTIFY changed)
    // Roles key, title, subtitle; in the order given.
    Q_PROPERTY(RecordListModel *history READ history CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    int orderIdForQml() const { return int(orderId_); }
    void setOrderId(qint64 id);
    bool exists() const { return exists_; }
    QString title() const { return title_; }
    bool hasCustomer() const { return hasCustomer_; }
    QString status() const { return status_; }
    QString statusLabel() const { return statusLabel_; }
    QString restText() const { return restText_; }
    RecordListModel *history() { return &history_; }

Q_SIGNALS:
    void orderIdChanged();

protected:
    void refresh() override;

private:
    qint64 orderId_ = 0;
    bool exists_ = false;
    QString title_, status_, statusLabel_, restText_;
    bool hasCustomer_ = false;
    RecordListModel history_{{"key", "title", "subtitle"}, this};
};
