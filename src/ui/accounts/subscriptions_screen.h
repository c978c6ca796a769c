#pragma once
// The subscriptions page's backend: every plan (active and stopped, in the plan
// order) and the customers holding usable credit (by name), read again on every
// notification of the state. Also the plan record that QML hands to the plan
// editor, and the texts of a plan wherever plans are shown.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// A plan as QML passes it around: id, name, payAmount, creditAmount (halalas),
// validityDays, active.
QVariantMap planRecord(const PlanView &plan);
// "يدفع " pay " ← يحصل على " credit " (مكافأة " bonus ") • صلاحية " days " يوماً".
QString planCardSubtitle(const PlanView &plan);
// Roles planId (key), name, subtitle, active.
QList<RecordListModel::Row> planCardRows(const QList<PlanView> &plans);
// The rows as stored: customerId (key), name, nextExpiry (or null), credit; the
// texts subtitle ("ينتهي أقرب رصيد " + the date, or "-") and creditText are made
// by creditRowText for the rows in view only.
QList<RecordListModel::Row> creditRows(const QList<CustomerView> &customers);
QVariant creditRowText(const RecordListModel::Row &row, int derived);
// "عملاء لديهم رصيد (" + count + ")".
QString creditHeading(qsizetype count);

class SubscriptionsScreen : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RecordListModel *plans READ plans CONSTANT)
    Q_PROPERTY(RecordListModel *customers READ customers CONSTANT)
    Q_PROPERTY(QString creditHeading READ creditHeading NOTIFY changed)

public:
    using ScreenBackend::ScreenBackend;

    RecordListModel *plans() { return &plans_; }
    RecordListModel *customers() { return &customers_; }
    QString creditHeading() const { return ::creditHeading(customers_.count()); }

    // The shown plan's record as last read, for the editor; an empty map when not shown.
    Q_INVOKABLE QVariantMap plan(int planId) const;

protected:
    void refresh() override;

private:
    QList<PlanView> shownPlans_;
    RecordListModel plans_{{"planId", "name", "subtitle", "active"}, this};
    RecordListModel customers_{{"customerId", "name", "nextExpiry", "credit"}, {"subtitle", "creditText"}, creditRowText, this};
};
