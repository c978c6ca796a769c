/*
 * Turns a ShiftReport into printable lines and then into an image with its page.
 * printableShiftReport calls shiftReportDocument, which gathers the title, the heading and the
 * figure lines; the layout and drawing happen only after that. Whether closedAt is set decides the
 * title, the last heading line and the overall difference row. The functions keep no state, and
 * the current time comes in as a parameter, so the same report and time give the same lines.
 */
#include "printing/shift_report.h"

#include "vocabulary/vocabulary.h"

QString shiftReportTitle(const ShiftReport &report)
{
    return report.closedAt ? QStringLiteral("تقرير Z — إغلاق الصندوق") : QStringLiteral("تقرير X — الصندوق مفتوح");
}

QStringList shiftReportHeading(const ShiftReport &report, qint64 now)
{
    QStringList out{QStringLiteral("الصندوق رقم ") + QString::number(report.shiftNo),
                    QStringLiteral("فُتح ") + dateTime(report.openedAt)};
    // An open shift has no closing time, so the caller's now stands in as the end of the period
    // covered.
    out << (report.closedAt ? QStringLiteral("أُغلق ") + dateTime(*report.closedAt)
                            : QStringLiteral("حتى ") + dateTime(now));
    return out;
}

namespace {

// Puts the count beside the label, so a row carries both count and amount: a count of 3 gives the
// label followed by " (3)".
QString counted(const QString &label, qint64 count)
{
    return label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

} // namespace

// Lines are appended in reading order: orders, takings by method, VAT, drawer, sensitive actions.
// Section lines carry an empty amount.
QList<ReportLine> shiftReportLines(const ShiftReport &r)
{
    using K = ReportLine::Kind;
    const PeriodFigures &f = r.figures;
    QList<ReportLine> out;
    out << ReportLine{K::Section, QStringLiteral("الطلبات"), {}}
        << ReportLine{K::Row, counted(QStringLiteral("طلبات جديدة"), f.created.count), money(f.created.total)}
        << ReportLine{K::Row, counted(QStringLiteral("طلبات مسلّمة"), f.delivered.count), money(f.delivered.total)}
        << ReportLine{K::Row, counted(QStringLiteral("طلبات ملغاة"), f.cancelled.count), money(f.cancelled.total)};

    out << ReportLine{K::Section, QStringLiteral("المقبوضات حسب طريقة الدفع"), {}};
    for (const MethodTakings &m : f.methods) {
        out << ReportLine{K::Total, labelOf(payMethodLabels(), m.method), money(m.takings())};
        // The parts explain the method's total above them. Zero parts are dropped, so a method
        // with order payments alone shows one part row.
        const std::pair<QString, qint64> parts[] = {{QStringLiteral("دفعات الطلبات"), m.orderPayments},
                                                     {QStringLiteral("سداد الديون"), m.debtSettlements},
                                                     {QStringLiteral("بيع الباقات"), m.planSales}};
        for (const auto &[label, amount] : parts)
            if (amount != 0)
                out << ReportLine{K::Row, QStringLiteral("   ") + label, money(amount)};
        // Refunds are held as a positive amount and negated for print: 500 stored is printed as
        // money(-500).
        if (m.refunds != 0)
            out << ReportLine{K::Row, QStringLiteral("   المسترد"), money(-m.refunds)};
    }
    out << ReportLine{K::Total, QStringLiteral("إجمالي المقبوضات"), money(f.takings())}
        << ReportLine{K::Total, QStringLiteral("إجمالي المسترد"), money(f.refunds())}
        << ReportLine{K::Row, QStringLiteral("رصيد الاشتراكات المستخدم"), money(f.creditUsed)};

    // Without VAT figures the whole section is left out instead of showing zeros.
    if (f.vat) {
        const TaxReport &t = *f.vat;
        out << ReportLine{K::Section, QStringLiteral("ضريبة القيمة المضافة"), {}}
            << ReportLine{K::Row, counted(QStringLiteral("ضريبة الفواتير"), t.invoiceCount), money(t.vat)}
            << ReportLine{K::Row, counted(QStringLiteral("ضريبة الإشعارات الدائنة"), t.noteCount), money(-t.noteVat)}
            << ReportLine{K::Total, QStringLiteral("صافي الضريبة"), money(t.vat - t.noteVat)};
    }

    out << ReportLine{K::Section, QStringLiteral("الصندوق"), {}}
        << ReportLine{K::Row, QStringLiteral("مبلغ الافتتاح"), money(r.openingFloat)};
    for (const DrawerLine &d : r.drawer) {
        const QString method = labelOf(payMethodLabels(), d.method);
        out << ReportLine{K::Row, QStringLiteral("المتوقع — ") + method, money(d.expected)};
        // A method that has not been counted shows its expected amount alone, because there is
        // nothing to compare it with.
        if (!d.counted)
            continue;
        out << ReportLine{K::Row, QStringLiteral("المعدود — ") + method, money(*d.counted)};
        if (d.difference() != 0)
            out << ReportLine{K::Alert, QStringLiteral("الفرق — ") + method, money(d.difference())};
    }
    // The overall difference appears only on a closed shift, even when it is zero; a non-zero one
    // turns the row from a total into an alert.
    if (r.closedAt)
        out << ReportLine{r.difference() != 0 ? K::Alert : K::Total, QStringLiteral("الفرق الإجمالي"),
                          money(r.difference())};
    out << ReportLine{K::Row, QStringLiteral("العمليات الحساسة"), QString::number(f.sensitiveActions)};
    return out;
}

PrintedReport shiftReportDocument(const ShiftReport &report, qint64 now)
{
    return PrintedReport{report.shopName, shiftReportTitle(report), shiftReportHeading(report, now),
                         shiftReportLines(report)};
}

PrintableInvoice printableShiftReport(const ShiftReport &report, bool a4, qint64 now)
{
    PrintableInvoice out;
    out.image = receiptImage(layoutReport(shiftReportDocument(report, now), a4));
    // The page is derived from the finished image's size, so the image has to be made first.
    out.page = receiptPage(out.image.size(), a4);
    out.jobName = QStringLiteral("shift-") + QString::number(report.shiftNo);
    return out;
}
