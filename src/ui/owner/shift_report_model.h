#pragma once
// A shift's report as the screens show it: the X report of the open shift (read
// again on every notification) or a closed shift's Z report as stored; the same
// lines as on paper, and print() for "طباعة".

#include "common/record_list_model.h"
#include "common/screen_backend.h"
#include "domain/shifts.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ShiftReportModel : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // 0: the open shift, if any; else a shift's number.
    Q_PROPERTY(int shiftNo READ shiftNo WRITE setShiftNo NOTIFY shiftNoChanged)
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The heading lines, one a line.
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    // Roles label, value, kind ("section", "row", "total", "alert").
    Q_PROPERTY(RecordListModel *lines READ lines CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    int shiftNo() const { return shiftNo_; }
    void setShiftNo(int shiftNo);
    bool present() const { return report_.has_value(); }
    QString title() const;
    QString heading() const { return heading_; }
    RecordListModel *lines() { return &lines_; }
    const std::optional<ShiftReport> &report() const { return report_; }

    // Prints the report on the shop's paper through the print dialog.
    Q_INVOKABLE void printReport();

Q_SIGNALS:
    void shiftNoChanged();

protected:
    void refresh() override;

private:
    int shiftNo_ = 0;
    std::optional<ShiftReport> report_;
    QString heading_;
    RecordListModel lines_{{"label", "value", "kind"}, this};
};

// The report's lines as list rows (label, value, kind).
QList<RecordListModel::Row> reportRows(const ShiftReport &report);
// Prints a report through the print dialog on the paper of the setting "paper".
void printShiftReport(AppState &state, const ShiftReport &report);
