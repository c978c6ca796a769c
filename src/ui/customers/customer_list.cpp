#include "customers/customer_list.h"

#include "domain/repository.h"

#include <QTimer>

QList<RecordListModel::Row> customerRows(const QList<CustomerView> &customers)
{
    QList<RecordListModel::Row> rows;
    rows.reserve(customers.size());
    for (const CustomerView &c : customers)
        rows.append({c.id, c.name, c.phone, c.credit, c.debt});
    return rows;
}

QVariant customerRowText(const RecordListModel::Row &row, int derived)
{
    switch (derived) {
    case 0:
        return firstGrapheme(row.at(1).toString());
    case 1: {
        CustomerView c;
        c.id = row.at(0).toLongLong();
        c.phone = row.at(2).toString();
        return customerSubtitle(c);
    }
    case 2:
        return creditText(row.at(3).toLongLong());
    case 3:
        return debtText(row.at(4).toLongLong());
    }
    return {};
}

void CustomerList::setQuery(const QString &query)
{
    if (query == query_)
        return;
    query_ = query;
    Q_EMIT queryChanged();
    reread();
}

void CustomerList::setChosen(const QVariant &chosen)
{
    chosen_ = chosen;
    Q_EMIT chosenChanged();
}

void CustomerList::setLimit(int limit)
{
    if (limit == limit_)
        return;
    limit_ = limit;
    Q_EMIT queryChanged();
    reread();
}

void CustomerList::setNeedsQuery(bool needsQuery)
{
    if (needsQuery == needsQuery_)
        return;
    needsQuery_ = needsQuery;
    Q_EMIT queryChanged();
    reread();
}

QVariantMap CustomerList::record(int customerId) const
{
    // While the whole list is read again, the parts read so far are the newer.
    for (const QList<CustomerView> *list : {&readSoFar_, &shown_})
        for (const CustomerView &c : *list)
            if (c.id == customerId)
                return customerRecord(c);
    return {};
}

void CustomerList::refresh()
{
    const QString q = query_.trimmed();
    ++reading_;
    readSoFar_.clear();
    if (q.isEmpty() && !needsQuery_ && limit_ == 0) {
        after_.reset();
        cursor_ = 0;
        readPart(kFirstPart);
        return;
    }
    QList<CustomerView> found;
    // The selector reads nothing until the clerk types: the new order screen is
    // notified after every change and must not read the whole customer list each time.
    if (!(needsQuery_ && q.isEmpty()))
        found = guard([&] { return state()->repo().customers({.query = q}); });
    if (limit_ > 0 && found.size() > limit_)
        found.resize(limit_);
    rows_.replace(customerRows(found));
    shown_ = std::move(found);
}

void CustomerList::readPart(int size)
{
    const QList<CustomerView> part = guard([&] { return state()->repo().customersAfter(after_, size); });
    const bool last = part.size() < size;
    // The shown rows this part stands for: from where the last part ended to
    // the last customer read (to the end after the last part).
    const QList<RecordListModel::Row> &rows = rows_.rows();
    int to = int(rows.size());
    if (!last) {
        to = cursor_;
        const CustomerView &end = part.constLast();
        while (to < rows.size() &&
               !customerOrderLess(end.name, end.id, rows.at(to).at(1).toString(), rows.at(to).at(0).toLongLong()))
            ++to;
    }
    cursor_ = rows_.replaceRange(cursor_, to, customerRows(part));
    readSoFar_ += part;
    if (last) {
        shown_ = std::exchange(readSoFar_, {});
        return;
    }
    after_ = {part.constLast().name, part.constLast().id};
    QTimer::singleShot(0, this, [this, reading = reading_] {
        if (reading == reading_ && state())
            readPart(kPart);
    });
}
