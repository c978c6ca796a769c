#include "domain/engine.h"

#include "vocabulary/settings.h"
#include "vocabulary/vocabulary.h"

#include <QDateTime>

Engine::Engine(Db db, Clock clock)
    : db_(std::move(db)), clock_(std::move(clock)), outbox_(db_, clock_, [this](const QString &key) { return setting(key); })
{
}

bool Engine::queueInvoiceMessage(qint64 orderId, const QByteArray &pdf, const QString &dueText,
                                 const QString &subscriptionText, const QString &totalText)
{
    return tx([&] { return outbox_.queueInvoice(order(orderId), pdf, dueText, subscriptionText, totalText); });
}

std::optional<QString> Engine::setting(const QString &key)
{
    const auto row = db_.first(QStringLiteral("select value from settings where key = ?"), {key});
    if (!row)
        return std::nullopt;
    return row->at(0).toString();
}

QString Engine::settingOrDefault(const QString &key)
{
    if (auto v = setting(key))
        return *v;
    return settingDefault(key).value_or(QString());
}

void Engine::setSetting(const QString &key, const QString &value)
{
    db_.run(QStringLiteral("insert into settings (key, value) values (?, ?) "
                           "on conflict (key) do update set value = excluded.value"),
            {key, value});
}

Row Engine::one(const QString &sql, const QVariantList &args)
{
    auto row = db_.first(sql, args);
    if (!row)
        throw DomainError(ErrorCode::notFound);
    return *row;
}

Row Engine::order(qint64 id)
{
    auto row = db_.first(QStringLiteral("select * from orders where id = ?"), {id});
    if (!row)
        throw DomainError(ErrorCode::orderNotFound);
    return *row;
}

Engine::Transaction::Transaction(Db &db) : db_(db)
{
    db_.exec(QStringLiteral("begin immediate"));
}

void Engine::Transaction::commit()
{
    db_.exec(QStringLiteral("commit"));
    done_ = true;
}

Engine::Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        db_.exec(QStringLiteral("rollback"));
    } catch (const DbError &) {
        // The failure that brought us here is the one the caller must see.
    }
}

bool Engine::taxInvoicing()
{
    return tax().active();
}

TaxConfig Engine::tax()
{
    return taxConfig([this](const QString &key) { return setting(key); });
}
