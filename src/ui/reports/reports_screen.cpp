/*
 * Works out the period the owner chose, reads its figures through the report reader and turns them
 * into rows for the page's lists. A choice of period leads through reread() to refresh(), which
 * checks the owner's lock, fixes the dates and calls startRead(). One read runs at a time; choices
 * made meanwhile are folded into a single follow-up read. A result reaches show() only if its
 * period is still the chosen one. The read itself works on copied values and the database it is
 * handed, not on the screen's members.
 */
#include "reports/reports_screen.h"

#include "app/report_reader.h"
#include "domain/owner_pin.h"
#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qint64 kDayMs = 86400000;

const LabelTable &periodLabels()
{
    static const LabelTable t = {
        {QStringLiteral("today"), QStringLiteral("اليوم"), {}},
        {QStringLiteral("yesterday"), QStringLiteral("أمس"), {}},
        {QStringLiteral("week"), QStringLiteral("هذا الأسبوع"), {}},
        {QStringLiteral("month"), QStringLiteral("هذا الشهر"), {}},
        {QStringLiteral("last_month"), QStringLiteral("الشهر الماضي"), {}},
        {QStringLiteral("range"), QStringLiteral("فترة تختارها"), {}},
    };
    return t;
}

// The day's first moment in local time, which is not 00:00 where a clock change skips midnight.
qint64 startOf(const QDate &day)
{
    return day.startOfDay().toMSecsSinceEpoch();
}

QString dayText(const QDate &day)
{
    return keepWrittenOrder(day.toString(QStringLiteral("d/M/yyyy")));
}

// "<name>، <first> – <last>", or the one day.
QString periodText(const QString &name, const QDate &first, const QDate &last)
{
    const QString days = first == last ? dayText(first) : dayText(first) + QStringLiteral(" – ") + dayText(last);
    return name.isEmpty() ? days : name + QStringLiteral("، ") + days;
}

// Only exactly 1 takes the singular; 0 and all other numbers take `many`.
QString countText(qint64 n, const QString &one, const QString &many)
{
    return keepWrittenOrder(QString::number(n)) + QLatin1Char(' ') + (n == 1 ? one : many);
}

// A bar's label: the hour, the day of the month or the month.
QString barLabel(qint64 start, qint64 step)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(start);
    // The step between bars decides the label: up to an hour shows the hour, up to two days the
    // date, anything longer the month. The two-day bound leaves room for a day of 25 hours when
    // clocks change.
    if (step <= 3600000)
        return QString::number(t.time().hour());
    if (step <= 2 * kDayMs)
        return t.date().toString(QStringLiteral("d/M"));
    return QLocale(QLocale::Arabic, QLocale::SaudiArabia).standaloneMonthName(t.date().month(), QLocale::ShortFormat);
}

QList<RecordListModel::Row> shareRows(const QList<SalesShare> &shares, const std::function<QString(const QString &)> &label,
                                      const QString &one, const QString &many)
{
    // Bars are scaled to the largest share, not to the sum: amounts of 400 and 100 give 1.0 and
    // 0.25. Starting at 0 means that a list without a positive amount gets bars of 0.0 and no
    // division.
    qint64 largest = 0;
    for (const SalesShare &s : shares)
        largest = std::max(largest, s.amount);
    QList<RecordListModel::Row> rows;
    for (const SalesShare &s : shares)
        rows << RecordListModel::Row{s.key, label(s.key), money(s.amount), largest > 0 ? double(s.amount) / double(largest) : 0.0,
                                     countText(s.orders, one, many)};
    return rows;
}

} // namespace

// Turns a period code into a half-open span in milliseconds: `from` is the start of the first day,
// `to` the start of the day after the last. For 5 March alone that is 5 March 00:00 up to, but not
// including, 6 March 00:00. An unknown code, or a range with invalid or reversed dates, gives
// nothing.
std::optional<ReportPeriod> reportPeriod(const QString &code, const QDate &today, const QDate &first, const QDate &last)
{
    const auto period = [&](const QDate &a, const QDate &b) {
        return ReportPeriod{startOf(a), startOf(b.addDays(1)), periodText(labelOf(periodLabels(), code), a, b)};
    };
    if (code == QLatin1String("today"))
        return period(today, today);
    if (code == QLatin1String("yesterday"))
        return period(today.addDays(-1), today.addDays(-1));
    // The remainder turns Sunday's 7 into 0 days back, while Wednesday (3) goes back 3 days. The
    // period ends today, not at the end of the week.
    if (code == QLatin1String("week")) {
        // The Saudi week starts on Sunday (day 7 in Qt's numbering).
        return period(today.addDays(-(today.dayOfWeek() % 7)), today);
    }
    if (code == QLatin1String("month"))
        return period(QDate(today.year(), today.month(), 1), today);
    if (code == QLatin1String("last_month")) {
        // Counting from the first of the month avoids trouble with month lengths: any day in March
        // 2026 gives 1 February, and a month on less a day gives 28 February.
        const QDate start = QDate(today.year(), today.month(), 1).addMonths(-1);
        return period(start, start.addMonths(1).addDays(-1));
    }
    if (code == QLatin1String("range") && first.isValid() && last.isValid() && first <= last)
        return ReportPeriod{startOf(first), startOf(last.addDays(1)), periodText(QString(), first, last)};
    return std::nullopt;
}

std::optional<QDate> parseDay(const QString &typed)
{
    QString text;
    // Digits of any script become ASCII first, because \d in these patterns matches only 0-9.
    // "١٨/١٢/٢٠٢٦" becomes "18/12/2026" and is read as 18 December 2026.
    for (const QChar c : typed.trimmed())
        text += c.isDigit() ? QChar(u'0' + c.digitValue()) : c;
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})\\s*[/\\-.]\\s*(\\d{1,2})\\s*[/\\-.]\\s*(\\d{4})$"));
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})\\s*[/\\-.]\\s*(\\d{1,2})\\s*[/\\-.]\\s*(\\d{1,2})$"));
    QDate day;
    if (const auto m = dayFirst.match(text); m.hasMatch())
        day = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (const auto y = yearFirst.match(text); y.hasMatch())
        day = QDate(y.captured(1).toInt(), y.captured(2).toInt(), y.captured(3).toInt());
    // Catches both text that fits neither pattern, which leaves the day unset, and dates that do
    // not exist, such as 31/2/2026.
    if (!day.isValid())
        return std::nullopt;
    return day;
}

// Runs inside the reader's job, so whatever it needs comes in as a parameter. Only the period
// report depends on the chosen dates; debtors are read without them and lapsed customers are
// measured back from `now`.
ReportsData readReports(Db &db, const ReportPeriod &period, qint64 now, const QStringList &enabledMethods, bool tax)
{
    ReportsData data;
    data.report = periodReport(db, period.from, period.to, enabledMethods, tax);
    data.debtors = debtorsOf(db).mid(0, ReportsScreen::kListed);
    data.lapsed = lapsedCustomers(db, now - ReportsScreen::kLapsedDays * kDayMs, ReportsScreen::kListed);
    return data;
}

ReportsScreen::ReportsScreen(QObject *parent) : ScreenBackend(parent) {}

void ReportsScreen::choosePeriod(const QString &code)
{
    // "range" is refused here because it needs two dates, which chooseRange() supplies.
    if (!hasCode(periodLabels(), code) || code == QLatin1String("range"))
        return;
    code_ = code;
    rangeError_.clear();
    reread();
}

// Takes the range only when both dates read and are in order; the same day twice is allowed. On a
// refusal only the error text changes, and the period chosen before stays in force.
bool ReportsScreen::chooseRange(const QString &first, const QString &last)
{
    const std::optional<QDate> a = parseDay(first), b = parseDay(last);
    if (!a || !b)
        rangeError_ = QStringLiteral("اكتب التاريخ هكذا: 18/12/2026");
    else if (*b < *a)
        rangeError_ = QStringLiteral("تاريخ النهاية قبل تاريخ البداية");
    if (!a || !b || *b < *a) {
        Q_EMIT changed();
        return false;
    }
    rangeError_.clear();
    code_ = QStringLiteral("range");
    first_ = *a;
    last_ = *b;
    reread();
    return true;
}

void ReportsScreen::ownerDone()
{
    // The grant has to end before the reread, so that the refresh judges the page without it.
    if (state())
        state()->owner().lock();
    reread();
}

void ReportsScreen::refresh()
{
    AppState &app = *state();
    periods_.replace(choiceRows(periodLabels(), code_));
    // The fallback is true, so a check that fails counts as locked.
    locked_ = guard([&] { return !app.owner().allows(OwnerGuard::Reports); }, true);
    if (locked_) {
        clearShown();
        return;
    }
    // Today comes from the engine's clock, the same one startRead() takes `now` from.
    const QDate today = QDateTime::fromMSecsSinceEpoch(app.engine().clock()).date();
    period_ = reportPeriod(code_, today, first_, last_);
    // Falls back to today when the code and dates give no period, so period_ has a value when
    // startRead() dereferences it.
    if (!period_) {
        code_ = QStringLiteral("today");
        period_ = reportPeriod(code_, today);
    }
    startRead();
}

void ReportsScreen::startRead()
{
    // However many choices arrive during a read, they leave one flag: three clicks cause one more
    // read, for the last period chosen.
    if (loading_) {
        pending_ = true;
        return;
    }
    AppState &app = *state();
    const ReportPeriod period = *period_;
    const qint64 now = app.engine().clock();
    // Keeps the owner's grant while the page is used.
    if (!guard([&] { app.owner().require(OwnerGuard::Reports); return true; }, false))
        return;
    // Read here and passed by value, since the job is given only the database.
    const QStringList methods = guard([&] { return app.engine().enabledMethodCodes(); });
    const bool tax = guard([&] { return app.engine().taxInvoicing(); }, false);
    loading_ = true;
    failure_.clear();
    app.reportReader()
        .read<ReportsData>([period, now, methods, tax](Db &db) { return readReports(db, period, now, methods, tax); })
        .then(this,
              [this, period](const ReportsData &data) {
                  // Cleared first, because a pending refresh() below goes back into startRead(),
                  // which would otherwise only set pending_ again. The period captured at the
                  // start is compared with the current one, so figures for a period since left are
                  // dropped.
                  loading_ = false;
                  if (period_ && *period_ == period)
                      show(data);
                  if (pending_) {
                      pending_ = false;
                      refresh();
                  }
                  Q_EMIT changed();
                  // If the pending refresh began another read, loading_ is true again and `loaded`
                  // waits for that one to end.
                  if (!loading_)
                      Q_EMIT loaded();
              })
        .onFailed(this, [this](const std::exception &e) {
            // A failure also drops the waiting request, so the error stays on view instead of
            // being cleared by a new read. Rows from an earlier read are left as they were.
            loading_ = false;
            pending_ = false;
            qWarning("reports: %s", e.what());
            failure_ = QStringLiteral("تعذّرت قراءة التقارير من الدفاتر");
            Q_EMIT changed();
            Q_EMIT loaded();
        });
    Q_EMIT changed();
}

void ReportsScreen::clearShown()
{
    shown_.reset();
    for (RecordListModel *m : {&figures_, &series_, &methods_, &services_, &items_, &debtors_, &lapsed_})
        m->replace({});
    seriesEmpty_ = true;
}

void ReportsScreen::show(const ReportsData &data)
{
    const PeriodReport &r = data.report;
    const PeriodFigures &f = r.figures;
    shown_ = period_;

    // Plan sales are kept per payment method, so the figure for the period is their sum.
    qint64 planSales = 0;
    for (const MethodTakings &m : f.methods)
        planSales += m.planSales;
    QList<RecordListModel::Row> figures{
        {QStringLiteral("sales"), QStringLiteral("المبيعات"), money(r.sales.total), countText(r.sales.count, QStringLiteral("طلب"), QStringLiteral("طلبات"))},
        {QStringLiteral("average"), QStringLiteral("متوسط الطلب"), money(r.averageOrder()), QString()},
        {QStringLiteral("takings"), QStringLiteral("المقبوضات"), money(f.takings()),
         f.refunds() > 0 ? QStringLiteral("رُدّ منها ") + money(f.refunds()) : QString()},
        {QStringLiteral("debts_added"), QStringLiteral("ديون جديدة"), money(r.debtsAdded), QString()},
        {QStringLiteral("debts_settled"), QStringLiteral("ديون سُدّدت"), money(r.debtsSettled), QString()},
        {QStringLiteral("plan_sales"), QStringLiteral("بيع الباقات"), money(planSales), QString()},
        {QStringLiteral("credit_used"), QStringLiteral("رصيد مستخدم"), money(f.creditUsed), QString()},
        {QStringLiteral("cancelled"), QStringLiteral("طلبات ملغاة"), money(f.cancelled.total),
         countText(f.cancelled.count, QStringLiteral("طلب"), QStringLiteral("طلبات"))},
        {QStringLiteral("new_customers"), QStringLiteral("عملاء جدد"), keepWrittenOrder(QString::number(r.newCustomers)), QString()},
        {QStringLiteral("returning_customers"), QStringLiteral("عملاء عائدون"),
         keepWrittenOrder(QString::number(r.returningCustomers)), QString()},
    };
    // Position 3 puts VAT right after sales, average and takings, so a change to the first three
    // rows above moves it. The amount is the VAT invoiced less that of credit notes: 150 and 15
    // show 135. Credit notes are mentioned only when there are some.
    if (f.vat)
        figures.insert(3, {QStringLiteral("vat"), QStringLiteral("ضريبة القيمة المضافة"), money(f.vat->vat - f.vat->noteVat),
                           countText(f.vat->invoiceCount, QStringLiteral("فاتورة"), QStringLiteral("فواتير"))
                               + (f.vat->noteCount > 0 ? QStringLiteral("، ")
                                                             + countText(f.vat->noteCount, QStringLiteral("إشعار دائن"),
                                                                         QStringLiteral("إشعارات دائنة"))
                                                       : QString())});
    figures_.replace(figures);

    // Bars: the period's sales beside the period before, both on one scale.
    qint64 tallest = 0;
    // The tallest bar of either series sets the scale: sales of 300 against 600 before give 0.5
    // and 1.0.
    for (const SalesPoint &p : r.series)
        tallest = std::max(tallest, p.sales);
    for (const SalesPoint &p : r.previousSeries)
        tallest = std::max(tallest, p.sales);
    // The gap between the first two points stands for all of them; with fewer than two, the length
    // of the period is used. The labels and the title both follow from this step, so they agree.
    const qint64 step = r.series.size() > 1 ? r.series.at(1).start - r.series.at(0).start : (period_->to - period_->from);
    QList<RecordListModel::Row> bars;
    for (qsizetype i = 0; i < r.series.size(); ++i) {
        const SalesPoint &p = r.series.at(i);
        // Bars are paired by position, and the earlier series may be shorter: with 31 points
        // against 28, the last three compare with 0.
        const qint64 before = i < r.previousSeries.size() ? r.previousSeries.at(i).sales : 0;
        bars << RecordListModel::Row{p.start, barLabel(p.start, step), money(p.sales),
                                     tallest > 0 ? double(p.sales) / double(tallest) : 0.0,
                                     tallest > 0 ? double(before) / double(tallest) : 0.0};
    }
    series_.replace(bars);
    seriesEmpty_ = r.sales.count == 0;
    seriesTitle_ = step <= 3600000 ? QStringLiteral("المبيعات كل ساعة")
                 : step <= 2 * kDayMs ? QStringLiteral("المبيعات كل يوم")
                                      : QStringLiteral("المبيعات كل شهر");

    // Takings by method, largest first, each with its part of the whole.
    QList<MethodTakings> methods;
    // Keeping only positive takings makes the largest one a valid divisor below; with none left,
    // the row loop does not run and first() is not called.
    for (const MethodTakings &m : f.methods)
        if (m.takings() > 0)
            methods << m;
    // A stable sort leaves methods with equal takings in the report's order.
    std::stable_sort(methods.begin(), methods.end(),
                     [](const MethodTakings &a, const MethodTakings &b) { return a.takings() > b.takings(); });
    QList<RecordListModel::Row> methodRows;
    // Two different ratios: the bar is measured against the largest method, the percentage against
    // all takings. Takings of 600 and 200 out of 800 give bars of 1.0 and about 0.33, but 75% and
    // 25%. Each percentage is rounded alone, so three equal parts show 33% each and add up to 99.
    for (const MethodTakings &m : std::as_const(methods))
        methodRows << RecordListModel::Row{m.method, labelOf(payMethodLabels(), m.method), money(m.takings()),
                                           double(m.takings()) / double(methods.first().takings()),
                                           keepWrittenOrder(QString::number(qRound(100.0 * double(m.takings()) / double(f.takings())))
                                                            + QLatin1Char('%'))};
    methods_.replace(methodRows);
    // Services are stored as codes and need a label; the items below are keyed by name, which
    // serves as the label itself.
    services_.replace(shareRows(
        r.byService, [](const QString &code) { return labelOf(serviceTypeLabels(), code); }, QStringLiteral("طلب"),
        QStringLiteral("طلبات")));
    items_.replace(shareRows(
        r.topItems, [](const QString &name) { return name; }, QStringLiteral("طلب"), QStringLiteral("طلبات")));

    QList<RecordListModel::Row> owing;
    for (const Debtor &d : data.debtors)
        owing << RecordListModel::Row{d.id, d.name, money(d.debt), keepWrittenOrder(d.phone)};
    debtors_.replace(owing);
    // The visit shown is the local day of the customer's last order.
    QList<RecordListModel::Row> gone;
    for (const LapsedCustomer &c : data.lapsed)
        gone << RecordListModel::Row{c.id, c.name, QStringLiteral("آخر زيارة ") + dayText(QDateTime::fromMSecsSinceEpoch(c.lastOrderAt).date()),
                                     keepWrittenOrder(c.phone)};
    lapsed_.replace(gone);
}
