#pragma once
// The debts page's backend: the registered customers who owe on delivered
// orders, largest debt first, with the count and the sum for the summary card.
// Read again on every notification of the state, so a settlement shows at once.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The rows as stored: customerId (key), name, phone, debt. The texts a row shows
// (initial, subtitle "0" + phone, debtText) are made by debtorRowText for the
// rows in view only.
QList<RecordListModel::Row> debtorRows(const QList<Debtor> &debtors);
QVariant debtorRowText(const RecordListModel::Row &row, int derived);
// The summary card's subtitle: the count followed by " عميل".
QString debtorCountText(qsizetype count);

class DebtList : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // The sum of every debt as money text, and the number of debtors as text.
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // Roles customerId, name, phone, debt, and the texts initial, subtitle, debtText.
    Q_PROPERTY(RecordListModel *rows READ rows CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    QString totalText() const { return totalText_; }
    QString countText() const { return countText_; }
    RecordListModel *rows() { return &rows_; }

protected:
    void refresh() override;

private:
    QString totalText_;
    QString countText_;
    RecordListModel rows_{{"customerId", "name", "phone", "debt"}, {"initial", "subtitle", "debtText"}, debtorRowText, this};
};
