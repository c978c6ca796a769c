/*
 * Answers a dashboard's properties on demand: the getters query the current state on each call and
 * keep no results. Without a state the lists are empty, the title is the default word and the tax
 * flag is false. setState() swaps the state and emits stateChanged. For the alerts, the database
 * counts and the last sending error are first joined in one AlertCounts, which alertLines() then
 * turns into texts.
 */
#include "home_board.h"

#include "app/app_state.h"
#include "domain/repository.h"
#include "vocabulary/vocabulary.h"
#include "messaging/message_sender.h"

#include <QVariantMap>

// Does not set lastFlushError, which these tables do not supply; alerts() adds it from the state
// before calling alertLines().
AlertCounts readAlertCounts(Engine &engine, qint64 now)
{
    Db &db = engine.db();
    AlertCounts counts;
    counts.failed =
        db.scalar(QStringLiteral("select count(*) from message_outbox where status = 'failed'")).toLongLong();
    counts.queued =
        db.scalar(QStringLiteral("select count(*) from message_outbox where status = 'queued'")).toLongLong();
    // Strictly older than kStaleReadyMs: an order that became ready exactly that long ago is not
    // counted, nor is one with a null ready_at, since a comparison with null is not true in SQL.
    counts.staleReady = db.scalar(QStringLiteral("select count(*) from orders where status = 'ready' and ready_at < ?"),
                                  {now - kStaleReadyMs})
                            .toLongLong();
    return counts;
}

QList<AlertLine> alertLines(const AlertCounts &counts)
{
    static const QString offline = QStringLiteral("offline");
    QList<AlertLine> lines;
    // An unset error matches neither this test nor the offline one, so sending gets one line at
    // most. Being offline is mentioned only while a message is queued.
    if (counts.lastFlushError && *counts.lastFlushError != offline)
        lines.append({problemText(*counts.lastFlushError) + QStringLiteral(" — رسائل العملاء لا تُرسل"),
                      QStringLiteral("cloud_off"), QStringLiteral("error")});
    if (counts.lastFlushError == offline && counts.queued > 0)
        lines.append({QString::number(counts.queued) + QStringLiteral(" رسالة بانتظار الإنترنت وستُرسل تلقائياً عند عودته"),
                      QStringLiteral("wifi_off"), QStringLiteral("warning")});
    if (counts.failed > 0)
        lines.append({QString::number(counts.failed) +
                          QStringLiteral(" رسالة فشل إرسالها (الإعدادات ← الرسائل ← إعادة المحاولة)"),
                      QStringLiteral("error"), QStringLiteral("error")});
    if (counts.staleReady > 0)
        lines.append({QString::number(counts.staleReady) + QStringLiteral(" طلب جاهز منذ أكثر من 3 أيام ولم يُستلم"),
                      QStringLiteral("inventory_2"), QStringLiteral("warning")});
    return lines;
}

QList<CustomerView> expiringSubscriptions(const QList<CustomerView> &withCredit, qint64 now)
{
    QList<CustomerView> out;
    // nextExpiry is tested before it is dereferenced. A past expiry stays listed: with now at 5000
    // and an expiry at 2000 the difference is -3000, which is under the limit.
    for (const CustomerView &c : withCredit)
        if (c.credit > 0 && c.nextExpiry && *c.nextExpiry - now < kExpiringWithinMs)
            out.append(c);
    return out;
}

QObject *HomeBoard::stateObject() const
{
    return state_;
}

void HomeBoard::setStateObject(QObject *state)
{
    // qobject_cast gives null for an object of another type, so such a value clears the state just
    // as null does.
    setState(qobject_cast<AppState *>(state));
}

void HomeBoard::setState(AppState *state)
{
    if (state == state_)
        return;
    // Stored before the signal, so a slot that reads the board back gets the new state's values.
    state_ = state;
    Q_EMIT stateChanged();
}

QString HomeBoard::title() const
{
    const QString name = state_ ? state_->laundryName() : QString();
    return name.isEmpty() ? QStringLiteral("الرئيسية") : name;
}

QVariantList HomeBoard::alerts() const
{
    QVariantList out;
    if (!state_)
        return out;
    AlertCounts counts = readAlertCounts(state_->engine(), state_->engine().clock());
    counts.lastFlushError = state_->lastFlushError();
    for (const AlertLine &line : alertLines(counts))
        out.append(QVariantMap{{QStringLiteral("text"), keepWrittenOrder(line.text)},
                               {QStringLiteral("icon"), line.icon},
                               {QStringLiteral("severity"), line.severity}});
    return out;
}

QVariantList HomeBoard::tiles() const
{
    QVariantList out;
    if (!state_)
        return out;
    const DaySummary s = state_->repo().today();
    // Appends to out through the reference capture, so the order of the calls below is the order
    // of the tiles.
    auto tile = [&](const QString &label, const QString &value, const char *icon, const char *tone) {
        out.append(QVariantMap{{QStringLiteral("label"), label},
                               {QStringLiteral("value"), keepWrittenOrder(value)},
                               {QStringLiteral("icon"), QString::fromLatin1(icon)},
                               {QStringLiteral("tone"), QString::fromLatin1(tone)}});
    };
    tile(QStringLiteral("طلبات اليوم"), QString::number(s.ordersToday), "receipt_long", "teal");
    tile(QStringLiteral("إجمالي مبيعات اليوم"), money(s.salesToday), "payments", "indigo");
    tile(QStringLiteral("قيد التنفيذ"), QString::number(s.inProgress), "local_laundry_service", "orange");
    tile(QStringLiteral("جاهزة للتسليم"), QString::number(s.readyCount), "check_circle", "green");
    tile(QStringLiteral("إجمالي الديون"), money(s.debt), "account_balance_wallet", "red");
    tile(QStringLiteral("أرصدة الاشتراكات"), money(s.credit), "card_membership", "purple");
    return out;
}

QVariantList HomeBoard::expiring() const
{
    QVariantList out;
    if (!state_)
        return out;
    const qint64 now = state_->engine().clock();
    // Only the customers with a lot ending inside the window are read: on a large
    // shop every customer with credit took most of the first home page's time.
    const auto customers = state_->repo().customersWithCreditEndingBefore(now + kExpiringWithinMs);
    // Uses the same now as the query, so both draw the window from one instant. The filter also
    // guarantees the nextExpiry dereferenced below.
    for (const CustomerView &c : expiringSubscriptions(customers, now))
        out.append(QVariantMap{
            {QStringLiteral("name"), c.name},
            {QStringLiteral("subtitle"), keepWrittenOrder(QStringLiteral("الرصيد ") + money(c.credit) +
                                                          QStringLiteral(" • ينتهي ") + dateOnly(*c.nextExpiry))}});
    return out;
}

bool HomeBoard::taxIncomplete() const
{
    // The && stops at a missing state before engine() is reached.
    return state_ && state_->engine().tax().incomplete();
}
