#pragma once
// The item editor's form: the fields of one opening, read afresh from the
// catalogue (so the counter shows a saved change at once), and for each service
// type in its fixed order whether it is offered and at what price.

#include "domain/models.h"
#include "common/record_list_model.h"
#include "common/form_backend.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QtQml/qqmlregistration.h>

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

class ItemEditorForm : public FormBackend {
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

public:
    using FormBackend::FormBackend;

    int itemId() const { return int(itemId_); }
    QString title() const;
    RecordListModel *categories() { return &categories_; }
    RecordListModel *services() { return &services_; }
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
    void saved();

private:
    void showServices();

    qint64 itemId_ = 0;
    QString name_;
    int categoryId_ = 0;
    bool active_ = true;
    bool perMeter_ = false;
    QList<ServiceEntry> entries_;
    RecordListModel categories_{{"categoryId", "name"}, this};
    RecordListModel services_{{"code", "label", "glyph", "offered", "price"}, this};
};
