#pragma once
// The small test shop: the default catalogue and plans on an in-memory database,
// built one way for every test, and `Shop`, that database under an engine with a
// clock the test moves by hand and short ways to add customers and read rows.

#include "domain/engine.h"

#include <QString>

#include <memory>
#include <optional>

namespace testshop {

// A fresh in-memory shop as a new installation makes it: the default catalogue
// and plans stamped at `now`, the item pictures linked, the indexes made and
// foreign keys enforced.
Db newDb(qint64 now);

// A customer written directly, created at the engine's clock.
qint64 addCustomer(Engine &engine, const QString &name, const QString &phone, bool optIn);
qint64 itemId(Db &db, const QString &name);
// An order of `qty` thobes (wash and iron, 4 riyals each) for the customer, paid later.
qint64 thobeOrder(Engine &engine, std::optional<qint64> customerId, qint64 qty);

} // namespace testshop

struct Shop {
    static constexpr qint64 kDay = 86400000;

    Shop();
    Shop(const Shop &) = delete;

    qint64 now = 1765000000000; // 2025-12-06, a fixed instant
    Engine engine;
    Db &db() { return engine.db(); }

    qint64 addCustomer(const QString &name, const QString &phone, bool optIn = true);
    qint64 itemId(const QString &name) { return testshop::itemId(db(), name); }
    qint64 planId(const QString &name);
    // A lot of `credit` halalas expiring `days` from now, bought now, written directly.
    qint64 addLot(qint64 customerId, qint64 credit, qint64 days);
    // Provisioned VAT settings with a valid address, so orders become tax invoices.
    void enableTax();
    void disableTax();

    qint64 count(const QString &table, const QString &where = QString());
    Row orderRow(qint64 id) { return engine.order(id); }
    // An order of `qty` thobes (wash and iron, 4 riyals each) for the customer.
    qint64 thobeOrder(std::optional<qint64> customerId, qint64 qty);
};

// Simplified tax invoices from now on: a complete seller (VAT number, legal name,
// national address).
void enableTaxOn(Engine &engine);
