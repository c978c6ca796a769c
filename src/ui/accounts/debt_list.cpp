/*
 * Reads the debtors once per refresh and derives the sum, the count and the rows from that one
 * list, so the summary card agrees with the rows below it.
 */
#include "accounts/debt_list.h"

#include "customers/customer_records.h"
#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

#include <algorithm>

QList<RecordListModel::Row> debtorRows(const QList<Debtor> &debtors)
{
    QList<RecordListModel::Row> rows;
    rows.reserve(debtors.size());
    for (const Debtor &c : debtors)
        rows.append({c.id, c.name, c.phone, c.debt});
    return rows;
}

QVariant debtorRowText(const RecordListModel::Row &row, int derived)
{
    // The cases follow the derived roles initial, subtitle, debtText, and at() follows the stored
    // customerId, name, phone, debt; reordering either list in rows_ means changing the indexes
    // here.
    switch (derived) {
    case 0:
        return firstGrapheme(row.at(1).toString());
    case 1:
        return QStringLiteral("0") + row.at(2).toString();
    case 2:
        return money(row.at(3).toLongLong());
    }
    return {};
}

QString debtorCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" عميل");
}

void DebtList::refresh()
{
    const QList<Debtor> debtors = guard([&] { return state()->repo().debtors(); });
    qint64 total = 0;
    for (const Debtor &c : debtors)
        total += c.debt;
    totalText_ = money(total);
    countText_ = debtorCountText(debtors.size());
    rows_.replace(debtorRows(debtors));
}
