/*
 * Fills, checks and submits the forms of three dialogs: a debt settlement, a plan's editing and a
 * plan's activation. Each begin() resets the members that the other methods then work on, so it
 * has to run before save() or confirm(). Typed numbers stay text until saving, when parseMoney and
 * parseDays turn them into values or refuse them. Writes run inside submit(): settlements and
 * purchases go to the engine, plan changes to the repository. The outcome returns as a signal or,
 * for a refused settlement or plan, as errorText.
 */
#include "accounts/account_forms.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

namespace {

// Being 64-bit, this makes validityDays * kDayMs a 64-bit product; in a 32-bit int 25 days
// (2,160,000,000 ms) would already overflow.
constexpr qint64 kDayMs = 86400000;

const QString kNoActivePlan = QStringLiteral("لا توجد باقات فعّالة. أضف باقة أولاً");

// Keeps a code that is not among the payment method labels out of method_, which is handed to the
// engine as it stands.
bool isMethod(const QString &code)
{
    return hasCode(payMethodLabels(), code);
}

} // namespace

QString settledText(qint64 rest)
{
    return rest == 0 ? QStringLiteral("تم سداد الدين بالكامل")
                     : QStringLiteral("تم تسجيل السداد. المتبقي ") + money(rest);
}

std::optional<int> parseDays(const QString &text)
{
    QString digitsOnly;
    // toInt reads Western digits only, so each character is converted first: "٩٠" becomes "90" and
    // then 90. Empty text or a number too large for int leaves ok false and gives nothing.
    for (const QChar c : text.trimmed())
        digitsOnly += westernDigit(c, true);
    bool ok = false;
    const int days = digitsOnly.toInt(&ok);
    return ok ? std::optional<int>(days) : std::nullopt;
}

QString planChoiceSubtitle(const PlanView &plan)
{
    return QStringLiteral("يدفع ") + money(plan.payAmount) + QStringLiteral(" ← رصيد ") + money(plan.creditAmount) +
           QStringLiteral(" لمدة ") + QString::number(plan.validityDays) + QStringLiteral(" يوماً");
}

// The expiry is whole 24-hour days after `now`, which is in milliseconds: 90 days add
// 7,776,000,000.
QString activationNote(const PlanView &plan, qint64 now)
{
    return QStringLiteral("سجّل هذا فقط بعد أن يدفع العميل ") + money(plan.payAmount) +
           QStringLiteral(" خارج التطبيق. يُضاف ") + money(plan.creditAmount) + QStringLiteral(" إلى رصيده ويصلح حتى ") +
           dateOnly(now + plan.validityDays * kDayMs) + QLatin1Char('.');
}

// ---------------------------------------------------------------- settlement

QString SettleForm::title() const
{
    return QStringLiteral("تسجيل سداد - ") + customer_.name;
}

QString SettleForm::debtText() const
{
    return QStringLiteral("الدين الحالي: ") + money(customer_.debt);
}

void SettleForm::setErrorText(const QString &text)
{
    if (text == errorText_)
        return;
    errorText_ = text;
    Q_EMIT errorTextChanged();
}

// Only a real change clears the refusal. Writing the same text back returns early, so the error
// line stays and no signal goes round again.
void SettleForm::setAmount(const QString &amount)
{
    if (amount == amount_)
        return;
    amount_ = amount;
    Q_EMIT fieldsChanged();
    setErrorText(QString());
}

bool SettleForm::begin(int customerId)
{
    openForm();
    std::optional<CustomerView> customer;
    // Without a state or a positive id nothing is read, customer stays empty, and the form is
    // filled blank before false is returned.
    if (state() && customerId > 0)
        customer = guard([&] { return state()->repo().customer(customerId); });
    customer_ = customer.value_or(CustomerView{});
    amount_ = customer ? money(customer->debt, false) : QString();
    note_.clear();
    method_ = PayMethod::cash;
    methods_.replace(choiceRows(payMethodLabels(), method_));
    // Sent once, after the last field and the method rows are set, so a binding that reads again
    // on it never sees two customers mixed.
    Q_EMIT fieldsChanged();
    setErrorText(QString());
    return customer.has_value();
}

void SettleForm::chooseMethod(const QString &code)
{
    if (!isMethod(code) || code == method_)
        return;
    method_ = code;
    // The selected mark is stored in the rows, so a new choice means building them again.
    methods_.replace(choiceRows(payMethodLabels(), method_));
    Q_EMIT fieldsChanged();
}

bool SettleForm::save()
{
    return submit([&] {
        if (!state() || customer_.id <= 0)
            return false;
        // Caught here, before anything is written.
        const std::optional<qint64> amount = parseMoney(amount_);
        if (!amount) {
            setErrorText(QStringLiteral("المبلغ غير صحيح"));
            return false;
        }
        // A note of nothing but spaces goes to the engine as no note; a real one loses its outer
        // spaces.
        const QString trimmed = note_.trimmed();
        const std::optional<QString> note = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        const qint64 id = customer_.id;
        QString failure;
        // The callback only keeps the message; the empty result then moves it to the error line.
        // The test below asks whether there is a value, not whether it is zero: a rest of 0 is a
        // success, the debt paid in full.
        const std::optional<qint64> rest = state()->runValue(
            [&] { return state()->engine().settleDebt(id, *amount, method_, note); },
            [&](const QString &message) { failure = message; });
        if (!rest) {
            setErrorText(failure);
            return false;
        }
        setErrorText(QString());
        Q_EMIT settled(settledText(*rest));
        return true;
    });
}

// ---------------------------------------------------------------- plan editor

QString PlanEditorForm::title() const
{
    return planId_ > 0 ? QStringLiteral("تعديل الباقة") : QStringLiteral("باقة جديدة");
}

void PlanEditorForm::setErrorText(const QString &text)
{
    if (text == errorText_)
        return;
    errorText_ = text;
    Q_EMIT errorTextChanged();
}

void PlanEditorForm::begin(const QVariant &existing)
{
    openForm();
    // A variant without a map gives an empty one, and a missing id reads as 0, so anything without
    // a positive id starts a new plan.
    const QVariantMap plan = existing.toMap();
    planId_ = plan.value(QStringLiteral("id")).toLongLong();
    if (planId_ > 0) {
        name_ = plan.value(QStringLiteral("name")).toString();
        // The amounts become text without the symbol because the fields are edited as text and
        // parsed again by save().
        pay_ = money(plan.value(QStringLiteral("payAmount")).toLongLong(), false);
        credit_ = money(plan.value(QStringLiteral("creditAmount")).toLongLong(), false);
        days_ = QString::number(plan.value(QStringLiteral("validityDays")).toInt());
        active_ = plan.value(QStringLiteral("active")).toBool();
    } else {
        name_.clear();
        pay_.clear();
        credit_.clear();
        days_ = QStringLiteral("90");
        active_ = true;
    }
    Q_EMIT fieldsChanged();
    setErrorText(QString());
}

bool PlanEditorForm::save()
{
    return submit([&] {
        if (!state())
            return false;
        const std::optional<qint64> pay = parseMoney(pay_);
        const std::optional<qint64> credit = parseMoney(credit_);
        const std::optional<int> days = parseDays(days_);
        // One message covers all three numbers, and nothing is written unless each of them parsed.
        if (!pay || !credit || !days) {
            setErrorText(QStringLiteral("تحقق من الأرقام"));
            return false;
        }
        // A new plan is marked by an absent id; the 0 held in planId_ is not passed on.
        PlanDraft draft{.id = planId_ > 0 ? std::optional<qint64>(planId_) : std::nullopt,
                        .name = name_,
                        .payAmount = *pay,
                        .creditAmount = *credit,
                        .validityDays = *days,
                        .active = active_};
        // Here a value means failure: run() returns the refusal's text, the reverse of runValue(),
        // where an empty result is the failure.
        const std::optional<QString> failure = state()->run([&] { state()->repo().savePlan(draft); });
        if (failure) {
            setErrorText(*failure);
            return false;
        }
        setErrorText(QString());
        Q_EMIT saved();
        return true;
    });
}

// ---------------------------------------------------------------- activation

QString ActivatePlanForm::title() const
{
    return QStringLiteral("تفعيل اشتراك - ") + customer_.name;
}

bool ActivatePlanForm::begin(int customerId)
{
    openForm();
    // Cleared before the reads, so a customer who is not found cannot inherit the plans or the
    // choice of the previous opening.
    customer_ = CustomerView{};
    active_.clear();
    chosen_.reset();
    method_ = PayMethod::cash;
    if (state() && customerId > 0) {
        Repository &repo = state()->repo();
        customer_ = guard([&] { return repo.customer(customerId); }).value_or(CustomerView{});
        if (customer_.id > 0)
            active_ = guard([&] { return repo.plans(true); });
    }
    if (!active_.isEmpty())
        chosen_ = active_.first();
    // Runs even when the dialog will not open, so the models and the note match the cleared
    // fields.
    showChoice();
    // The customer is tested before the plan: without one the plans were never read, and the "no
    // active plan" message would be wrong.
    if (customer_.id <= 0)
        return false;
    if (!chosen_) {
        Q_EMIT failed(kNoActivePlan);
        return false;
    }
    return true;
}

// Chooses from the plans read by begin(), without a new read; an id that is not among them leaves
// the choice as it was.
void ActivatePlanForm::choosePlan(int planId)
{
    for (const PlanView &p : std::as_const(active_))
        if (p.id == planId) {
            chosen_ = p;
            showChoice();
            return;
        }
}

void ActivatePlanForm::chooseMethod(const QString &code)
{
    if (!isMethod(code))
        return;
    method_ = code;
    showChoice();
}

void ActivatePlanForm::showChoice()
{
    QList<RecordListModel::Row> rows;
    // The values follow the order of the roles declared for plans_: planId, name, subtitle,
    // selected.
    for (const PlanView &p : std::as_const(active_))
        rows.append({p.id, p.name, planChoiceSubtitle(p), chosen_ && chosen_->id == p.id});
    plans_.replace(rows);
    methods_.replace(choiceRows(payMethodLabels(), method_));
    // The expiry counts from the engine's clock when the plan is chosen.
    noteText_ = chosen_ && state() ? keepWrittenOrder(activationNote(*chosen_, state()->engine().clock())) : QString();
    Q_EMIT fieldsChanged();
}

bool ActivatePlanForm::confirm()
{
    return submit([&] {
        if (!state() || customer_.id <= 0 || !chosen_)
            return false;
        const qint64 customerId = customer_.id;
        // A copy, so the success message names the plan that was sent even if chosen_ changes
        // during the write.
        const PlanView plan = *chosen_;
        QString failure;
        const std::optional<qint64> lot = state()->runValue(
            [&] { return state()->engine().purchasePlan(customerId, plan.id, method_); },
            [&](const QString &message) { failure = message; });
        if (!lot) {
            Q_EMIT finished(failure.isEmpty() ? QStringLiteral("تعذّر التفعيل") : failure, true);
            return false;
        }
        Q_EMIT finished(QStringLiteral("تم تفعيل ") + plan.name + QStringLiteral(" لـ ") + customer_.name, false);
        return true;
    });
}
