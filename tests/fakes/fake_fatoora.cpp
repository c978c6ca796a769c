#include "fakes/fake_fatoora.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

FakeFatoora::FakeFatoora(QObject *parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &FakeFatoora::onConnection);
}

FakeFatoora::~FakeFatoora()
{
    // The open connections go before the members their handlers use.
    server_.close();
    for (QTcpSocket *socket : server_.findChildren<QTcpSocket *>()) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool FakeFatoora::listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

quint16 FakeFatoora::port() const
{
    return server_.serverPort();
}

QString FakeFatoora::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QLatin1String(kBasePath));
}

void FakeFatoora::answer(const QByteArray &method, const QByteArray &path, const FatooraReply &reply)
{
    Route &route = routes_[method + ' ' + path];
    route.queue << reply;
    route.last = reply;
}

void FakeFatoora::onConnection()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeFatoora::onData(QTcpSocket *socket)
{
    QByteArray &buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    FatooraRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return; // the body is still coming
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    const QByteArray base(kBasePath);
    const QByteArray path =
        request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
    request.path = path.startsWith(base + '/') ? path.mid(base.size()) : QByteArray();

    requests << request;
    const FatooraReply reply = replyFor(request);
    Q_EMIT requestReceived();
    if (reply.hang)
        return;
    if (reply.delayMs > 0) {
        QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(reply.delayMs, this, [alive, reply] {
            if (alive)
                respond(alive, reply);
        });
    } else {
        respond(socket, reply);
    }
}

FatooraReply FakeFatoora::replyFor(const FatooraRequest &request)
{
    auto it = routes_.find(request.method + ' ' + request.path);
    if (request.path.isEmpty() || it == routes_.end())
        return FatooraReply{404, QByteArray()};
    return it->queue.isEmpty() ? it->last : it->queue.takeFirst();
}

void FakeFatoora::respond(QTcpSocket *socket, const FatooraReply &reply)
{
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status)
                  + " Scripted\r\n"
                    "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
    socket->disconnectFromHost();
}
