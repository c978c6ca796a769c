#pragma once
// Writing customer messages into the outbox. Rows are written inside the caller's
// transaction, in the same database as the business data, so a message is queued
// exactly when the write that caused it commits; the sender delivers them later.

#include "platform/clock.h"
#include "storage/db.h"
#include "vocabulary/settings.h"

#include <QByteArray>
#include <QString>

// Every run of whitespace becomes one space; leading and trailing space is dropped.
QString cleanText(const QString &text);

// On a row of message_outbox (named so, not aliased): its order was cancelled.
// Such a message is failed for good: never sent, retried or counted as failed.
inline const QString kOutboxOfCancelledOrder = QStringLiteral(
    "exists (select 1 from orders o where o.id = message_outbox.order_id and o.status = 'cancelled')");
// The same rule counted from the other side, for figures read on every screen
// update: the failed messages of cancelled orders, found through the few
// cancelled orders (orders_status_ready) and one probe each of the outbox's
// (status, order_id) index, which answers without reading a message row,
// instead of looking up the order of every failed message.
inline const QString kFailedOfCancelledOrders = QStringLiteral(
    "select count(*) from orders o cross join message_outbox m "
    "where o.status = 'cancelled' and m.status = 'failed' and m.order_id = o.id");

// The international number of a nine-digit Saudi mobile number.
QString internationalPhone(const QString &nineDigits);

class Outbox {
public:
    Outbox(Db &db, Clock clock, SettingReader settings);

    // The shop's name with its phone, as messages show it.
    QString laundryLabel() const;

    // Queues the "ready" message of `order` (a row of orders); false when no row
    // was added (walk-in, no messages wanted, or one queued before for this order).
    bool queueReady(const Row &order);

    // Queues the invoice PDF of `order`, replacing a failed one or a queued one no
    // send has touched; false when the customer takes no messages; `already_sent`
    // when one went out, `already_sending` while one is with the relay or may be.
    bool queueInvoice(const Row &order, const QByteArray &pdf, const QString &dueText,
                      const QString &subscriptionText, const QString &totalText);

private:
    // The order's customer when it has one who accepts messages.
    std::optional<Row> messageCustomer(const Row &order);

    Db &db_;
    Clock clock_;
    SettingReader settings_;
};
