/*
 * Moves a plan between its record and the editor's text fields. begin() fills the fields from a
 * record or with the defaults of a new plan, and save() parses them, builds a draft and writes it
 * to the repository. planId_ decides between the two cases throughout: above 0 it is an existing
 * plan.
 */
#include "accounts/plan_editor_form.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

std::optional<int> parseDays(const QString &text)
{
    QString digitsOnly;
    for (const QChar c : text.trimmed())
        digitsOnly += westernDigit(c, true);
    // ok is what tells a typed 0 from text that is no number, since toInt returns 0 for both.
    bool ok = false;
    const int days = digitsOnly.toInt(&ok);
    return ok ? std::optional<int>(days) : std::nullopt;
}

QString PlanEditorForm::title() const
{
    return planId_ > 0 ? QStringLiteral("تعديل الباقة") : QStringLiteral("باقة جديدة");
}

void PlanEditorForm::begin(const QVariant &existing)
{
    openForm();
    // An empty variant gives an empty map whose id reads as 0, which leads to the new plan's
    // defaults.
    const QVariantMap plan = existing.toMap();
    planId_ = plan.value(QStringLiteral("id")).toLongLong();
    if (planId_ > 0) {
        name_ = plan.value(QStringLiteral("name")).toString();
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
}

bool PlanEditorForm::save()
{
    return submit([&] {
        if (!state())
            return false;
        const std::optional<qint64> pay = parseMoney(pay_);
        const std::optional<qint64> credit = parseMoney(credit_);
        const std::optional<int> days = parseDays(days_);
        if (!pay || !credit || !days) {
            setErrorText(QStringLiteral("تحقق من الأرقام"));
            return false;
        }
        PlanDraft draft{.id = planId_ > 0 ? std::optional<qint64>(planId_) : std::nullopt,
                        .name = name_,
                        .payAmount = *pay,
                        .creditAmount = *credit,
                        .validityDays = *days,
                        .active = active_};
        // A true result means the write was refused. The owner check shares the callback with
        // savePlan and comes first, so it is made before anything is stored.
        if (write([&] {
                state()->owner().require(OwnerGuard::Catalogue);
                state()->repo().savePlan(draft);
            }))
            return false;
        Q_EMIT saved();
        return true;
    });
}
