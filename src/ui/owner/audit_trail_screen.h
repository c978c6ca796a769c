#pragma once
// "سجل العمليات": the audit trail newest first, narrowed by action and period;
// a row about an order or a customer opens it.

#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

class AuditTrailScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // Roles code, label, selected: "" (every action) then each action.
    Q_PROPERTY(RecordListModel *actions READ actions CONSTANT)
    // Roles code, label, selected: "all", "today", "week", "month".
    Q_PROPERTY(RecordListModel *periods READ periods CONSTANT)
    // Roles id, time, actionLabel, subject, change, subjectKind, subjectId.
    Q_PROPERTY(RecordListModel *entries READ entries CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // The chain was found broken at start: the alert over the list ("" when not).
    Q_PROPERTY(QString brokenText READ brokenText NOTIFY changed)

public:
    using ScreenBackend::ScreenBackend;

    RecordListModel *actions() { return &actions_; }
    RecordListModel *periods() { return &periods_; }
    RecordListModel *entries() { return &entries_; }
    QString emptyText() const { return empty_; }
    QString brokenText() const { return broken_; }

    Q_INVOKABLE void chooseAction(const QString &code);
    Q_INVOKABLE void choosePeriod(const QString &code);
    // The owner left the trail: the grant that opened it ends.
    Q_INVOKABLE void ownerDone();

protected:
    void refresh() override;

private:
    QString action_;
    QString period_ = QStringLiteral("all");
    QString empty_, broken_;
    RecordListModel actions_{{"code", "label", "selected"}, this};
    RecordListModel periods_{{"code", "label", "selected"}, this};
    RecordListModel entries_{{"id", "time", "actionLabel", "subject", "change", "subjectKind", "subjectId"}, this};
};
