/*
 * Builds customer messages as rows of message_outbox, with their parameters as JSON text. Both
 * queue methods first ask messageCustomer whether the order has a customer who accepts messages,
 * and return false without writing when it has none. A ready message is inserted once and repeats
 * are ignored, while an invoice looks at the state of the earlier row and either throws or
 * replaces it. The invoice path reads, deletes and inserts in separate statements and opens no
 * transaction here, so it depends on the caller's.
 */
#include "domain/outbox.h"

#include "vocabulary/domain_error.h"
#include "vocabulary/json_text.h"
#include "vocabulary/vocabulary.h"

#include <QRegularExpression>

QString cleanText(const QString &text)
{
    // Static, so the pattern is built once and kept for later calls. The Unicode option lets \s
    // match spaces beyond ASCII, such as the no-break space.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString t = text;
    t.replace(spaces, QStringLiteral(" "));
    return t.trimmed();
}

QString internationalPhone(const QString &nineDigits)
{
    // Adds the country code with no plus sign and no check of the length: nine digits in give
    // twelve out.
    return QStringLiteral("966") + nineDigits;
}

Outbox::Outbox(Db &db, Clock clock, SettingReader settings)
    : db_(db), clock_(std::move(clock)), settings_(std::move(settings))
{
}

QString Outbox::laundryLabel() const
{
    const QString name = cleanText(settings_(SettingKey::laundryName).value_or(QString()));
    const QString phone = cleanText(settings_(SettingKey::phone).value_or(QString()));
    // Without a phone the name stands alone, so no empty brackets are shown.
    if (phone.isEmpty())
        return name;
    return name + QStringLiteral(" (للتواصل ") + phone + QStringLiteral(")");
}

std::optional<Row> Outbox::messageCustomer(const Row &order)
{
    if (order.isNull(u"customer_id"))
        return std::nullopt;
    auto customer = db_.first(QStringLiteral("select * from customers where id = ?"), {order.value(u"customer_id")});
    // An id that finds no customer row is treated like a walk-in, and an opt-in value other than 1
    // counts as a refusal.
    if (!customer || customer->integer(u"whatsapp_opt_in") != 1)
        return std::nullopt;
    return customer;
}

bool Outbox::queueReady(const Row &order)
{
    const auto customer = messageCustomer(order);
    if (!customer)
        return false;
    // The map link when the shop has one (even empty), else its location text.
    const auto url = settings_(SettingKey::locationUrl);
    const QString location = cleanText(url ? *url : settings_(SettingKey::locationText).value_or(QString()));
    // The names and the location are copied into the row as they read now, at queueing time.
    const QString params = orderedJsonText({
        {QStringLiteral("customer_name"), cleanText(customer->text(u"name"))},
        {QStringLiteral("laundry_name"), laundryLabel()},
        {QStringLiteral("location"), location},
        {QStringLiteral("order_no"), order.integer(u"order_no")},
    });
    db_.run(QStringLiteral("insert or ignore into message_outbox (order_id, customer_id, template, to_phone, params, "
                           "created_at) values (?, ?, 'order_ready', ?, ?, ?)"),
            {order.value(u"id"), customer->value(u"id"), internationalPhone(customer->text(u"phone")), params, clock_()});
    // "or ignore" leaves the row of an earlier ready scan in place and adds none.
    return db_.changes() > 0;
}

bool Outbox::queueInvoice(const Row &order, const QByteArray &pdf, const QString &dueText,
                          const QString &subscriptionText, const QString &totalText)
{
    const auto customer = messageCustomer(order);
    if (!customer)
        return false;
    const qint64 orderId = order.integer(u"id");
    const std::optional<Row> earlier = db_.first(
        QStringLiteral("select status, sent_at from message_outbox where order_id = ? and template = 'order_invoice'"),
        {orderId});
    if (earlier) {
        const QString status = earlier->text(u"status");
        // Each status besides queued and failed counts as sent, so a status added later would also
        // refuse a second invoice.
        if (status != QLatin1String("queued") && status != QLatin1String("failed"))
            throw DomainError(ErrorCode::alreadySent);
        // A queued row that went out to the relay (being sent now, or sent without an
        // answer) may already be with the customer; a new row would be a second
        // message under a new reference. Only a row no send has touched is replaced.
        if (status == QLatin1String("queued") && !earlier->isNull(u"sent_at"))
            throw DomainError(ErrorCode::alreadySending);
    }

    const qint64 orderNo = order.integer(u"order_no");
    const QString params = orderedJsonText({
        {QStringLiteral("customer_name"), cleanText(customer->text(u"name"))},
        {QStringLiteral("laundry_name"), laundryLabel()},
        {QStringLiteral("order_no"), orderNo},
        {QStringLiteral("total"), totalText},
        {QStringLiteral("due"), dueText},
        {QStringLiteral("subscription"), subscriptionText},
    });
    // Reached only when the earlier invoice row is absent, failed, or queued with no sent_at.
    // Deleting it first leaves the order with the new PDF and a fresh created_at instead of two
    // invoice rows.
    db_.run(QStringLiteral("delete from message_outbox where order_id = ? and template = 'order_invoice'"), {orderId});
    db_.run(QStringLiteral("insert into message_outbox (order_id, customer_id, template, to_phone, params, attachment, "
                           "attachment_name, created_at) values (?, ?, 'order_invoice', ?, ?, ?, ?, ?)"),
            {orderId, customer->value(u"id"), internationalPhone(customer->text(u"phone")), params, pdf,
             QStringLiteral("invoice-%1.pdf").arg(orderNo), clock_()});
    return true;
}
