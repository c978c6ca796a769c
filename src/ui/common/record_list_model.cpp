#include "common/record_list_model.h"

#include <QSet>

namespace {

// Keys are numbers or texts; as text they compare alike either way.
QString keyOf(const RecordListModel::Row &row)
{
    return row.value(0).toString();
}

} // namespace

RecordListModel::RecordListModel(QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent), roles_(std::move(roles))
{
}

RecordListModel::RecordListModel(QByteArrayList roles, QByteArrayList derivedRoles, Derive derive, QObject *parent)
    : QAbstractListModel(parent), roles_(std::move(roles)), derivedRoles_(std::move(derivedRoles)),
      derive_(std::move(derive))
{
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.parent().isValid() || index.row() >= count() || column < 0
        || column >= roles_.size() + derivedRoles_.size())
        return {};
    if (column >= roles_.size())
        return derive_(rows_.at(index.row()), column - int(roles_.size()));
    return rows_.at(index.row()).value(column);
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles_.size(); ++i)
        names.insert(Qt::UserRole + i, roles_.at(i));
    for (int i = 0; i < derivedRoles_.size(); ++i)
        names.insert(Qt::UserRole + int(roles_.size()) + i, derivedRoles_.at(i));
    return names;
}

void RecordListModel::removeRun(int first, int last)
{
    beginRemoveRows({}, first, last);
    rows_.remove(first, last - first + 1);
    endRemoveRows();
}

void RecordListModel::replace(const QList<Row> &rows)
{
    replaceRange(0, count(), rows);
}

int RecordListModel::replaceRange(int from, int to, const QList<Row> &rows)
{
    const int before = count();
    QSet<QString> wanted;
    for (const Row &row : rows)
        wanted.insert(keyOf(row));
    // Rows of the range whose key is gone, each run of them at once, from the end.
    for (int last = to - 1; last >= from;) {
        if (wanted.contains(keyOf(rows_.at(last)))) {
            --last;
            continue;
        }
        int first = last;
        while (first > from && !wanted.contains(keyOf(rows_.at(first - 1))))
            --first;
        removeRun(first, last);
        to -= last - first + 1;
        last = first - 1;
    }
    // Then row by row: the shown row with the same key comes to its place (in
    // the usual case it is there already), or a new row is inserted. New rows
    // that follow one another go in as one run: a list filled from nothing is one
    // insertion, not one per row.
    QSet<QString> shown;
    for (int i = from; i < to; ++i)
        shown.insert(keyOf(rows_.at(i)));
    for (int n = 0; n < rows.size(); ++n) {
        const int i = from + n;
        const Row &row = rows.at(n);
        const QString key = keyOf(row);
        if (!shown.contains(key)) {
            int end = n + 1;
            while (end < rows.size() && !shown.contains(keyOf(rows.at(end))))
                ++end;
            beginInsertRows({}, i, from + end - 1);
            rows_ = rows_.mid(0, i) + rows.mid(n, end - n) + rows_.mid(i);
            endInsertRows();
            to += end - n;
            n = end - 1;
            continue;
        }
        int at = i;
        while (at < to && keyOf(rows_.at(at)) != key)
            ++at;
        if (at == to) {
            beginInsertRows({}, i, i);
            rows_.insert(i, row);
            endInsertRows();
            ++to;
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            rows_.move(at, i);
            endMoveRows();
        }
        QList<int> changed;
        for (int c = 0; c < roles_.size(); ++c)
            if (rows_.at(i).value(c) != row.value(c))
                changed.append(Qt::UserRole + c);
        // The derived roles follow the stored ones.
        if (!changed.isEmpty())
            for (int d = 0; d < derivedRoles_.size(); ++d)
                changed.append(Qt::UserRole + int(roles_.size()) + d);
        if (!changed.isEmpty()) {
            rows_[i] = row;
            Q_EMIT dataChanged(index(i), index(i), changed);
        }
    }
    // Left over when a key came twice in the shown rows and fewer times now.
    const int end = from + int(rows.size());
    if (to > end)
        removeRun(end, to - 1);
    if (count() != before)
        Q_EMIT countChanged();
    return end;
}

QList<RecordListModel::Row> choiceRows(const LabelTable &table, const QString &chosen)
{
    QList<RecordListModel::Row> rows;
    for (const CodeLabel &c : table)
        rows.append({c.code, c.label, c.code == chosen});
    return rows;
}
