/*
 * Reads the plans and the customers with credit, and turns them into model rows. Plan cards are
 * formatted as soon as they are read, while credit rows keep raw values that creditRowText()
 * formats on demand. plan() answers from the list of the last refresh, not from the repository, so
 * the editor gets the values the cards were made from.
 */
#include "accounts/subscriptions_screen.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

QVariantMap planRecord(const PlanView &plan)
{
    return {
        {QStringLiteral("id"), plan.id},
        {QStringLiteral("name"), plan.name},
        {QStringLiteral("payAmount"), plan.payAmount},
        {QStringLiteral("creditAmount"), plan.creditAmount},
        {QStringLiteral("validityDays"), plan.validityDays},
        {QStringLiteral("active"), plan.active},
    };
}

QString planCardSubtitle(const PlanView &plan)
{
    // The bonus is worked out here: a plan paying 10000 halalas for a credit of 12000 shows a
    // bonus of 2000.
    return QStringLiteral("يدفع ") + money(plan.payAmount) + QStringLiteral(" ← يحصل على ") + money(plan.creditAmount) +
           QStringLiteral(" (مكافأة ") + money(plan.creditAmount - plan.payAmount) + QStringLiteral(") • صلاحية ") +
           QString::number(plan.validityDays) + QStringLiteral(" يوماً");
}

QList<RecordListModel::Row> planCardRows(const QList<PlanView> &plans)
{
    QList<RecordListModel::Row> rows;
    for (const PlanView &p : plans)
        rows.append({p.id, p.name, keepWrittenOrder(planCardSubtitle(p)), p.active});
    return rows;
}

QList<RecordListModel::Row> creditRows(const QList<CustomerView> &customers)
{
    QList<RecordListModel::Row> rows;
    rows.reserve(customers.size());
    // The order must match the stored roles and the fixed positions 2 and 3 that creditRowText()
    // reads. A missing expiry goes in as a null QVariant, which becomes "-" there.
    for (const CustomerView &c : customers)
        rows.append({c.id, c.name, c.nextExpiry ? QVariant(*c.nextExpiry) : QVariant(), c.credit});
    return rows;
}

QVariant creditRowText(const RecordListModel::Row &row, int derived)
{
    // Counts from the first derived role: after four stored columns, column 4 arrives as 0
    // (subtitle) and column 5 as 1 (creditText).
    switch (derived) {
    case 0: {
        const QVariant expiry = row.at(2);
        return keepWrittenOrder(QStringLiteral("ينتهي أقرب رصيد ") +
                                (expiry.isNull() ? QStringLiteral("-") : dateOnly(expiry.toLongLong())));
    }
    case 1:
        return money(row.at(3).toLongLong());
    }
    return {};
}

QString creditHeading(qsizetype count)
{
    return QStringLiteral("عملاء لديهم رصيد (") + QString::number(count) + QLatin1Char(')');
}

QVariantMap SubscriptionsScreen::plan(int planId) const
{
    for (const PlanView &p : shownPlans_)
        if (p.id == planId)
            return planRecord(p);
    return {};
}

void SubscriptionsScreen::refresh()
{
    Repository &repo = state()->repo();
    // Stored before the model is replaced, so a handler of the model's signals that calls plan()
    // already finds the new list.
    shownPlans_ = guard([&] { return repo.plans(); });
    plans_.replace(planCardRows(shownPlans_));
    customers_.replace(creditRows(guard([&] { return repo.customers({.onlyWithCredit = true}); })));
}
