#include "support/shop.h"

#include "storage/catalogue.h"
#include "storage/schema.h"
#include "support/test_support.h"

namespace testshop {

Db newDb(qint64 now)
{
    Db db = Db::open(QStringLiteral(":memory:"));
    db.exec(QString::fromUtf8(kCreationScript));
    addLayoutFunctions(db);
    seedDefaults(db, now);
    linkDefaultItemImages(db);
    ensureIndexes(db);
    db.exec(QStringLiteral("pragma foreign_keys = on"));
    return db;
}

qint64 addCustomer(Engine &engine, const QString &name, const QString &phone, bool optIn)
{
    engine.db().run(QStringLiteral("insert into customers (name, phone, whatsapp_opt_in, created_at) values (?, ?, ?, ?)"),
                    {name, phone, optIn ? 1 : 0, engine.clock()});
    return engine.db().lastInsertId();
}

qint64 itemId(Db &db, const QString &name)
{
    return db.scalar(QStringLiteral("select id from items where name = ?"), {name}).toLongLong();
}

qint64 thobeOrder(Engine &engine, std::optional<qint64> customerId, qint64 qty)
{
    return engine
        .createOrder({.customerId = customerId,
                      .lines = {{itemId(engine.db(), QStringLiteral("ثوب")), QStringLiteral("wash_iron"), qty}}})
        .orderId;
}

} // namespace testshop

Shop::Shop() : engine(testshop::newDb(now), [this] { return now; }) {}

qint64 Shop::addCustomer(const QString &name, const QString &phone, bool optIn)
{
    return testshop::addCustomer(engine, name, phone, optIn);
}

qint64 Shop::planId(const QString &name)
{
    return db().scalar(QStringLiteral("select id from plans where name = ?"), {name}).toLongLong();
}

qint64 Shop::addLot(qint64 customerId, qint64 credit, qint64 days)
{
    db().run(QStringLiteral("insert into credit_lots (customer_id, plan_name, paid_amount, credit_amount, remaining, "
                            "purchased_at, expires_at) values (?, 'test', ?, ?, ?, ?, ?)"),
             {customerId, credit, credit, credit, now, now + days * kDay});
    return db().lastInsertId();
}

void Shop::enableTax()
{
    enableTaxOn(engine);
}

void enableTaxOn(Engine &engine)
{
    engine.setSetting(QStringLiteral("tax_plan"), QStringLiteral("vat"));
    engine.setSetting(QStringLiteral("tax_vat_number"), QStringLiteral("310122393500003"));
    engine.setSetting(QStringLiteral("tax_legal_name"), QStringLiteral("مؤسسة لومارا للغسيل"));
    const QList<QPair<QString, QString>> address = {{"building", "1234"}, {"street", "طريق الملك فهد"},
                                                    {"district", "العليا"},   {"city", "الرياض"},
                                                    {"postal", "12345"},     {"extra", ""}};
    for (const auto &[part, value] : address)
        engine.setSetting(QStringLiteral("tax_addr_") + part, value);
}

void Shop::disableTax()
{
    engine.setSetting(QStringLiteral("tax_plan"), QStringLiteral("basic"));
}

qint64 Shop::count(const QString &table, const QString &where)
{
    return testsupport::count(db(), table, where);
}

qint64 Shop::thobeOrder(std::optional<qint64> customerId, qint64 qty)
{
    return testshop::thobeOrder(engine, customerId, qty);
}
