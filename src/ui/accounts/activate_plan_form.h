#pragma once
// The plan sale dialog's form: records that a customer bought a plan, paid
// outside the application. It closes whatever the outcome and reports it for a
// snack, and offers all four payment methods.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// An activation dialog's plan row: "يدفع " pay " ← رصيد " credit " لمدة " days " يوماً".
QString planChoiceSubtitle(const PlanView &plan);
// The line under the plans: what to have been paid, what is added and until when,
// the validity counted from `now`.
QString activationNote(const PlanView &plan, qint64 now);

class ActivatePlanForm : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int customerId READ customerId NOTIFY fieldsChanged)
    // "تفعيل اشتراك - " + the customer's name.
    Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
    // Roles planId (key), name, subtitle, selected: the active plans.
    Q_PROPERTY(RecordListModel *plans READ plans CONSTANT)
    // Roles code, label, selected.
    Q_PROPERTY(RecordListModel *methods READ methods CONSTANT)
    Q_PROPERTY(QString method READ method NOTIFY fieldsChanged)
    Q_PROPERTY(int planId READ planId NOTIFY fieldsChanged)
    // activationNote of the chosen plan.
    Q_PROPERTY(QString noteText READ noteText NOTIFY fieldsChanged)

public:
    using ScreenBackend::ScreenBackend;

    int customerId() const { return int(customer_.id); }
    QString title() const;
    RecordListModel *plans() { return &plans_; }
    RecordListModel *methods() { return &methods_; }
    QString method() const { return method_; }
    int planId() const { return chosen_ ? int(chosen_->id) : 0; }
    QString noteText() const { return noteText_; }

    // Reads the customer and the active plans afresh and chooses the first plan
    // and cash. False when the dialog is not to open: silently without a
    // registered customer (0 is the walk-in choice), and with `failed`
    // ("لا توجد باقات فعّالة. أضف باقة أولاً") when no plan is active.
    Q_INVOKABLE bool begin(int customerId);
    Q_INVOKABLE void choosePlan(int planId);
    Q_INVOKABLE void chooseMethod(const QString &code);
    // Records the purchase: `activated` with the snack's text on success, `failed`
    // with the refusal otherwise.
    Q_INVOKABLE bool confirm();

Q_SIGNALS:
    void fieldsChanged();
    void activated(const QString &message);

private:
    void showChoice();

    CustomerView customer_;
    QList<PlanView> active_;
    std::optional<PlanView> chosen_;
    QString method_ = PayMethod::cash;
    QString noteText_;
    RecordListModel plans_{{"planId", "name", "subtitle", "selected"}, this};
    RecordListModel methods_{{"code", "label", "selected"}, this};
};
