#pragma once
// One customer's page: the figures, the prepaid lots, the orders and the credit
// ledger, read again on every notification of the state, and the delete step.
// Texts mixing Arabic with numbers, amounts or dates come marked by
// keepWrittenOrder, so they read as written.

#include "customers/customer_records.h"
#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Roles key, glyph, active, title, subtitle, amountText: newest purchase first.
QList<RecordListModel::Row> lotRows(const QList<LotView> &lots, qint64 now);
// Roles orderId (key), title, subtitle, restText: only the customer's own orders.
QList<RecordListModel::Row> customerOrderRows(const QList<OrderRow> &orders, qint64 customerId);
// Roles key, title, subtitle, amountText, negative, balanceText.
QList<RecordListModel::Row> ledgerRows(const QList<LedgerView> &ledger);

class CustomerDetailScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int customerId READ customerId WRITE setCustomerId NOTIFY customerIdChanged)
    // False while no such customer exists (the page shows "العميل غير موجود").
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // The customer's record (customer_records.h); empty when not found.
    Q_PROPERTY(QVariantMap customer READ customer NOTIFY changed)
    Q_PROPERTY(QString creditText READ creditText NOTIFY changed)
    Q_PROPERTY(QString debtText READ debtText NOTIFY changed)
    Q_PROPERTY(bool owes READ owes NOTIFY changed)
    Q_PROPERTY(QString phoneText READ phoneText NOTIFY changed)
    Q_PROPERTY(RecordListModel *lots READ lots CONSTANT)
    Q_PROPERTY(RecordListModel *orders READ orders CONSTANT)
    Q_PROPERTY(RecordListModel *ledger READ ledger CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    int customerId() const { return int(customerId_); }
    void setCustomerId(int id);
    bool found() const { return customer_.has_value(); }
    QString name() const { return customer_ ? customer_->name : QString(); }
    QVariantMap customer() const { return customer_ ? customerRecord(*customer_) : QVariantMap(); }
    QString creditText() const;
    QString debtText() const;
    bool owes() const { return customer_ && customer_->debt > 0; }
    QString phoneText() const { return customer_ ? QStringLiteral("0") + customer_->phone : QString(); }
    RecordListModel *lots() { return &lots_; }
    RecordListModel *orders() { return &orders_; }
    RecordListModel *ledger() { return &ledger_; }

    // Deletes the customer; false when refused (the reason goes out as `failed`).
    Q_INVOKABLE bool remove();

Q_SIGNALS:
    void customerIdChanged();

protected:
    void refresh() override;

private:
    qint64 customerId_ = 0;
    std::optional<CustomerView> customer_;
    RecordListModel lots_{{"key", "glyph", "active", "title", "subtitle", "amountText"}, this};
    RecordListModel orders_{{"orderId", "title", "subtitle", "restText"}, this};
    RecordListModel ledger_{{"key", "title", "subtitle", "amountText", "negative", "balanceText"}, this};
};
