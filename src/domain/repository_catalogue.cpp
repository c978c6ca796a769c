// Plans, categories and items, read and saved.

#include "domain/repository.h"

#include "vocabulary/vocabulary.h"

#include <QHash>

namespace {

// Reads plans, categories and items in their stored order and saves them. The saves that take a
// name trim it and reject an empty one before touching the database. Editing an existing item or
// plan runs inside engine_.tx, which holds the row change and its audit entry together. There,
// itemText or planText renders the record before and after the write, and comparing the two
// strings decides whether the audit trail gets an entry. A new item or plan writes none.
QVariant orNull(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant();
}

// An item as the audit trail shows it: its prices in the service order, sold
// by the metre, stopped.
QString itemText(Db &db, qint64 itemId)
{
    const auto item = db.first(QStringLiteral("select name, active, per_meter from items where id = ?"), {itemId});
    // An id with no row gives an empty text rather than an error.
    if (!item)
        return QString();
    QMap<QString, qint64> prices;
    for (const Row &r : db.query(QStringLiteral("select service_type, price from item_prices where item_id = ?"), {itemId}))
        prices.insert(r.at(0).toString(), r.at(1).toLongLong());
    QStringList parts;
    // Walking the label list fixes the order of the prices, so the same prices give the same text.
    // A service type without a price is left out, and so is a stored code the list doesn't know.
    for (const CodeLabel &type : serviceTypeLabels())
        if (prices.contains(type.code))
            parts << type.label + QLatin1Char(' ') + money(prices.value(type.code));
    QString text = item->text(u"name") + QStringLiteral(": ") + parts.join(QStringLiteral("، "));
    if (item->integer(u"per_meter") != 0)
        text += QStringLiteral(" · بالمتر");
    if (item->integer(u"active") == 0)
        text += QStringLiteral(" · موقوف");
    return text;
}

// Holds each column that savePlan updates. A column added to that update must be added here too,
// or a change to it alone would go unaudited.
QString planText(const Row &plan)
{
    QString text = plan.text(u"name") + QStringLiteral(": يدفع ") + money(plan.integer(u"pay_amount"))
                   + QStringLiteral(" · رصيد ") + money(plan.integer(u"credit_amount")) + QStringLiteral(" · ")
                   + QString::number(plan.integer(u"validity_days")) + QStringLiteral(" يوم");
    if (plan.integer(u"active") == 0)
        text += QStringLiteral(" · موقوفة");
    return text;
}

} // namespace

QList<PlanView> Repository::plans(bool onlyActive)
{
    // Rows with equal sort_order fall back to id, which keeps the list in the same order on each
    // read.
    static const QString all = QStringLiteral("select * from plans order by sort_order, id");
    static const QString active = QStringLiteral("select * from plans where active = 1 order by sort_order, id");
    QList<PlanView> out;
    for (const Row &r : db_.query(onlyActive ? active : all))
        out << PlanView{r.integer(u"id"),           r.text(u"name"),
                        r.integer(u"pay_amount"),   r.integer(u"credit_amount"),
                        int(r.integer(u"validity_days")), r.integer(u"active") != 0};
    return out;
}

QList<CategoryView> Repository::categories()
{
    QList<CategoryView> out;
    for (const Row &r : db_.query(QStringLiteral("select id, name from categories order by sort_order, id")))
        out << CategoryView{r.integer(u"id"), r.text(u"name")};
    return out;
}

QList<ItemView> Repository::items(bool onlyActive)
{
    // One pass over all prices instead of one query per item.
    QHash<qint64, QMap<QString, qint64>> prices;
    // Reads the prices of stopped items as well; with onlyActive those entries are simply not
    // picked up below.
    for (const Row &r : db_.query(QStringLiteral("select item_id, service_type, price from item_prices")))
        prices[r.at(0).toLongLong()].insert(r.at(1).toString(), r.at(2).toLongLong());

    static const QString all = QStringLiteral("select * from items order by sort_order, id");
    static const QString active = QStringLiteral("select * from items where active = 1 order by sort_order, id");
    QList<ItemView> out;
    for (const Row &r : db_.query(onlyActive ? active : all)) {
        const qint64 id = r.integer(u"id");
        // An item without price rows gets an empty map.
        out << ItemView{id,
                        r.text(u"name"),
                        r.optInteger(u"category_id"),
                        r.integer(u"active") != 0,
                        r.optText(u"image_path"),
                        prices.value(id),
                        r.integer(u"per_meter") != 0};
    }
    return out;
}

qint64 Repository::saveItem(const ItemDraft &item)
{
    const QString trimmed = item.name.trimmed();
    if (trimmed.isEmpty())
        throw DomainError(ErrorCode::invalidName);
    try {
        return engine_.tx([&] {
            // Must be read before the update and the price delete below; afterwards the old state
            // is gone and the comparison would find no change.
            const QString before = item.id ? itemText(db_, *item.id) : QString();
            // Separates stopping an item from other edits: only a move from active to inactive is
            // audited as itemStopped. A price change on an already stopped item counts as
            // itemChanged.
            const bool wasActive =
                item.id && db_.scalar(QStringLiteral("select active from items where id = ?"), {*item.id}).toInt() != 0;
            qint64 itemId;
            if (!item.id) {
                // The new item goes last: with sort orders 1, 2 and 5 it gets 6, and in an empty
                // table coalesce turns the null maximum into 0, giving 1.
                db_.run(QStringLiteral("insert into items (category_id, name, active, sort_order, per_meter, created_at) "
                                       "values (?, ?, ?, (select coalesce(max(sort_order), 0) + 1 from items), ?, ?)"),
                        {orNull(item.categoryId), trimmed, item.active ? 1 : 0, item.perMeter ? 1 : 0, engine_.clock()});
                // Taken before the price inserts below, which could replace it with a row id of
                // their own.
                itemId = db_.lastInsertId();
            } else {
                // sort_order and created_at are left out, so an edited item keeps its place and
                // its creation time.
                db_.run(QStringLiteral("update items set category_id = ?, name = ?, active = ?, per_meter = ? where id = ?"),
                        {orNull(item.categoryId), trimmed, item.active ? 1 : 0, item.perMeter ? 1 : 0, *item.id});
                itemId = *item.id;
            }
            // Clearing first is what drops a price missing from the draft: with two types stored
            // and only one given, one row remains.
            db_.run(QStringLiteral("delete from item_prices where item_id = ?"), {itemId});
            // Only the known service types, in their fixed order; anything else is ignored.
            for (const CodeLabel &type : serviceTypeLabels()) {
                // Looks for the key rather than the value, so a price of 0 is stored while an
                // absent type gets no row.
                const auto price = item.prices.constFind(type.code);
                if (price != item.prices.constEnd())
                    db_.run(QStringLiteral("insert into item_prices (item_id, service_type, price) values (?, ?, ?)"),
                            {itemId, type.code, *price});
            }
            // A change of an item the counter sells (its prices, name or state)
            // is the owner's to answer for; a new item is not.
            if (item.id) {
                const QString after = itemText(db_, itemId);
                // The category is not part of the text, so moving an item to another category
                // alone records nothing.
                if (after != before)
                    engine_.audit({wasActive && !item.active ? AuditAction::itemStopped : AuditAction::itemChanged,
                                   AuditSubject::item, itemId, trimmed, before, after});
            }
            return itemId;
        });
    } catch (const DbError &e) {
        // Item names are unique (regardless of case); the transaction is already rolled back.
        if (e.isUniqueViolation())
            throw DomainError(ErrorCode::duplicateName);
        throw;
    }
}

qint64 Repository::saveCategory(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw DomainError(ErrorCode::invalidName);
    try {
        db_.run(QStringLiteral("insert into categories (name, sort_order) "
                               "values (?, (select coalesce(max(sort_order), 0) + 1 from categories))"),
                {trimmed});
    } catch (const DbError &e) {
        // Any constraint failure of this insert is reported as a duplicate name; other database
        // errors pass on unchanged.
        if (!e.isConstraintViolation())
            throw;
        throw DomainError(ErrorCode::duplicateName);
    }
    return db_.lastInsertId();
}

void Repository::reorderItems(const QList<qint64> &ids)
{
    // Ids 7, 3, 9 get sort orders 1, 2, 3. Items not listed keep their old number, and one
    // transaction prevents a half-applied order.
    engine_.tx([&] {
        for (qsizetype k = 0; k < ids.size(); ++k)
            db_.run(QStringLiteral("update items set sort_order = ? where id = ?"), {qint64(k + 1), ids[k]});
    });
}

qint64 Repository::savePlan(const PlanDraft &plan)
{
    const QString trimmed = plan.name.trimmed();
    if (trimmed.isEmpty())
        throw DomainError(ErrorCode::invalidName);
    // Paying 10000 for 12000 of credit passes and the reverse is refused. As the payment is at
    // least 1, so is the credit.
    if (plan.payAmount < 1 || plan.creditAmount < plan.payAmount || plan.validityDays < 1)
        throw DomainError(ErrorCode::invalidPlan);
    if (!plan.id) {
        db_.run(QStringLiteral("insert into plans (name, pay_amount, credit_amount, validity_days, active, sort_order) "
                               "values (?, ?, ?, ?, ?, (select coalesce(max(sort_order), 0) + 1 from plans))"),
                {trimmed, plan.payAmount, plan.creditAmount, plan.validityDays, plan.active ? 1 : 0});
        return db_.lastInsertId();
    }
    return engine_.tx([&] {
        // Both texts come from stored rows read in the same transaction as the update, so saving
        // identical values records nothing.
        const auto before = db_.first(QStringLiteral("select * from plans where id = ?"), {*plan.id});
        // The plan keeps its place in the order.
        db_.run(QStringLiteral("update plans set name = ?, pay_amount = ?, credit_amount = ?, validity_days = ?, active = ? "
                               "where id = ?"),
                {trimmed, plan.payAmount, plan.creditAmount, plan.validityDays, plan.active ? 1 : 0, *plan.id});
        const auto after = db_.first(QStringLiteral("select * from plans where id = ?"), {*plan.id});
        if (before && after && planText(*before) != planText(*after))
            engine_.audit({AuditAction::planChanged, AuditSubject::plan, *plan.id, trimmed, planText(*before),
                           planText(*after)});
        return *plan.id;
    });
}
