#pragma once
// The settings page's items tab: every item with its prices (the active ones
// first, then the stopped ones, each in the stored order), the new category, the
// order changed by dragging a row by its handle. It holds nothing of its own: it
// reads the catalogue afresh, so the counter shows a change at once.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The rows as the tab shows them: active items first, then stopped ones, each
// group in the stored order.
QList<ItemView> shownItems(const QList<ItemView> &items);
// The row's second line: the category's name (an empty part when that category
// is gone), then "label price" for each priced service type in the fixed order,
// joined with " • ".
QString itemSubtitle(const ItemView &item, const QList<CategoryView> &categories);
// The ids after moving the row at `from` so that it stands at `to` (its index
// after the move, as QList::move counts it; beyond the list is its end). Stopped
// items stay after every active one.
QList<qint64> reorderedIds(const QList<qint64> &shown, const QSet<qint64> &stopped, int from, int to);

class ItemList : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // Roles itemId (key), name, subtitle, active.
    Q_PROPERTY(RecordListModel *rows READ rows CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    RecordListModel *rows() { return &rows_; }

    // Moves the shown row `from` so that it stands at `to` and stores the whole order.
    Q_INVOKABLE bool move(int from, int to);
    // Adds a category at the end; a refusal is sent as `failed`.
    Q_INVOKABLE bool addCategory(const QString &name);

protected:
    void refresh() override;

private:
    QList<ItemView> shown_;
    RecordListModel rows_{{"itemId", "name", "subtitle", "active"}, this};
};
