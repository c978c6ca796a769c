#pragma once
// The forms of the three dialogs that record money paid outside the application
// or change the plans: the debt settlement, the plan editor and the plan
// activation. Each holds the fields of one opening of its dialog. The settlement
// and the editor keep a refusal in errorText, the dialog's error line, and stay
// open with their input; the activation closes whatever the outcome and reports
// it for a snack. Both money dialogs offer all four payment methods, whatever the
// options tab enables for the counter.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The snack after a settlement that leaves `rest`.
QString settledText(qint64 rest);
// A plan's validity typed as a whole number (Arabic-Indic digits too), or nothing.
std::optional<int> parseDays(const QString &text);
// An activation dialog's plan row: "يدفع " pay " ← رصيد " credit " لمدة " days " يوماً".
QString planChoiceSubtitle(const PlanView &plan);
// The line under the plans: what to have been paid, what is added and until when,
// the validity counted from `now`.
QString activationNote(const PlanView &plan, qint64 now);

class SettleForm : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int customerId READ customerId NOTIFY fieldsChanged)
    // "تسجيل سداد - " + the customer's name.
    Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
    // "الدين الحالي: " + the debt.
    Q_PROPERTY(QString debtText READ debtText NOTIFY fieldsChanged)
    // Typing into the amount clears a refusal of the amount before it.
    Q_PROPERTY(QString amount READ amount WRITE setAmount NOTIFY fieldsChanged)
    Q_PROPERTY(QString note MEMBER note_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString method READ method NOTIFY fieldsChanged)
    // Roles code, label, selected.
    Q_PROPERTY(RecordListModel *methods READ methods CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using ScreenBackend::ScreenBackend;

    int customerId() const { return int(customer_.id); }
    QString title() const;
    QString debtText() const;
    QString method() const { return method_; }
    RecordListModel *methods() { return &methods_; }
    QString errorText() const { return errorText_; }
    QString amount() const { return amount_; }
    void setAmount(const QString &amount);

    // Reads the customer afresh and fills the fields: the whole debt without the
    // symbol, no note, cash. False when there is no such customer.
    Q_INVOKABLE bool begin(int customerId);
    Q_INVOKABLE void chooseMethod(const QString &code);
    // Records the settlement; on success sends `settled` with the snack's text.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void fieldsChanged();
    void errorTextChanged();
    void settled(const QString &message);

private:
    void setErrorText(const QString &text);

    CustomerView customer_;
    QString amount_;
    QString note_;
    QString method_ = PayMethod::cash;
    QString errorText_;
    RecordListModel methods_{{"code", "label", "selected"}, this};
};

class PlanEditorForm : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // 0 for a new plan.
    Q_PROPERTY(int planId READ planId NOTIFY fieldsChanged)
    // "باقة جديدة" or "تعديل الباقة".
    Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString pay MEMBER pay_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString credit MEMBER credit_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString days MEMBER days_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool active MEMBER active_ NOTIFY fieldsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using ScreenBackend::ScreenBackend;

    int planId() const { return int(planId_); }
    QString title() const;
    QString errorText() const { return errorText_; }

    // From `existing` (a plan record, planRecord), or empty with 90 days and
    // active for a new plan.
    Q_INVOKABLE void begin(const QVariant &existing);
    // Saves the plan; true and `saved` on success.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void fieldsChanged();
    void errorTextChanged();
    void saved();

private:
    void setErrorText(const QString &text);

    qint64 planId_ = 0;
    QString name_;
    QString pay_;
    QString credit_;
    QString days_;
    bool active_ = true;
    QString errorText_;
};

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
    // Records the purchase and sends `finished` with the snack's text, whatever
    // the outcome; true on success.
    Q_INVOKABLE bool confirm();

Q_SIGNALS:
    void fieldsChanged();
    void finished(const QString &message, bool error);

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
