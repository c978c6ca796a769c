/*
 * Shows the catalogue as rows and stores a new row order or a new category. refresh() keeps the
 * sorted items in shown_ and builds the rows from them; move() takes its indexes against that same
 * list, so shown_ and rows_ must be replaced together. The free functions hold the sorting and
 * text rules and touch no state of the tab.
 */
#include "settings/item_list.h"

#include "domain/repository.h"
#include "vocabulary/vocabulary.h"

#include <algorithm>

namespace {

const QString kSeparator = QStringLiteral(" • ");

} // namespace

QList<ItemView> shownItems(const QList<ItemView> &items)
{
    QList<ItemView> shown = items;
    // The partition has to be stable: a plain one could shuffle the stored order within each
    // group.
    std::stable_partition(shown.begin(), shown.end(), [](const ItemView &item) { return item.active; });
    return shown;
}

QString itemSubtitle(const ItemView &item, const QList<CategoryView> &categories)
{
    QStringList parts;
    if (item.categoryId) {
        QString name;
        for (const CategoryView &c : categories)
            if (c.id == *item.categoryId)
                name = c.name;
        parts.append(name);
    }
    for (const CodeLabel &type : serviceTypeLabels()) {
        const auto price = item.prices.constFind(type.code);
        if (price != item.prices.constEnd())
            parts.append(type.label + QLatin1Char(' ') + money(*price, false));
    }
    return parts.join(kSeparator);
}

QList<qint64> reorderedIds(const QList<qint64> &shown, const QSet<qint64> &stopped, int from, int to)
{
    QList<qint64> ids = shown;
    if (from < 0 || from >= ids.size())
        return ids;
    // With shown 1, 2, 3 and 3 stopped, moving index 0 to 2 gives 2, 3, 1, and the partition below
    // turns that into 2, 1, 3.
    ids.move(from, std::clamp(to, 0, int(ids.size()) - 1));
    // A stopped item is listed after the active ones wherever it was dropped.
    std::stable_partition(ids.begin(), ids.end(), [&stopped](qint64 id) { return !stopped.contains(id); });
    return ids;
}

// ---------------------------------------------------------------- the tab

void ItemList::refresh()
{
    Repository &repo = state()->repo();
    shown_ = shownItems(guard([&] { return repo.items(); }));
    const QList<CategoryView> categories = guard([&] { return repo.categories(); });
    QList<RecordListModel::Row> rows;
    rows.reserve(shown_.size());
    for (const ItemView &item : std::as_const(shown_))
        rows.append({item.id, item.name, itemSubtitle(item, categories), item.active});
    rows_.replace(rows);
}

bool ItemList::move(int from, int to)
{
    QList<qint64> ids;
    QSet<qint64> stopped;
    for (const ItemView &item : std::as_const(shown_)) {
        ids.append(item.id);
        if (!item.active)
            stopped.insert(item.id);
    }
    const QList<qint64> order = reorderedIds(ids, stopped, from, to);
    // A drop that changes nothing counts as success without a write. Dragging the last active item
    // below a stopped one ends here, since the partition puts it back; so does a from outside the
    // list.
    if (order == ids)
        return true;
    return !write([&] {
        state()->owner().require(OwnerGuard::Catalogue);
        state()->repo().reorderItems(order);
    });
}

bool ItemList::addCategory(const QString &name)
{
    return submit([&] {
        return !write([&] {
            state()->owner().require(OwnerGuard::Catalogue);
            state()->repo().saveCategory(name);
        });
    });
}
