#pragma once
// The cash drawer's X and Z reports as a printed report: what each says, in the
// same lines on screen and on paper.

#include "domain/shifts.h"
#include "printing/invoice_pdf.h"
#include "printing/receipt_renderer.h"

// "تقرير X" while the shift is open, "تقرير Z" once closed.
QString shiftReportTitle(const ShiftReport &report);
// The shift's number and its opening and closing (or "now") times.
QStringList shiftReportHeading(const ShiftReport &report, qint64 now);
// The figures: orders, takings by method with their parts, refunds, credit
// used, the VAT when the shop issues tax invoices, the drawer (float, expected,
// counted, differences) and the sensitive actions.
QList<ReportLine> shiftReportLines(const ShiftReport &report);
PrintedReport shiftReportDocument(const ShiftReport &report, qint64 now);

// The report as printed, on the paper of the setting "paper"; job name
// "shift-<number>".
PrintableInvoice printableShiftReport(const ShiftReport &report, bool a4, qint64 now);
