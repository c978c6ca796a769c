#pragma once
// The orders list: the orders matching the search (exact order number, customer
// name or phone) and the status filter, newest first, at most 300; read again on
// every change of either and on every notification of the state.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// What one order's row shows.
struct OrderRowTexts {
    QString title;     // the customer's name, or "عميل عابر"
    QString subtitle;  // creation time • status • pieces " قطعة"
    QString totalText; // the total
    QString restText;  // "متبقي " and the unpaid rest, "" when none or cancelled
};
OrderRowTexts orderRowTexts(const OrderRow &order);

// An order's row as the list stores it (its raw values), and back; the texts are
// derived roles of the model (orderRowText), made only for the rows in view.
RecordListModel::Row orderListRow(const OrderRow &order);
QVariant orderRowText(const RecordListModel::Row &row, int derived);

class OrderList : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY filterChanged)
    // A status code, or "" for all.
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY filterChanged)
    // Roles code ("" for all), label, selected.
    Q_PROPERTY(RecordListModel *chips READ chips CONSTANT)
    // Roles orderId, orderNo, status, title, subtitle, totalText, restText; keyed by order.
    Q_PROPERTY(RecordListModel *rows READ rows CONSTANT)
    // What an empty list says: no orders, or none matching the search.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY filterChanged)

public:
    using ScreenBackend::ScreenBackend;

    QString query() const { return query_; }
    QString emptyText() const
    {
        return query_.trimmed().isEmpty() ? QStringLiteral("لا توجد طلبات") : QStringLiteral("لا توجد طلبات مطابقة");
    }
    void setQuery(const QString &query);
    QString status() const { return status_; }
    void setStatus(const QString &status);
    RecordListModel *chips() { return &chips_; }
    RecordListModel *rows() { return &rows_; }

Q_SIGNALS:
    void filterChanged();

protected:
    void refresh() override;

private:
    void showChips();

    QString query_;
    QString status_;
    RecordListModel chips_{{"code", "label", "selected"}, this};
    RecordListModel rows_{{"orderId", "orderNo", "status", "customerId", "customerName", "total", "paidAmount",
                           "creditApplied", "pieces", "createdAt"},
                          {"title", "subtitle", "totalText", "restText"},
                          orderRowText,
                          this};
};
