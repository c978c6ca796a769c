// lumara-relay: the service the shops' cashiers send their messages through.
//   lumara-relay [--config FILE] serve      answer the shops and send from the queue
//   lumara-relay [--config FILE] migrate    bring the database to this version
//   lumara-relay [--config FILE] admin ...  shops, keys, quotas, releases, about
// Configuration: see config.h and docs/relay.md.

#include "admin.h"
#include "cloud_api.h"
#include "config.h"
#include "dispatcher.h"
#include "http_server.h"
#include "pg.h"
#include "relay_api.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// SIGTERM and SIGINT reach the event loop through this pipe.
int stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(stopPipe[1], &c, 1);
}

int usage()
{
    std::fputs("usage: lumara-relay [--config FILE] serve | migrate | admin COMMAND ...\n", stderr);
    return 2;
}

// One line per request: no bodies, phone numbers, keys or query values.
void logRequest(const HttpRequest &r, const ApiResponse &a, qint64 elapsedUs)
{
    std::fprintf(stderr, "%s %s %s %d %lld %.1fms shop=%lld\n",
                 QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8().constData(),
                 r.method.left(10).constData(), r.path.left(60).toPercentEncoding("/").constData(), a.status,
                 static_cast<long long>(a.body.size()), double(elapsedUs) / 1000.0, static_cast<long long>(a.shopId));
}

int serve(const RelayConfig &config)
{
    const QStringList missing = config.missingForServing();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "lumara-relay: not configured: %s\n", missing.join(QStringLiteral(", ")).toUtf8().constData());
        return 2;
    }
    PgConnection db(config.database);
    migrateRelayDatabase(db);
    // Sending runs on a thread of its own with its own connections, so the
    // requests of the shops never wait for a claim or a mark on the disk.
    QThread sending;
    QObject anchor;
    anchor.moveToThread(&sending);
    sending.start();
    std::unique_ptr<PgConnection> sendDb, listenDb;
    Dispatcher *dispatcher = nullptr;
    QString failure;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            try {
                sendDb = std::make_unique<PgConnection>(config.database);
                listenDb = std::make_unique<PgConnection>(config.database);
                auto *cloud = new CloudApi(config, &anchor);
                dispatcher = new Dispatcher(*sendDb, *listenDb, *cloud, config, &anchor);
                dispatcher->start();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        },
        Qt::BlockingQueuedConnection);
    const auto stopSending = qScopeGuard([&] {
        QMetaObject::invokeMethod(&anchor, [&] { qDeleteAll(anchor.children()); }, Qt::BlockingQueuedConnection);
        sending.quit();
        sending.wait();
    });
    if (!failure.isEmpty())
        throw PgError(failure);
    RelayApi api(db, config, [dispatcher] { QMetaObject::invokeMethod(dispatcher, &Dispatcher::wake, Qt::QueuedConnection); });
    HttpServer server([&api](const HttpRequest &request, const std::shared_ptr<HttpExchange> &exchange) {
        QElapsedTimer timer;
        timer.start();
        ApiResponse answer;
        try {
            answer = api.handle(request);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "request failed: %s\n", e.what());
            answer = ApiResponse{503, "application/json; charset=utf-8", "{\"error\":\"unavailable\"}", {}, 0};
        }
        exchange->respond(answer.status, answer.contentType, request.method == "HEAD" ? QByteArray() : answer.body,
                          answer.headers);
        logRequest(request, answer, timer.nsecsElapsed() / 1000);
    });
    if (!server.listen(config.listenHost, config.listenPort)) {
        std::fprintf(stderr, "lumara-relay: cannot listen on %s:%u: %s\n", config.listenHost.toString().toUtf8().constData(),
                     config.listenPort, server.errorString().toUtf8().constData());
        return 1;
    }
    // A stop (SIGTERM from the supervisor, Ctrl+C) takes no new requests, lets
    // the calls in flight end and be recorded, then leaves.
    if (::pipe(stopPipe) != 0)
        return 1;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&] {
        stopNotifier.setEnabled(false);
        server.close();
        std::fprintf(stderr, "stopping: finishing the calls in flight\n");
        QMetaObject::invokeMethod(dispatcher, [dispatcher] {
            dispatcher->drain([] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); });
        });
    });
    // The first line on standard output tells a supervisor (and the tests) the port.
    std::fprintf(stdout, "listening on %s:%u\n", config.listenHost.toString().toUtf8().constData(), server.port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString configFile;
    if (args.value(0) == QLatin1String("--config")) {
        if (args.size() < 2)
            return usage();
        configFile = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();
    QStringList problems;
    const auto config = RelayConfig::load(configFile, &problems);
    if (!config) {
        for (const QString &p : problems)
            std::fprintf(stderr, "lumara-relay: %s\n", p.toUtf8().constData());
        return 2;
    }
    try {
        const QString command = args.takeFirst();
        if (command == QLatin1String("serve") && args.isEmpty())
            return serve(*config);
        if (command == QLatin1String("migrate") && args.isEmpty()) {
            PgConnection db(config->database);
            migrateRelayDatabase(db);
            return 0;
        }
        if (command == QLatin1String("admin")) {
            PgConnection db(config->database);
            migrateRelayDatabase(db);
            return runAdmin(db, args);
        }
        return usage();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lumara-relay: %s\n", e.what());
        return 1;
    }
}
