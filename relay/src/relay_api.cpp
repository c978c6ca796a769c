/*
 * Answers the relay's HTTP requests from PostgreSQL. handle() picks a method by path and verb; the
 * shop endpoints first go through authenticate(), which turns the access key into a shop and
 * records the device. postMessage() counts a message against the minute rate and the monthly quota
 * and stores it in one transaction, then wakes the dispatchers. The Cloud API later reports
 * through webhook(), whose statuses applyWebhookStatuses() writes to the same rows that status()
 * reads.
 */
#include "relay_api.h"

#include "pg.h"
#include "protocol/relay_protocol.h"
#include "webhook.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

// Gives the raw 32 bytes that authenticate() looks up in key_hash. Blanks around the key do not
// count; a change to the trimming or the digest would leave the stored hashes unmatched.
QByteArray accessKeyHash(const QString &key)
{
    return QCryptographicHash::hash(key.trimmed().toUtf8(), QCryptographicHash::Sha256);
}

namespace {

ApiResponse json(int status, const QByteArray &body, qint64 shopId = 0)
{
    ApiResponse r;
    r.status = status;
    r.body = body;
    r.shopId = shopId;
    return r;
}

ApiResponse refusal(int status, const QString &code, qint64 shopId = 0)
{
    return json(status, errorBody(code), shopId);
}

// A refusal inside a transaction: thrown so that everything it wrote rolls back.
struct Refusal {
    // 0 is no HTTP status: it marks a row that another request changed or inserted first, and
    // postMessage() then answers with that row's receipt.
    int status;
    QString code;
};

// The first day of the current month in Riyadh, three hours ahead of UTC: at 22:00 UTC on 31
// January it is already 1 February there. postMessage() and account() share it so that both use
// the same monthly_usage row. It is pasted into the SQL, so it must stay a constant.
const char *const kMonth = "(date_trunc('month', now() at time zone 'Asia/Riyadh'))::date";

} // namespace

RelayApi::RelayApi(PgConnection &db, const RelayConfig &config, std::function<void()> queued)
    : db_(db), config_(config), queued_(std::move(queued))
{
}

// The path is compared before the verb, so a known path with the wrong verb gets 405 and an
// unknown path 404. HEAD takes the GET route.
ApiResponse RelayApi::handle(const HttpRequest &r)
{
    const QByteArray &path = r.path;
    const bool get = r.method == "GET" || r.method == "HEAD";
    if (path == kMessagesPath.toUtf8())
        return r.method == "POST" ? postMessage(r) : refusal(405, QStringLiteral("method"));
    if (path == kStatusPath.toUtf8())
        return get ? status(r) : refusal(405, QStringLiteral("method"));
    if (path == kAccountPath.toUtf8())
        return get ? account(r) : refusal(405, QStringLiteral("method"));
    if (path == kAppPath.toUtf8())
        return get ? release(r) : refusal(405, QStringLiteral("method"));
    if (path.startsWith(kAppDownloadPath.toUtf8()))
        return get ? download(r, path.mid(kAppDownloadPath.size())) : refusal(405, QStringLiteral("method"));
    if (path == kAboutPath.toUtf8())
        return get ? about() : refusal(405, QStringLiteral("method"));
    if (path == kWebhookPath)
        return get ? webhookHandshake(r) : r.method == "POST" ? webhook(r) : refusal(405, QStringLiteral("method"));
    // Answers any method without a key and without touching the database, so it says nothing about
    // PostgreSQL.
    if (path == "/healthz")
        return json(200, "{\"ok\":true}");
    return refusal(404, QStringLiteral("not_found"));
}

std::optional<RelayApi::Shop> RelayApi::authenticate(const HttpRequest &r, ApiResponse *refused)
{
    const QByteArray key = r.header(kAccessKeyHeader);
    if (key.trimmed().isEmpty()) {
        *refused = refusal(403, relayerror::invalidKey);
        return std::nullopt;
    }
    PgResult row = db_.exec("select s.id, s.monthly_quota, s.rate_per_minute, s.suspended, k.revoked_at is not null "
                            "from access_keys k join shops s on s.id = k.shop_id where k.key_hash = $1",
                            {PgParam::bytes(accessKeyHash(QString::fromUtf8(key)))});
    // An unknown key and a revoked one get the same answer.
    if (row.rows() == 0 || row.boolean(0, 4)) {
        *refused = refusal(403, relayerror::invalidKey);
        return std::nullopt;
    }
    Shop shop{row.integer(0, 0), row.integer(0, 1), int(row.integer(0, 2))};
    if (row.boolean(0, 3)) {
        *refused = refusal(403, relayerror::shopSuspended, shop.id);
        return std::nullopt;
    }
    // The device as it presents itself; written at most once a minute unless it changed.
    const QString device = QString::fromUtf8(r.header(kDeviceIdHeader)).left(100);
    // Runs outside a transaction, so the device stays recorded even when the request is refused
    // later. The compared columns are declared not null, so plain inequality finds every change.
    db_.exec("insert into devices (shop_id, device_id, app_version, platform, tax_ready) values ($1, $2, $3, $4, $5) "
             "on conflict (shop_id, device_id) do update set app_version = excluded.app_version, "
             "platform = excluded.platform, tax_ready = excluded.tax_ready, last_seen = now() "
             "where devices.last_seen < now() - interval '1 minute' or devices.app_version <> excluded.app_version "
             "or devices.platform <> excluded.platform or devices.tax_ready <> excluded.tax_ready",
             {shop.id, device, QString::fromUtf8(r.header(kAppVersionHeader)).left(40),
              QString::fromUtf8(r.header(kAppPlatformHeader)).left(20), r.header(kTaxReadyHeader) == "1"});
    return shop;
}

ApiResponse RelayApi::postMessage(const HttpRequest &r)
{
    ApiResponse refused;
    const auto shop = authenticate(r, &refused);
    if (!shop)
        return refused;
    const auto read = readMessageRequest(r.body);
    if (const QString *code = std::get_if<QString>(&read))
        return refusal(400, *code, shop->id);
    const MessageRequest &m = std::get<MessageRequest>(read);
    // Cut exactly as in authenticate(), so the message carries the same device_id as the devices
    // row.
    const QString device = QString::fromUtf8(r.header(kDeviceIdHeader)).left(100);

    struct Existing {
        qint64 id = 0;
        bool retryable = false; // failed, and surely never delivered by this relay's call
    };
    auto existing = [&]() -> std::optional<Existing> {
        PgResult row = db_.exec("select id, state = 'failed' and error is distinct from 'send_uncertain' from messages "
                                "where shop_id = $1 and device_id = $2 and client_ref = $3",
                                {shop->id, device, m.clientRef});
        if (row.rows() == 0)
            return std::nullopt;
        return Existing{row.integer(0, 0), row.boolean(0, 1)};
    };
    // Says sent although the row may only be queued; status() words queued and sending rows the
    // same way. The id is the row's decimal number, the form status() accepts.
    auto receipt = [&](qint64 id) {
        return json(200, sendReceiptBody(SendReceipt{QStringLiteral("sent"), QString::number(id), std::nullopt}), shop->id);
    };
    // A repeated POST (the cashier's retry after a lost answer) gets the first
    // answer, whatever the rate or the quota say now, and nothing is sent again.
    // The one exception is a message that failed for sure (refused, or out of
    // tries): the cashier posts it again only when the clerk retried it, so it
    // goes back to the queue as a new attempt, counted like a new message. An
    // uncertain send is never repeated this way.
    const auto first = existing();
    if (first && !first->retryable)
        return receipt(first->id);

    std::optional<qint64> stored;
    try {
        db_.transaction([&] {
            // One row per shop holds the current minute. With a rate of 60, the 61st post in a
            // minute reads 61 and is refused, and the rollback puts the counter back to 60; a post
            // in the next minute starts again at 1. The upsert locks the row until the transaction
            // ends, so parallel posts of one shop take turns.
            PgResult rate = db_.exec(
                "insert into rate_windows (shop_id, window_start, used) values ($1, date_trunc('minute', now()), 1) "
                "on conflict (shop_id) do update set used = case when rate_windows.window_start = excluded.window_start "
                "then rate_windows.used + 1 else 1 end, window_start = excluded.window_start returning used",
                {shop->id});
            if (rate.integer(0, 0) > shop->ratePerMinute)
                throw Refusal{429, relayerror::rateLimited};
            // The first message of a month creates the row. With a quota of 1000 the 1000th
            // message passes and the next is refused, which also gives back its rate count. A
            // quota of 0 refuses the first.
            PgResult used = db_.exec((QByteArray("insert into monthly_usage (shop_id, month, used) values ($1, ") + kMonth
                                      + ", 1) on conflict (shop_id, month) do update set used = monthly_usage.used + 1 "
                                        "returning used")
                                         .constData(),
                                     {shop->id});
            if (used.integer(0, 0) > shop->quota)
                throw Refusal{403, relayerror::quotaExceeded};
            if (first) {
                // The state is tested again because first was read before the transaction. If
                // another retry has already queued the row, nothing changes here and this
                // request's counts are undone.
                PgResult again = db_.exec("update messages set state = 'queued', error = null, attempts = 0, "
                                          "available_at = now(), claim_token = null, call_started_at = null, "
                                          "wamid = null, updated_at = now() "
                                          "where id = $1 and state = 'failed' and error is distinct from 'send_uncertain'",
                                          {first->id});
                if (again.affected() == 0)
                    throw Refusal{0, QString()}; // changed meanwhile: the first answer stands
                stored = first->id;
                // PostgreSQL delivers notifications at commit, so a dispatcher is not woken before
                // it can see the row, and a rollback sends none.
                db_.exec("select pg_notify('relay_queue', '')");
                return;
            }
            const QByteArray params = QJsonDocument(QJsonArray::fromStringList(m.params)).toJson(QJsonDocument::Compact);
            // Without a document both columns are null, since PgParam::bytes() turns a null
            // QByteArray into SQL null. The unique key on shop, device and client_ref makes a
            // simultaneous duplicate return no row rather than raise an error.
            PgResult inserted = db_.exec(
                "insert into messages (shop_id, device_id, client_ref, template, to_phone, params, document_name, document) "
                "values ($1, $2, $3, $4, $5, $6::jsonb, $7, $8) on conflict (shop_id, device_id, client_ref) do nothing "
                "returning id",
                {shop->id, device, m.clientRef, m.templateName, m.to, QString::fromUtf8(params),
                 m.document ? PgParam(m.document->filename) : PgParam(std::nullopt),
                 PgParam::bytes(m.document ? m.document->data : QByteArray())});
            if (inserted.rows() == 0)
                throw Refusal{0, QString()}; // the same message came in meanwhile through another process
            stored = inserted.integer(0, 0);
            // Wakes the dispatchers of every relay process on this database.
            db_.exec("select pg_notify('relay_queue', '')");
        });
    } catch (const Refusal &refusal) {
        // The rollback is done by now, so this request's counts are gone and the lookup sees the
        // row the other one committed. If no row is found, the answer is 500 with the code
        // conflict.
        if (refusal.status == 0)
            if (const auto id = existing())
                return receipt(id->id);
        return ::refusal(refusal.status ? refusal.status : 500, refusal.code.isEmpty() ? QStringLiteral("conflict") : refusal.code,
                         shop->id);
    }
    // Reached only after the commit, when the row is visible to the dispatcher.
    if (queued_)
        queued_();
    return receipt(*stored);
}

ApiResponse RelayApi::status(const HttpRequest &r)
{
    ApiResponse refused;
    const auto shop = authenticate(r, &refused);
    if (!shop)
        return refused;
    const auto ids = readStatusIds(r.query);
    if (!ids)
        return refusal(400, relayerror::badIds, shop->id);
    // Our ids are decimal numbers; any other id is none of this shop's messages.
    QStringList numeric;
    for (const QString &id : *ids) {
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        // Comparing with the printed number drops forms such as 007, which parses as 7 but is not
        // how an id is written in a receipt. Only plain digits are left, so the array literal
        // below, for example {12,15}, is well formed.
        if (ok && n > 0 && QString::number(n) == id)
            numeric << id;
    }
    QList<RelayStatus> list;
    if (!numeric.isEmpty()) {
        // The shop_id condition keeps other shops' messages out; an id that matches nothing is
        // missing from the list.
        PgResult rows = db_.exec("select id, state, error from messages where shop_id = $1 and id = any($2::bigint[]) "
                                 "order by id",
                                 {shop->id, QStringLiteral("{") + numeric.join(QLatin1Char(',')) + QStringLiteral("}")});
        for (int i = 0; i < rows.rows(); ++i) {
            QString state = rows.text(i, 1);
            std::optional<QString> error = rows.optText(i, 2);
            // Stored and on its way: for the shop it is sent.
            if (state == QLatin1String("queued") || state == QLatin1String("sending")) {
                state = QStringLiteral("sent");
                error.reset();
            }
            list << RelayStatus{rows.text(i, 0), state, state == QLatin1String("failed") ? error : std::nullopt};
        }
    }
    return json(200, statusListBody(list), shop->id);
}

ApiResponse RelayApi::account(const HttpRequest &r)
{
    ApiResponse refused;
    const auto shop = authenticate(r, &refused);
    if (!shop)
        return refused;
    // The row appears with the first accepted message of the month, hence the 0 without one. The
    // joined SQL is a temporary that lives until exec() returns, so constData() stays valid.
    PgResult used = db_.exec((QByteArray("select coalesce((select used from monthly_usage where shop_id = $1 and month = ")
                              + kMonth + "), 0)")
                                 .constData(),
                             {shop->id});
    return json(200, accountBody(used.integer(0, 0), shop->quota), shop->id);
}

ApiResponse RelayApi::release(const HttpRequest &r)
{
    ApiResponse refused;
    const auto shop = authenticate(r, &refused);
    if (!shop)
        return refused;
    // Newest means the highest id, whatever the version text says. The stored manifest goes out as
    // it is, not rebuilt from parsed JSON.
    PgResult row = db_.exec("select manifest from releases where platform = 'windows' order by id desc limit 1");
    if (row.rows() == 0)
        return refusal(404, QStringLiteral("no_release"), shop->id);
    return json(200, row.raw(0, 0), shop->id);
}

ApiResponse RelayApi::download(const HttpRequest &r, const QByteArray &platform)
{
    ApiResponse refused;
    const auto shop = authenticate(r, &refused);
    if (!shop)
        return refused;
    PgResult row = db_.exec("select file_name, archive from releases where platform = $1 order by id desc limit 1",
                            {QString::fromUtf8(platform)});
    if (row.rows() == 0)
        return refusal(404, QStringLiteral("no_release"), shop->id);
    // bytes() decodes the hex text into one array, so the whole archive is held in memory. The
    // JSON content type set by json() is replaced below.
    ApiResponse out = json(200, row.bytes(0, 1), shop->id);
    out.contentType = "application/zip";
    out.headers.append({"Content-Disposition", "attachment; filename=\"" + row.raw(0, 0) + '"'});
    return out;
}

ApiResponse RelayApi::about()
{
    // The table's check allows only id 1, so there is at most one body. No key is asked for.
    PgResult row = db_.exec("select body from about_content where id = 1");
    if (row.rows() == 0)
        return refusal(404, QStringLiteral("no_about"));
    return json(200, row.raw(0, 0));
}

ApiResponse RelayApi::webhookHandshake(const HttpRequest &r)
{
    const QUrlQuery query(QString::fromUtf8(r.query));
    const QByteArray mode = query.queryItemValue(QStringLiteral("hub.mode"), QUrl::FullyDecoded).toUtf8();
    const QByteArray token = query.queryItemValue(QStringLiteral("hub.verify_token"), QUrl::FullyDecoded).toUtf8();
    const QByteArray challenge = query.queryItemValue(QStringLiteral("hub.challenge"), QUrl::FullyDecoded).toUtf8();
    // The test for an empty setting has to stay: sameSecret() finds two empty values equal, so an
    // unset token would match a request without one.
    if (mode != "subscribe" || config_.verifyToken.isEmpty() || !sameSecret(token, config_.verifyToken.toUtf8()))
        return refusal(403, QStringLiteral("bad_verify_token"));
    // The Cloud API expects its challenge back as the bare body, hence no JSON.
    ApiResponse out = json(200, challenge);
    out.contentType = "text/plain";
    return out;
}

ApiResponse RelayApi::webhook(const HttpRequest &r)
{
    // The signature covers the raw bytes, so the body is checked as received and before it is
    // parsed.
    if (!validWebhookSignature(config_.appSecret.toUtf8(), r.body, r.header("x-hub-signature-256")))
        return refusal(401, QStringLiteral("bad_signature"));
    // Read here only to choose between 400 and 200; applyWebhookStatuses() reads it again. A body
    // without statuses gives an empty list and gets 200.
    if (!readWebhookStatuses(r.body))
        return refusal(400, relayerror::badJson);
    applyWebhookStatuses(db_, r.body);
    return json(200, "{}");
}

// Each status is one guarded update, and changing no row is normal: the message is unknown or
// already as far along. A sent (10) that arrives after delivered (20) is ignored, failed (25)
// replaces delivered, and read (30) replaces failed. Equal ranks do not pass, so a repeated
// webhook changes nothing.
void applyWebhookStatuses(PgConnection &db, const QByteArray &body)
{
    const auto statuses = readWebhookStatuses(body);
    if (!statuses)
        return;
    for (const WebhookStatus &s : *statuses) {
        bool ok = false;
        // The callback data is read as the row's id, which counts only while the row has no wamid.
        // Text that is no number is bound as null and matches no row.
        const qint64 ourId = s.callbackData.toLongLong(&ok);
        // Ranks: a state only moves forward. An uncertain send (failed,
        // send_uncertain) ranks lowest, so the Cloud API's word settles it.
        db.exec("update messages set state = $1, error = $2, wamid = coalesce(wamid, $3), document = null, "
                "updated_at = now() "
                "where (wamid = $3 or (wamid is null and id = $4)) "
                "and (case state when 'queued' then 0 when 'sending' then 0 when 'sent' then 10 "
                "when 'delivered' then 20 when 'read' then 30 "
                "else case when error = 'send_uncertain' then 0 else 25 end end) "
                "< (case $1 when 'sent' then 10 when 'delivered' then 20 when 'failed' then 25 else 30 end)",
                {s.status, s.error.isEmpty() ? PgParam(std::nullopt) : PgParam(s.error), s.wamid,
                 ok ? PgParam(ourId) : PgParam(std::nullopt)});
    }
}
