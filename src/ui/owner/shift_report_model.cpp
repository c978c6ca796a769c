/*
 * Turns a shift's report into list rows for the screen and into a printed page. A positive number
 * picks a stored report, any other the open shift. refresh() takes the report, heading and lines
 * from one read so that they agree, while printing reads the books again instead of using that
 * copy.
 */
#include "owner/shift_report_model.h"

#include "counter/invoice_printer.h"
#include "domain/repository.h"
#include "printing/shift_report.h"
#include "vocabulary/vocabulary.h"

QList<RecordListModel::Row> reportRows(const ShiftReport &report)
{
    // Indexed by the number behind line.kind, so the order here must follow that enum; a kind
    // added there without an entry here would read past the array.
    static const QString kinds[] = {QStringLiteral("section"), QStringLiteral("row"), QStringLiteral("total"),
                                    QStringLiteral("alert")};
    QList<RecordListModel::Row> rows;
    for (const ReportLine &line : shiftReportLines(report))
        rows.append({keepWrittenOrder(line.label.trimmed()), keepWrittenOrder(line.value), kinds[int(line.kind)]});
    return rows;
}

void printShiftReport(AppState &state, const ShiftReport &report)
{
    const bool a4 = state.engine().setting(SettingKey::paper) == Paper::a4;
    printInvoicePage(printableShiftReport(report, a4, state.engine().clock()));
}

void ShiftReportModel::setShiftNo(int shiftNo)
{
    // Setting the same number again neither signals nor reads the books.
    if (shiftNo == shiftNo_)
        return;
    shiftNo_ = shiftNo;
    Q_EMIT shiftNoChanged();
    reread();
}

QString ShiftReportModel::title() const
{
    return report_ ? shiftReportTitle(*report_) : QString();
}

void ShiftReportModel::refresh()
{
    AppState &app = *state();
    report_ = guard([&]() -> std::optional<ShiftReport> {
        if (shiftNo_ > 0)
            return app.repo().shiftReport(shiftNo_);
        return app.engine().openShiftReport();
    });
    heading_ = report_ ? keepWrittenOrder(shiftReportHeading(*report_, app.engine().clock()).join(QLatin1Char('\n')))
                       : QString();
    // Without a report an empty list goes in, so rows of the shift shown before do not linger.
    lines_.replace(report_ ? reportRows(*report_) : QList<RecordListModel::Row>{});
}

void ShiftReportModel::printReport()
{
    // Read now: the X report prints the figures of this moment, and a dialog
    // opened to print at once may not have read yet.
    if (!state())
        return;
    AppState &app = *state();
    // The paper's setting is read from the books too: all of it behind the guard.
    guard([&] {
        const std::optional<ShiftReport> report =
            shiftNo_ > 0 ? app.repo().shiftReport(shiftNo_) : app.engine().openShiftReport();
        if (report)
            printShiftReport(app, *report);
        return true;
    }, false);
}
