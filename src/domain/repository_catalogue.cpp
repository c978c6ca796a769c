// Plans, categories and items, read and saved.

#include "domain/repository.h"

#include "vocabulary/vocabulary.h"

#include <QHash>

namespace {

QVariant orNull(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant();
}
} // namespace

QList<PlanView> Repository::plans(bool onlyActive)
{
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
    for (const Row &r : db_.query(QStringLiteral("select item_id, service_type, price from item_prices")))
        prices[r.at(0).toLongLong()].insert(r.at(1).toString(), r.at(2).toLongLong());

    static const QString all = QStringLiteral("select * from items order by sort_order, id");
    static const QString active = QStringLiteral("select * from items where active = 1 order by sort_order, id");
    QList<ItemView> out;
    for (const Row &r : db_.query(onlyActive ? active : all)) {
        const qint64 id = r.integer(u"id");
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
            qint64 itemId;
            if (!item.id) {
                db_.run(QStringLiteral("insert into items (category_id, name, active, sort_order, per_meter, created_at) "
                                       "values (?, ?, ?, (select coalesce(max(sort_order), 0) + 1 from items), ?, ?)"),
                        {orNull(item.categoryId), trimmed, item.active ? 1 : 0, item.perMeter ? 1 : 0, engine_.clock()});
                itemId = db_.lastInsertId();
            } else {
                db_.run(QStringLiteral("update items set category_id = ?, name = ?, active = ?, per_meter = ? where id = ?"),
                        {orNull(item.categoryId), trimmed, item.active ? 1 : 0, item.perMeter ? 1 : 0, *item.id});
                itemId = *item.id;
            }
            db_.run(QStringLiteral("delete from item_prices where item_id = ?"), {itemId});
            // Only the known service types, in their fixed order; anything else is ignored.
            for (const CodeLabel &type : serviceTypeLabels()) {
                const auto price = item.prices.constFind(type.code);
                if (price != item.prices.constEnd())
                    db_.run(QStringLiteral("insert into item_prices (item_id, service_type, price) values (?, ?, ?)"),
                            {itemId, type.code, *price});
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
        if (!e.isConstraintViolation())
            throw;
        throw DomainError(ErrorCode::duplicateName);
    }
    return db_.lastInsertId();
}

void Repository::reorderItems(const QList<qint64> &ids)
{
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
    if (plan.payAmount < 1 || plan.creditAmount < plan.payAmount || plan.validityDays < 1)
        throw DomainError(ErrorCode::invalidPlan);
    if (!plan.id) {
        db_.run(QStringLiteral("insert into plans (name, pay_amount, credit_amount, validity_days, active, sort_order) "
                               "values (?, ?, ?, ?, ?, (select coalesce(max(sort_order), 0) + 1 from plans))"),
                {trimmed, plan.payAmount, plan.creditAmount, plan.validityDays, plan.active ? 1 : 0});
        return db_.lastInsertId();
    }
    // The plan keeps its place in the order.
    db_.run(QStringLiteral("update plans set name = ?, pay_amount = ?, credit_amount = ?, validity_days = ?, active = ? "
                           "where id = ?"),
            {trimmed, plan.payAmount, plan.creditAmount, plan.validityDays, plan.active ? 1 : 0, *plan.id});
    return *plan.id;
}
