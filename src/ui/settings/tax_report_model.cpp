/*
 * Lists twelve months counted back from the engine's clock and lays out one month's tax sums as
 * rows. setMonth() only moves the index; refresh() turns it into a time range, asks the repository
 * once and replaces the rows. The index is relative to the current month, so 0 means the new month
 * once the calendar has moved on.
 */
#include "settings/tax_report_model.h"

#include "domain/engine.h"
#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

#include <QDateTime>

QList<QDate> reportMonths(const QDate &today)
{
    QList<QDate> out;
    // Counting from the first day keeps addMonths() from clamping short months: for 15 March 2024
    // the list runs 2024-03-01, 2024-02-01 and so on to 2023-04-01.
    const QDate first(today.year(), today.month(), 1);
    for (int i = 0; i < 12; ++i)
        out << first.addMonths(-i);
    return out;
}

QStringList TaxReportModel::months() const
{
    QStringList out;
    for (const QDate &d : months_)
        out << d.toString(QStringLiteral("yyyy/MM"));
    return out;
}

void TaxReportModel::setMonth(int index)
{
    // The limit of 12 must stay equal to the length of reportMonths().
    if (index == month_ || index < 0 || index >= 12)
        return;
    month_ = index;
    reread();
}

void TaxReportModel::refresh()
{
    AppState &app = *state();
    months_ = reportMonths(QDateTime::fromMSecsSinceEpoch(app.engine().clock()).date());
    const QDate from = months_.value(month_);
    const qint64 fromMs = from.startOfDay().toMSecsSinceEpoch();
    // The end is the next month's local midnight, so month lengths and clock changes need no
    // arithmetic here.
    const qint64 toMs = from.addMonths(1).startOfDay().toMSecsSinceEpoch();
    const TaxReport r = guard([&] { return app.repo().taxReport(fromMs, toMs); });
    auto amount = [](qint64 v) { return keepWrittenOrder(money(v)); };
    // Credit note sums are negated for display only. With gross 1000 and noteGross 200 the rows
    // carry money(-200) and, as the net, money(800).
    auto minus = [](qint64 v) { return keepWrittenOrder(money(-v)); };
    rows_.replace({
        {0, QStringLiteral("عدد الفواتير الضريبية"), QString::number(r.invoiceCount), false, false},
        {1, QStringLiteral("المبيعات شاملة الضريبة"), amount(r.gross), false, false},
        {2, QStringLiteral("المبيعات قبل الضريبة"), amount(r.net), false, false},
        {3, QStringLiteral("الضريبة المحصّلة"), amount(r.vat), false, false},
        {4, QString(), QString(), false, true},
        {5, QStringLiteral("إشعارات الدائن (") + QString::number(r.noteCount) + QStringLiteral(")"), minus(r.noteGross), false, false},
        {6, QStringLiteral("ضريبة إشعارات الدائن"), minus(r.noteVat), false, false},
        {7, QString(), QString(), false, true},
        {8, QStringLiteral("صافي المبيعات"), amount(r.gross - r.noteGross), true, false},
        {9, QStringLiteral("صافي الضريبة المستحقة"), amount(r.vat - r.noteVat), true, false},
    });
}
