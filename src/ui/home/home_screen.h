#pragma once
// The home dashboard's backend, the worked example of a screen backend: on every
// notification of the state it reads the title, the alert lines, the six figure
// tiles, the subscriptions about to expire and the tax banner's condition, each
// through the guard, so a failed read shows that part empty. Texts that mix
// Arabic with dates, amounts or numbers come marked by keepWrittenOrder, so the
// screen reads them as written, like the printed invoices.

#include "app/backup_service.h"
#include "domain/models.h"
#include "domain/shifts.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct AlertLine {
    QString text;
    QString icon;     // Material icon name
    QString severity; // "error" (red) or "warning" (orange)
    bool operator==(const AlertLine &) const = default;
};

// A subscription whose next expiry is less than this ahead is listed: seven days, inclusive.
inline constexpr qint64 kExpiringWithinMs = 604800001;

// The alert lines in their fixed order, each only when its condition holds;
// `lastFlushError` is the code of the last outbox flush.
QList<AlertLine> alertLines(const AlertCounts &counts, const std::optional<QString> &lastFlushError);
// What the first screen says of a restore prepared before this start: done, or
// not done and why (and what to do); nothing without one.
std::optional<AlertLine> restoreAlert(const RestoreOutcome &outcome);
// The automatic backups have failed on two days in a row, the first on `failingSince`.
AlertLine backupAlert(qint64 failingSince);
// The drawer left open for more than a day; nothing otherwise.
std::optional<AlertLine> shiftAlert(const std::optional<ShiftSummary> &open, qint64 now);
// The audit trail found broken at start.
AlertLine auditAlert(const AuditBreak &found);
// The last good backup no longer protects the shop (too old with sales since, or
// its file gone); nothing when it does.
std::optional<AlertLine> staleBackupAlert(const BackupService::Status &backup);
// Customers (with credit, in the given order) whose next expiry is within seven days.
QList<CustomerView> expiringSubscriptions(const QList<CustomerView> &withCredit, qint64 now);

class HomeScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // The laundry name, or "الرئيسية" when it is empty.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Tax invoicing is switched on but its details are missing.
    Q_PROPERTY(bool taxIncomplete READ taxIncomplete NOTIFY changed)
    // Roles icon, text, severity; keyed by icon (one line per kind).
    Q_PROPERTY(RecordListModel *alerts READ alerts CONSTANT)
    // Roles label, value, icon, toneName (a Theme colour); keyed by label.
    Q_PROPERTY(RecordListModel *tiles READ tiles CONSTANT)
    // Roles customerId, name, subtitle; keyed by customer.
    Q_PROPERTY(RecordListModel *expiring READ expiring CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    QString title() const { return title_; }
    bool taxIncomplete() const { return taxIncomplete_; }
    RecordListModel *alerts() { return &alerts_; }
    RecordListModel *tiles() { return &tiles_; }
    RecordListModel *expiring() { return &expiring_; }

    // The reads of refresh() that go to the books, made ahead on the thread that
    // opens them (no QML, no model): their answers are dropped, the pages they
    // decrypted stay in the connection's cache for the home page's first refresh.
    // A failed read is left for refresh() to report.
    static void readAhead(AppState &app);

protected:
    void refresh() override;

private:
    QString title_ = QStringLiteral("الرئيسية");
    bool taxIncomplete_ = false;
    RecordListModel alerts_{{"icon", "text", "severity"}, this};
    RecordListModel tiles_{{"label", "value", "icon", "toneName"}, this};
    RecordListModel expiring_{{"customerId", "name", "subtitle"}, this};
    bool backupsHeard_ = false;
};
