#pragma once
// "التقارير": the owner's report of a period (today, yesterday, this week, this
// month, last month or a chosen range) as figures and charts, with the customers
// who owe most and those who have not come back. The books are read off the
// counter's thread (AppState::reportReader); a period chosen while one is read
// waits for it and only the last choice is read. Behind the owner's PIN when one
// is set.

#include "common/record_list_model.h"
#include "common/screen_backend.h"
#include "domain/period_report.h"

#include <QDate>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A period of the reports page: [from, to) between local midnights, and how the
// page names it.
struct ReportPeriod {
    qint64 from = 0;
    qint64 to = 0;
    QString text;
    bool operator==(const ReportPeriod &) const = default;
};

// The period of `code` ("today", "yesterday", "week" (from the week's first day,
// Sunday, to today), "month", "last_month", "range" (from `first` to `last`, both
// included)) as of `today`; nothing for an unknown code or a range that ends
// before it starts.
std::optional<ReportPeriod> reportPeriod(const QString &code, const QDate &today, const QDate &first = {},
                                         const QDate &last = {});
// A day as a clerk types it: "18/12/2026", "18-12-2026" or "2026-12-18", in
// Arabic-Indic digits too; nothing when it is not a real day.
std::optional<QDate> parseDay(const QString &typed);

// What the page reads: the report, the customers who owe most and those gone
// for 60 days, the shop's name for the files.
struct ReportsData {
    PeriodReport report;
    QList<Debtor> debtors;
    QList<LapsedCustomer> lapsed;
};
ReportsData readReports(Db &db, const ReportPeriod &period, qint64 now, const QStringList &enabledMethods, bool tax);

class ReportsScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // Roles code, label, selected.
    Q_PROPERTY(RecordListModel *periods READ periods CONSTANT)
    Q_PROPERTY(QString periodText READ periodText NOTIFY changed)
    // The owner's PIN is set and not given: nothing is read or shown.
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    // A read is under way (the figures shown are the last period's until it ends).
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The figures of the period shown are there (false before the first read).
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    // What went wrong reading the books, "" when nothing.
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    // Roles key, label, value, note.
    Q_PROPERTY(RecordListModel *figures READ figures CONSTANT)
    // Roles key, label, valueText, share, previousShare (0 to 1 of the tallest).
    Q_PROPERTY(RecordListModel *series READ series CONSTANT)
    Q_PROPERTY(bool seriesEmpty READ seriesEmpty NOTIFY changed)
    Q_PROPERTY(QString seriesTitle READ seriesTitle NOTIFY changed)
    // Roles key, label, valueText, share (0 to 1 of the largest), note.
    Q_PROPERTY(RecordListModel *methods READ methods CONSTANT)
    Q_PROPERTY(RecordListModel *services READ services CONSTANT)
    Q_PROPERTY(RecordListModel *items READ items CONSTANT)
    // Roles key, label, valueText, note: the ten who owe most, ten gone longest.
    Q_PROPERTY(RecordListModel *debtors READ debtors CONSTANT)
    Q_PROPERTY(RecordListModel *lapsed READ lapsed CONSTANT)
    Q_PROPERTY(QString rangeError READ rangeError NOTIFY changed)

public:
    static constexpr int kListed = 10;
    static constexpr qint64 kLapsedDays = 60;

    explicit ReportsScreen(QObject *parent = nullptr);

    RecordListModel *periods() { return &periods_; }
    QString periodText() const { return period_ ? period_->text : QString(); }
    bool locked() const { return locked_; }
    bool loading() const { return loading_; }
    bool ready() const { return shown_.has_value(); }
    QString failureText() const { return failure_; }
    RecordListModel *figures() { return &figures_; }
    RecordListModel *series() { return &series_; }
    bool seriesEmpty() const { return seriesEmpty_; }
    QString seriesTitle() const { return seriesTitle_; }
    RecordListModel *methods() { return &methods_; }
    RecordListModel *services() { return &services_; }
    RecordListModel *items() { return &items_; }
    RecordListModel *debtors() { return &debtors_; }
    RecordListModel *lapsed() { return &lapsed_; }
    QString rangeError() const { return rangeError_; }

    Q_INVOKABLE void choosePeriod(const QString &code);
    // A chosen range of days as typed; false (and rangeError) when they do not read.
    Q_INVOKABLE bool chooseRange(const QString &first, const QString &last);
    // Reads again (after the PIN was given).
    Q_INVOKABLE void recheck() { reread(); }
    // The owner left the page: the grant ends.
    Q_INVOKABLE void ownerDone();

    // The period shown (or being read), for the exports.
    std::optional<ReportPeriod> period() const { return period_; }

Q_SIGNALS:
    // A read ended and its figures are shown.
    void loaded();

protected:
    void refresh() override;

private:
    void startRead();
    void show(const ReportsData &data);
    void clearShown();

    QString code_ = QStringLiteral("today");
    QDate first_, last_;
    std::optional<ReportPeriod> period_;
    bool locked_ = false;
    bool loading_ = false;
    bool pending_ = false; // another read asked for while one runs
    QString failure_;
    QString rangeError_;
    std::optional<ReportPeriod> shown_;
    bool seriesEmpty_ = true;
    QString seriesTitle_;
    RecordListModel periods_{{"code", "label", "selected"}, this};
    RecordListModel figures_{{"key", "label", "value", "note"}, this};
    RecordListModel series_{{"key", "label", "valueText", "share", "previousShare"}, this};
    RecordListModel methods_{{"key", "label", "valueText", "share", "note"}, this};
    RecordListModel services_{{"key", "label", "valueText", "share", "note"}, this};
    RecordListModel items_{{"key", "label", "valueText", "share", "note"}, this};
    RecordListModel debtors_{{"key", "label", "valueText", "note"}, this};
    RecordListModel lapsed_{{"key", "label", "valueText", "note"}, this};
};
