/*
 * Writes the default catalogue into the categories, items and item_prices tables, finding existing
 * rows by name so that their ids survive. The price list and the older paper catalogue take the
 * same path: make the categories, add or update the listed items at positions 1 to n, hide
 * defaults that are no longer listed, renumber the shop's own items behind them, and drop
 * categories left empty. That order matters, because hiding an item also takes it out of its
 * category, which may be what empties the category. A new shop gets the price list and then the
 * credit plans.
 */
#include "storage/catalogue.h"

#include "storage/catalogue_data.h"

#include <QSet>

#include <cmath>

namespace {

std::optional<qint64> itemIdByName(Db &db, const QString &name)
{
    const QVariant id = db.scalar(QStringLiteral("select id from items where name = ?"), {name});
    if (id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

// The row stays, so anything that refers to the item's id keeps working. Clearing category_id lets
// deleteEmptyCategories remove a category that held only hidden items.
void hideItem(Db &db, const QString &name)
{
    db.run(QStringLiteral("update items set active = 0, category_id = null where name = ?"), {name});
}

// Moves every item not in `defaults` behind the default items, keeping its order.
void renumberShopItems(Db &db, const QSet<QString> &defaults, int firstSortOrder)
{
    // The whole list is read before the first update, so changing sort_order cannot disturb the
    // reading. Equal positions fall back to id.
    const QList<Row> items = db.query(QStringLiteral("select id, name from items order by sort_order, id"));
    int next = firstSortOrder;
    for (const Row &item : items) {
        if (defaults.contains(item.at(1).toString()))
            continue;
        db.run(QStringLiteral("update items set sort_order = ? where id = ?"), {next++, item.at(0)});
    }
}

void deleteEmptyCategories(Db &db)
{
    // The inner "is not null" is essential: with a null in the list, "not in" is never true, and
    // one item without a category would stop every deletion. Inactive items that still have a
    // category keep it alive.
    db.run(QStringLiteral(
        "delete from categories where id not in (select category_id from items where category_id is not null)"));
}

QSet<QString> namesOf(const auto &rows)
{
    QSet<QString> names;
    for (const auto &r : rows)
        names.insert(QString::fromUtf8(r.item));
    return names;
}

QSet<QString> retiredNames()
{
    QSet<QString> names;
    for (const char *n : kRetiredNames)
        names.insert(QString::fromUtf8(n));
    return names;
}

} // namespace

qint64 halalas(double riyals)
{
    // Doubling counts half riyals, and each is 50 halalas: 6.25 riyals gives 12.5, rounded to 13,
    // so 650 halalas.
    return qint64(std::round(riyals * 2.0)) * 50;
}

QString itemPicturePath(const QString &picture)
{
    return QStringLiteral("assets/images/items/") + picture + QStringLiteral(".png");
}

// Gives the id of each default category by name, adding the missing ones. Default categories take
// positions from 1 in table order; the shop's own categories are not renumbered.
QHash<QString, qint64> ensureCategories(Db &db)
{
    QHash<QString, qint64> ids;
    for (int k = 0; k < int(kDefaultCategories.size()); ++k) {
        const QString name = QString::fromUtf8(kDefaultCategories[k]);
        const int sortOrder = k + 1;
        const QVariant id = db.scalar(QStringLiteral("select id from categories where name = ?"), {name});
        if (!id.isNull()) {
            db.run(QStringLiteral("update categories set sort_order = ? where id = ?"), {sortOrder, id});
            ids.insert(name, id.toLongLong());
        } else {
            db.run(QStringLiteral("insert into categories (name, sort_order) values (?, ?)"), {name, sortOrder});
            ids.insert(name, db.lastInsertId());
        }
    }
    return ids;
}

void applyPriceList(Db &db, qint64 now)
{
    const QHash<QString, qint64> categories = ensureCategories(db);

    for (int k = 0; k < int(kPriceList.size()); ++k) {
        const PriceListRow &row = kPriceList[k];
        const QString name = QString::fromUtf8(row.item);
        // A category missing from kDefaultCategories would give id 0 here, so each row's category
        // must be spelled exactly as in that table.
        const qint64 categoryId = categories.value(QString::fromUtf8(row.category));
        const int sortOrder = k + 1;
        qint64 itemId;
        if (const auto existing = itemIdByName(db, name)) {
            itemId = *existing;
            // A listed item that had been hidden becomes active again and returns to its category.
            db.run(QStringLiteral("update items set category_id = ?, sort_order = ?, active = 1, per_meter = ? where id = ?"),
                   {categoryId, sortOrder, row.perMeter ? 1 : 0, itemId});
        } else {
            db.run(QStringLiteral("insert into items (category_id, name, sort_order, per_meter, created_at) "
                                  "values (?, ?, ?, ?, ?)"),
                   {categoryId, name, sortOrder, row.perMeter ? 1 : 0, now});
            itemId = db.lastInsertId();
        }
        // Prices are replaced, not merged: an existing item loses its former prices, including
        // those for services outside the four columns.
        db.run(QStringLiteral("delete from item_prices where item_id = ?"), {itemId});
        for (int s = 0; s < 4; ++s) {
            // A service that is not offered gets no row at all, while a price of 0 would be stored
            // as 0.
            if (row.prices[s] < 0)
                continue;
            db.run(QStringLiteral("insert into item_prices (item_id, service_type, price) values (?, ?, ?)"),
                   {itemId, QString::fromLatin1(kPriceListServices[s]), qint64(row.prices[s]) * 100});
        }
    }

    const QSet<QString> priced = namesOf(kPriceList);
    // Names from the older catalogue count as defaults even when the price list lacks them, so
    // they are hidden rather than treated as the shop's own items.
    const QSet<QString> knownDefaults = namesOf(kPaperCatalogue) | retiredNames();
    for (const QString &name : knownDefaults)
        if (!priced.contains(name))
            hideItem(db, name);

    // With 42 rows in the price list, the shop's own items start at position 43. Hidden defaults
    // are skipped and keep their old positions.
    renumberShopItems(db, priced | knownDefaults, int(kPriceList.size()) + 1);
    deleteEmptyCategories(db);
}

void applyPaperCatalogue(Db &db, qint64 now)
{
    const QHash<QString, qint64> categories = ensureCategories(db);

    for (int k = 0; k < int(kPaperCatalogue.size()); ++k) {
        const PaperRow &row = kPaperCatalogue[k];
        const QString name = QString::fromUtf8(row.item);
        const qint64 categoryId = categories.value(QString::fromUtf8(row.category));
        const int sortOrder = k + 1;
        if (const auto existing = itemIdByName(db, name)) {
            db.run(QStringLiteral("update items set category_id = ?, sort_order = ?, active = 1 where id = ?"),
                   {categoryId, sortOrder, *existing});
        } else {
            db.run(QStringLiteral("insert into items (category_id, name, sort_order, created_at) values (?, ?, ?, ?)"),
                   {categoryId, name, sortOrder, now});
            // Only a new item gets sample prices; one found by name keeps the prices it has,
            // unlike in applyPriceList.
            insertSamplePrices(db, db.lastInsertId(), row.basePrice);
        }
    }

    const QSet<QString> retired = retiredNames();
    for (const QString &name : retired)
        hideItem(db, name);

    renumberShopItems(db, namesOf(kPaperCatalogue) | retired, int(kPaperCatalogue.size()) + 1);
    deleteEmptyCategories(db);
}

void insertSamplePrices(Db &db, qint64 itemId, double basePrice)
{
    // For a base price of 5 riyals this gives 500, 750, 250, 300 and 650 halalas. Only wash_iron
    // skips the rounding to half riyals.
    const std::pair<const char *, qint64> prices[] = {
        {"wash_iron", qint64(std::round(basePrice * 100.0))},
        {"express", halalas(basePrice * 1.5)},
        {"iron_only", halalas(basePrice * 0.5)},
        {"wash_only", halalas(basePrice * 0.6)},
        {"steam", halalas(basePrice * 1.25)},
    };
    for (const auto &[service, price] : prices)
        db.run(QStringLiteral("insert into item_prices (item_id, service_type, price) values (?, ?, ?)"),
               {itemId, QString::fromLatin1(service), price});
}

void linkDefaultItemImages(Db &db)
{
    // A picture already set is left alone, so running this again changes nothing for those items;
    // names without an item match no row.
    for (const ItemPicture &pair : kItemPictures)
        db.run(QStringLiteral("update items set image_path = ? where name = ? and image_path is null"),
               {itemPicturePath(QString::fromUtf8(pair.picture)), QString::fromUtf8(pair.item)});
}

void seedDefaults(Db &db, qint64 now)
{
    applyPriceList(db, now);
    // Plans are inserted without looking for existing ones, whereas the price list updates the
    // items it finds.
    for (const PlanSeed &plan : kDefaultPlans)
        db.run(QStringLiteral("insert into plans (name, pay_amount, credit_amount, validity_days, sort_order) "
                              "values (?, ?, ?, ?, ?)"),
               {QString::fromUtf8(plan.name), plan.payAmount, plan.creditAmount, plan.validityDays, plan.sortOrder});
}
