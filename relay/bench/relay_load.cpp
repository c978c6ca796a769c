// relay_load [SHOPS] [MESSAGES] [RELAYS]: the relay under load on this machine.
// PostgreSQL of its own (durable defaults), SHOPS shops with their keys, RELAYS
// lumara-relay processes, the fake Cloud API, and MESSAGES ready messages posted
// by a client keeping a few dozen requests in flight, spread over shops and
// relays. Prints messages per second and the time from a POST leaving the client
// to its Cloud API call (p50, p99), next to two floors: the database write of a
// POST alone, and the Cloud API call alone. See docs/performance.md.

#include "fake_cloud_api.h"
#include "pg.h"
#include "pg_cluster.h"
#include "relay_process.h"
#include "schema.h"

#include "protocol/relay_protocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// A steady clock does not jump when the system time is set. The results subtract these values from
// CloudCall::atNs, so both have to use the same clock.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes the samples by value, so sorting leaves the caller's order alone. The index is rounded
// down: with 5 samples, p = 0.5 picks index 2 and p = 0.99 gives 3.96, so index 3. Nanoseconds
// become milliseconds, and no samples give 0.
double percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return double(v[size_t(p * double(v.size() - 1))]) / 1e6;
}

QByteArray readyBody(int i)
{
    // The single arg(i) fills both %1 places, the customer name and the order number.
    const QString params = QStringLiteral(R"({"customer_name":"عميل %1","laundry_name":"مغسلة","location":"https://maps.example/x","order_no":%1})").arg(i);
    // The remainder keeps the padded part at eight digits, so i = 7 gives 966510000007. The client
    // reference is i itself, so it differs for each message of a run.
    return messageRequestBody(QStringLiteral("9665%1").arg(10000000 + i % 89999999, 8, 10, QLatin1Char('0')),
                              kOrderReadyTemplate, QString::number(i), params, std::nullopt);
}

// Keeps `inFlight` requests going until `total` were answered; `make(i)` builds the
// i-th, `answered(i, status, body)` takes its answer.
void drive(QNetworkAccessManager &nam, int total, int inFlight, const std::function<QNetworkRequest(int)> &make,
           const std::function<QByteArray(int)> &body, const std::function<void(int, int, const QByteArray &)> &answered)
{
    // The callbacks capture these locals by reference, so drive may only return once every reply
    // has finished, which the last loop ensures.
    int next = 0;
    int done = 0;
    // A std::function, so that the lambda can call itself through the captured reference.
    std::function<void()> launch = [&] {
        const int i = next++;
        QNetworkReply *reply = nam.post(make(i), body(i));
        // i is captured by value because next has moved on by the time the answer arrives. Each
        // finished reply starts at most one new request: with 50 in total and 24 in flight, the
        // loop below starts 24 and the answers start the other 26.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, i] {
            // A request that failed without an HTTP answer has no status attribute, so it is
            // reported as status 0 and still counts as done.
            answered(i, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
            // The reply is still emitting its signal here, so its deletion has to wait for the
            // event loop.
            reply->deleteLater();
            ++done;
            if (next < total)
                launch();
        });
    };
    for (int k = 0; k < inFlight && next < total; ++k)
        launch();
    while (done < total)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shops = args.value(1, QStringLiteral("2000")).toInt();
    const int total = args.value(2, QStringLiteral("50000")).toInt();
    const int relays = args.value(3, QStringLiteral("2")).toInt();
    const int inFlight = 24;

    PgCluster pg;
    if (!pg.start(true)) {
        std::fprintf(stderr, "%s\n", qPrintable(pg.error()));
        return 1;
    }
    const QByteArray database = pg.createDatabase(QStringLiteral("load"));
    {
        // The enclosing block closes this set-up connection before any relay starts.
        PgConnection db(database);
        migrateRelayDatabase(db);
        // The limits are far above the load: with the defaults each shop sends 50000 / 2000 = 25
        // messages. The requests below compute shop ids as 1 + i % shops, so this insert has to
        // produce the ids 1 to shops.
        db.exec("insert into shops (name, monthly_quota, rate_per_minute) "
                "select 'shop ' || i, 1000000, 100000 from generate_series(1, $1) i",
                {shops});
        // The keys "lk_load_<shop id>", kept as their SHA-256 like any key.
        db.exec("insert into access_keys (shop_id, key_hash, hint) "
                "select id, sha256(convert_to('lk_load_' || id, 'UTF8')), 'lk_load' from shops");
    }
    FakeCloudApi cloud;
    cloud.listen();
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("RELAY_SENDERS"), QStringLiteral("32"));
    extra.insert(QStringLiteral("RELAY_CLOUD_TIMEOUT_MS"), QStringLiteral("30000"));
    extra.insert(QStringLiteral("RELAY_LEASE_SECONDS"), QStringLiteral("120"));
    std::vector<std::unique_ptr<RelayProcess>> processes;
    QStringList bases;
    for (int r = 0; r < relays; ++r) {
        // All the relays get the same database and the same fake Cloud API. The vector owns the
        // processes, so an early return destroys those already created.
        processes.push_back(std::make_unique<RelayProcess>(relayEnvironment(database, cloud.base(), extra)));
        if (!processes.back()->start()) {
            std::fprintf(stderr, "relay did not start\n");
            return 1;
        }
        bases << processes.back()->baseUrl();
    }

    // ---- the whole road: POST to a relay, stored, claimed, Cloud API call
    QNetworkAccessManager nam;
    // Sized up front and indexed by message number, because answers arrive in any order.
    std::vector<qint64> postAt(size_t(total), 0);
    std::vector<qint64> answerNs(size_t(total), 0);
    // Links the id a relay returned to the message number, so that a Cloud API call can later be
    // paired with its POST.
    QHash<QString, int> byId;
    int refused = 0;
    const qint64 start = nowNs();
    drive(
        nam, total, inFlight,
        [&](int i) {
            // Relay and shop both follow from i: with the defaults, message 2001 goes to the
            // second relay as shop 2. When the shop count is a multiple of the relay count, a shop
            // stays with one relay.
            QNetworkRequest r(QUrl(bases.at(i % bases.size()) + kMessagesPath));
            const int shop = 1 + i % shops;
            r.setRawHeader(kAccessKeyHeader, "lk_load_" + QByteArray::number(shop));
            r.setRawHeader(kDeviceIdHeader, "device-" + QByteArray::number(shop));
            r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            // Taken while the request is being built, just before it is posted, so time spent
            // queued in the client is part of the measurement.
            postAt[size_t(i)] = nowNs();
            return r;
        },
        readyBody,
        [&](int i, int status, const QByteArray &body) {
            // Stamped before the answer is parsed, and for refused requests too, so the POST
            // percentiles cover all of them.
            answerNs[size_t(i)] = nowNs() - postAt[size_t(i)];
            if (status != 200) {
                ++refused;
                return;
            }
            byId.insert(*readSendReceipt(body).serverId, i);
        });
    QElapsedTimer wait;
    wait.start();
    // The POST answers do not wait for this count, so calls may still be outstanding. With 50000
    // posted and 3 refused, this waits for 49997 calls, or gives up after ten minutes.
    while (cloud.messages.size() < total - refused && wait.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    qint64 lastCall = 0;
    std::vector<qint64> toCloud;
    for (const CloudCall &c : cloud.messages) {
        const auto it = byId.constFind(c.json.value(QLatin1String("biz_opaque_callback_data")).toString());
        // A call whose callback data is not a known id has no start time, so it is left out of the
        // times and the rate.
        if (it == byId.cend())
            continue;
        toCloud.push_back(c.atNs - postAt[size_t(*it)]);
        lastCall = std::max(lastCall, c.atNs);
    }
    // Runs from the first POST to the last matched call, so any waiting after that call does not
    // lower the rate.
    const double seconds = double(lastCall - start) / 1e9;
    // Counts the calls that matched no id. A repeated call for a known id is in toCloud, not here.
    int twice = int(cloud.messages.size()) - int(toCloud.size());
    std::printf("| whole road: %d relay(s), %d shops | %d messages | %.0f msg/s | POST answer p50 %.1f ms, p99 %.1f ms | "
                "POST to Cloud API call p50 %.1f ms, p99 %.1f ms | refused %d, unmatched calls %d |\n",
                relays, shops, int(toCloud.size()), double(toCloud.size()) / seconds, percentile(answerNs, 0.5),
                percentile(answerNs, 0.99), percentile(toCloud, 0.5), percentile(toCloud, 0.99), refused, twice);
    std::fflush(stdout);
    // The relays are told to stop before the floors are measured, since their work would compete
    // for the same machine.
    for (auto &p : processes)
        p->terminate();

    // ---- floor 1: the database write of a POST alone, on one connection
    {
        PgConnection db(database);
        // At most 20000 writes, run strictly one after another, so the rate is roughly the inverse
        // of the mean write time.
        const int n = std::min(total, 20000);
        std::vector<qint64> each;
        const qint64 t0 = nowNs();
        for (int i = 0; i < n; ++i) {
            const qint64 s = nowNs();
            const int shop = 1 + i % shops;
            // The four statements share one transaction, and the sample is taken after it returns,
            // so it includes the commit.
            db.transaction([&] {
                db.exec("select s.id from access_keys k join shops s on s.id = k.shop_id where k.key_hash = "
                        "sha256(convert_to($1, 'UTF8'))",
                        {QStringLiteral("lk_load_%1").arg(shop)});
                // The first message of a shop inserts its row and later ones add 1 to it, so
                // repeated writes for a shop update the same row.
                db.exec("insert into rate_windows (shop_id, window_start, used) values ($1, date_trunc('minute', now()), 1) "
                        "on conflict (shop_id) do update set used = rate_windows.used + 1 returning used",
                        {shop});
                db.exec("insert into monthly_usage (shop_id, month, used) values ($1, date_trunc('month', now())::date, 1) "
                        "on conflict (shop_id, month) do update set used = monthly_usage.used + 1 returning used",
                        {shop});
                // The client references repeat the numbers used on the whole road; the device
                // 'floor' sets these rows apart from the 'device-<shop>' ones.
                db.exec("insert into messages (shop_id, device_id, client_ref, template, to_phone, params, state) "
                        "values ($1, 'floor', $2, 'order_ready', '966500000000', '[\"a\",\"b\",\"c\",\"1\"]', 'sent') "
                        "on conflict do nothing returning id",
                        {shop, QString::number(i)});
            });
            each.push_back(nowNs() - s);
        }
        const double secs = double(nowNs() - t0) / 1e9;
        std::printf("| floor: a POST's database write alone (one connection) | %d | %.0f msg/s | p50 %.2f ms, p99 %.2f ms |\n",
                    n, double(n) / secs, percentile(each, 0.5), percentile(each, 0.99));
        std::fflush(stdout);
    }

    // ---- floor 2: the Cloud API call alone, as many in flight as the relays keep
    {
        const int n = total;
        // Only possible once the figures above are printed, because they are computed from these
        // records.
        cloud.messages.clear();
        std::vector<qint64> sentAt(size_t(n), 0), each(size_t(n), 0);
        const qint64 t0 = nowNs();
        const QString url = cloud.base() + QStringLiteral("/100200300/messages");
        // The answer's status is ignored here, so every finished call counts as a sample.
        drive(
            nam, n, inFlight,
            [&](int i) {
                QNetworkRequest r{QUrl(url)};
                r.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
                sentAt[size_t(i)] = nowNs();
                return r;
            },
            [](int i) {
                // The raw string stops inside an open JSON string, which the number and the
                // closing characters complete: for i = 7 the body ends in
                // "biz_opaque_callback_data":"7"}.
                return QByteArray(R"({"messaging_product":"whatsapp","to":"966500000000","type":"template","template":{"name":"order_ready","language":{"code":"ar"},"components":[{"type":"body","parameters":[{"type":"text","text":"a"},{"type":"text","text":"b"},{"type":"text","text":"c"},{"type":"text","text":"1"}]}]},"biz_opaque_callback_data":")")
                       + QByteArray::number(i) + "\"}";
            },
            [&](int i, int, const QByteArray &) { each[size_t(i)] = nowNs() - sentAt[size_t(i)]; });
        const double secs = double(nowNs() - t0) / 1e9;
        std::printf("| floor: the Cloud API call alone (%d in flight) | %d | %.0f msg/s | p50 %.2f ms, p99 %.2f ms |\n",
                    inFlight, n, double(n) / secs, percentile(each, 0.5), percentile(each, 0.99));
    }
    return 0;
}
