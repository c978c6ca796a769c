/*
 * Runs the sale of a plan to a registered customer, from loading the choices to recording the
 * purchase. begin() reads the customer and the active plans, and choosePlan() and chooseMethod()
 * change the selection. All three end in showChoice(), which rebuilds both models and the note
 * from the members. confirm() then sends the selection to the engine.
 */
#include "accounts/activate_plan_form.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

namespace {

constexpr qint64 kDayMs = 86400000;

const QString kNoActivePlan = QStringLiteral("لا توجد باقات فعّالة. أضف باقة أولاً");

bool isMethod(const QString &code)
{
    return hasCode(payMethodLabels(), code);
}

} // namespace

QString planChoiceSubtitle(const PlanView &plan)
{
    return QStringLiteral("يدفع ") + money(plan.payAmount) + QStringLiteral(" ← رصيد ") + money(plan.creditAmount) +
           QStringLiteral(" لمدة ") + QString::number(plan.validityDays) + QStringLiteral(" يوماً");
}

QString activationNote(const PlanView &plan, qint64 now)
{
    // With 90 days the date shown is that of `now` plus 7,776,000,000 ms; kDayMs is 64-bit, so the
    // product does not overflow int.
    return QStringLiteral("سجّل هذا فقط بعد أن يدفع العميل ") + money(plan.payAmount) +
           QStringLiteral(" خارج التطبيق. يُضاف ") + money(plan.creditAmount) + QStringLiteral(" إلى رصيده ويصلح حتى ") +
           dateOnly(now + plan.validityDays * kDayMs) + QLatin1Char('.');
}

QString ActivatePlanForm::title() const
{
    return QStringLiteral("تفعيل اشتراك - ") + customer_.name;
}

bool ActivatePlanForm::begin(int customerId)
{
    openForm();
    customer_ = CustomerView{};
    active_.clear();
    chosen_.reset();
    method_ = PayMethod::cash;
    if (state() && customerId > 0) {
        Repository &repo = state()->repo();
        customer_ = guard([&] { return repo.customer(customerId); }).value_or(CustomerView{});
        // Plans are read only for a customer who was found, so an empty list alone does not prove
        // that no plan is active. That is why the customer is tested first further down.
        if (customer_.id > 0)
            active_ = guard([&] { return repo.plans(true); });
    }
    if (!active_.isEmpty())
        chosen_ = active_.first();
    showChoice();
    if (customer_.id <= 0)
        return false;
    if (!chosen_) {
        Q_EMIT failed(kNoActivePlan);
        return false;
    }
    return true;
}

void ActivatePlanForm::choosePlan(int planId)
{
    // An unknown id falls through the loop and keeps the present choice.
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
    for (const PlanView &p : std::as_const(active_))
        rows.append({p.id, p.name, planChoiceSubtitle(p), chosen_ && chosen_->id == p.id});
    // Both lists are replaced whole because the selected mark is part of each row.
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
        const PlanView plan = *chosen_;
        // Only the false result is passed on here; the refusal's text goes out through `failed`,
        // so `activated` is sent for a recorded purchase alone.
        if (!writeValue([&] { return state()->engine().purchasePlan(customerId, plan.id, method_); }))
            return false;
        Q_EMIT activated(QStringLiteral("تم تفعيل ") + plan.name + QStringLiteral(" لـ ") + customer_.name);
        return true;
    });
}
