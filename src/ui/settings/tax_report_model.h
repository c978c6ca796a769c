#pragma once
// The monthly tax report: the current month and the eleven before it (newest
// first, each from its first day at local midnight), and for the chosen month the
// simplified invoices and credit notes with their sums, as rows to lay out.

#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The first days of the month of `today` and of the eleven months before it.
QList<QDate> reportMonths(const QDate &today);

class TaxReportModel : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // "yyyy/MM", newest first.
    Q_PROPERTY(QStringList months READ months NOTIFY changed)
    Q_PROPERTY(int month READ month WRITE setMonth NOTIFY changed)
    // Roles key, label, value, bold, divider (a divider row has no label).
    Q_PROPERTY(RecordListModel *rows READ rows CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    QStringList months() const;
    int month() const { return month_; }
    void setMonth(int index);
    RecordListModel *rows() { return &rows_; }

protected:
    void refresh() override;

private:
    QList<QDate> months_;
    int month_ = 0;
    RecordListModel rows_{{"key", "label", "value", "bold", "divider"}, this};
};
