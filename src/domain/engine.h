#pragma once
// The engine owns the one database connection and the clock. Every business
// write runs inside tx(): one immediate transaction that rolls back on any failure.

#include "domain/domain_error.h"
#include "storage/db.h"

#include <functional>
#include <optional>

// Milliseconds since the Unix epoch.
using Clock = std::function<qint64()>;
Clock wallClock();

class Engine {
public:
    Engine(Db db, Clock clock);

    Db &db() { return db_; }
    qint64 clock() const { return clock_(); }

    // The stored text of a setting, or nothing when the key has no row.
    std::optional<QString> setting(const QString &key);
    // The stored text, else the key's default, else "".
    QString settingOrDefault(const QString &key);
    void setSetting(const QString &key, const QString &value);

    // Runs `action` in "begin immediate" ... "commit"; on any failure rolls back
    // and raises the same failure. Transactions do not nest.
    template <typename Action>
    auto tx(Action &&action) -> decltype(action())
    {
        Transaction t(db_);
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            t.commit();
        } else {
            auto result = action();
            t.commit();
            return result;
        }
    }

    // The first row of a query; DomainError("not_found") when there is none.
    Row one(const QString &sql, const QVariantList &args = {});
    // The order row of `id`; DomainError("order_not_found") when there is none.
    Row order(qint64 id);

private:
    class Transaction {
    public:
        explicit Transaction(Db &db);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Db &db_;
        bool done_ = false;
    };

    Db db_;
    Clock clock_;
};
