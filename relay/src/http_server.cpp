/*
 * Accepts connections, gathers each one's bytes in its reader and passes complete requests to the
 * handler. A connection's busy flag goes up before the handler runs and comes down through the
 * exchange's callback once a keep-alive answer is written, which also schedules the next read.
 * After a closing answer it stays up, so nothing more is served there.
 */
#include "http_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int kIdleMs = 60000;
}

void HttpExchange::respond(int status, const QByteArray &contentType, const QByteArray &body,
                           const QList<QPair<QByteArray, QByteArray>> &headers)
{
    if (answered_)
        return;
    // Set before the socket check, so an answer to a client that has gone also counts as given.
    answered_ = true;
    if (!socket_)
        return;
    socket_->write(httpResponse(status, contentType, body, headers, !keepAlive_));
    if (!keepAlive_)
        socket_->disconnectFromHost();
    else if (done_)
        done_();
}

void HttpExchange::drop()
{
    answered_ = true;
    if (socket_)
        socket_->abort();
}

HttpServer::HttpServer(HttpHandler handler, QObject *parent) : QObject(parent), handler_(std::move(handler))
{
    connect(&server_, &QTcpServer::newConnection, this, &HttpServer::onConnection);
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return server_.listen(address, port);
}

void HttpServer::onConnection()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        // Answers go out at once: without this, a keep-alive connection's next
        // answer waits for the client's delayed acknowledgement (Nagle).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto connection = std::make_shared<Connection>();
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(kIdleMs);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        idle->start();
        // deleteLater, because disconnected can be emitted from inside the socket's own calls,
        // such as abort().
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection, idle] {
            idle->start();
            connection->reader.feed(socket->readAll());
            serve(socket, connection);
        });
    }
}

void HttpServer::serve(QTcpSocket *socket, const std::shared_ptr<Connection> &connection)
{
    // One request at a time: the next one is read once this one is answered.
    if (connection->busy)
        return;
    auto request = connection->reader.next();
    if (!request) {
        if (const int status = connection->reader.error()) {
            socket->write(httpResponse(status, "application/json; charset=utf-8", "{\"error\":\"bad_http\"}", {}, true));
            socket->disconnectFromHost();
        }
        return;
    }
    connection->busy = true;
    // The exchange may outlive the connection, so its callback keeps neither object alive and does
    // nothing once either is gone.
    std::weak_ptr<Connection> weak = connection;
    QPointer<QTcpSocket> guard(socket);
    auto exchange = std::make_shared<HttpExchange>(socket, request->keepAlive, [this, weak, guard] {
        auto c = weak.lock();
        if (!c || !guard)
            return;
        c->busy = false;
        // Through the event loop rather than directly, so a run of requests already buffered and
        // answered at once does not nest serve() ever deeper.
        QTimer::singleShot(0, guard, [this, weak, guard] {
            if (auto c = weak.lock(); c && guard)
                serve(guard, c);
        });
    });
    handler_(*request, exchange);
}
