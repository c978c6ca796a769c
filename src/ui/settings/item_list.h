#pragma once
// The settings page's items tab: every item with its prices (the active ones
// first, then the stopped ones, each in the stored order), the new category, the
// order changed by dragging a row by its handle; and the item editor's form.
// Neither holds anything of its own: both read the catalogue afresh, so the
// counter shows a change at once.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/screen_backend.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The rows as the tab shows them: active items first, then stopped ones, each
// group in the stored order.
QList<ItemView> shownItems(const QList<ItemView> &items);
// The row's second line: the category's name (an empty part when that category
// is gone), then "label price" for each priced service type in the fixed order,
// joined with " • ".
QString itemSubtitle(const ItemView &item, const QList<CategoryView> &categories);
// The ids after moving the row at `from` to the drop position `to` (0 to the row
// count, counted in the list before the move, so a row moving down lands one
// place higher than `to`). Stopped items stay after every active one.
QList<qint64> reorderedIds(const QList<qint64> &shown, const QSet<qint64> &stopped, int from, int to);

class ItemList : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // Roles itemId (key), name, subtitle, active.
    Q_PROPERTY(RecordListModel *rows READ rows CONSTANT)

public:
    using ScreenBackend::ScreenBackend;

    RecordListModel *rows() { return &rows_; }

    // Moves the shown row `from` to the drop position `to` and stores the whole order.
    Q_INVOKABLE bool move(int from, int to);
    // Adds a category at the end; a refusal is sent as `failed`.
    Q_INVOKABLE bool addCategory(const QString &name);

protected:
    void refresh() override;

private:
    QList<ItemView> shown_;
    RecordListModel rows_{{"itemId", "name", "subtitle", "active"}, this};
};

// One service row of the editor.
struct ServiceEntry {
    QString code;
    bool offered = false;
    QString priceText;
};

struct PriceCheck {
    QMap<QString, qint64> prices; // the offered types with their parsed prices
    QString error;                // the first refusal, empty when the prices are good
};
// Walks the service types in their fixed order: the first offered one whose price
// does not parse is refused by name; then no offered type at all is refused.
PriceCheck checkPrices(const QList<ServiceEntry> &entries);

class ItemEditorForm : public ScreenBackend {
    Q_OBJECT
    QML_ELEMENT
    // 0 for a new item.
    Q_PROPERTY(int itemId READ itemId NOTIFY fieldsChanged)
    // "صنف جديد" or "تعديل الصنف".
    Q_PROPERTY(QString title READ title NOTIFY fieldsChanged)
    Q_PROPERTY(QString name MEMBER name_ NOTIFY fieldsChanged)
    // 0 for "بدون تصنيف".
    Q_PROPERTY(int categoryId MEMBER categoryId_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool active MEMBER active_ NOTIFY fieldsChanged)
    Q_PROPERTY(bool perMeter MEMBER perMeter_ NOTIFY fieldsChanged)
    // Roles categoryId (0 for "بدون تصنيف", then the categories in order), name.
    Q_PROPERTY(RecordListModel *categories READ categories CONSTANT)
    // Roles code (key), label, glyph, offered, price: the six types in the fixed order.
    Q_PROPERTY(RecordListModel *services READ services CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    using ScreenBackend::ScreenBackend;

    int itemId() const { return int(itemId_); }
    QString title() const;
    RecordListModel *categories() { return &categories_; }
    RecordListModel *services() { return &services_; }
    QString errorText() const { return errorText_; }
    const QList<ServiceEntry> &entries() const { return entries_; }

    // Reads the catalogue afresh and fills the fields from the item `itemId`, or
    // for a new item with 0.
    Q_INVOKABLE void begin(int itemId);
    Q_INVOKABLE void setOffered(const QString &code, bool offered);
    Q_INVOKABLE void setPrice(const QString &code, const QString &text);
    // Saves the item; true and `saved` on success, otherwise the refusal stays in errorText.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void fieldsChanged();
    void errorTextChanged();
    void saved();

private:
    void setErrorText(const QString &text);
    void showServices();

    qint64 itemId_ = 0;
    QString name_;
    int categoryId_ = 0;
    bool active_ = true;
    bool perMeter_ = false;
    QList<ServiceEntry> entries_;
    QString errorText_;
    RecordListModel categories_{{"categoryId", "name"}, this};
    RecordListModel services_{{"code", "label", "glyph", "offered", "price"}, this};
};
