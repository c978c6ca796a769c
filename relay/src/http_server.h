#pragma once
// A small HTTP/1.1 server on the event loop: keep-alive connections, one request
// at a time per connection, answered now or later through the exchange handed
// to the handler. The relay's endpoints and the tests' fake Cloud API both run
// on it.

#include "http.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <memory>

#include <QTcpSocket>

class HttpExchange {
public:
    HttpExchange(QTcpSocket *socket, bool keepAlive, std::function<void()> done)
        : socket_(socket), keepAlive_(keepAlive), done_(std::move(done))
    {
    }
    // Sends the answer (once; later calls are ignored). Does nothing when the
    // client has gone.
    void respond(int status, const QByteArray &contentType, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &headers = {});
    void respondJson(int status, const QByteArray &body) { respond(status, "application/json; charset=utf-8", body); }
    // Closes the connection without an answer (the tests' silent server).
    void drop();
    bool answered() const { return answered_; }

private:
    QPointer<QTcpSocket> socket_;
    bool keepAlive_;
    std::function<void()> done_; // lets the connection read its next request
    bool answered_ = false;
};

using HttpHandler = std::function<void(const HttpRequest &, const std::shared_ptr<HttpExchange> &)>;

class HttpServer : public QObject {
    Q_OBJECT

public:
    explicit HttpServer(HttpHandler handler, QObject *parent = nullptr);
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const { return server_.serverPort(); }
    // Takes no new connections (the ones open are served until the process ends).
    void close() { server_.close(); }
    QString errorString() const { return server_.errorString(); }

private:
    void onConnection();
    struct Connection {
        HttpRequestReader reader;
        bool busy = false;
    };
    void serve(QTcpSocket *socket, const std::shared_ptr<Connection> &connection);

    HttpHandler handler_;
    QTcpServer server_;
};
