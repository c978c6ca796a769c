#include "fakes/fake_relay.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

FakeRelay::FakeRelay(QObject *parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &FakeRelay::onConnection);
}

FakeRelay::~FakeRelay()
{
    // The open connections go before the members their handlers use.
    server_.close();
    for (QTcpSocket *socket : server_.findChildren<QTcpSocket *>()) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool FakeRelay::listen()
{
    return server_.listen(QHostAddress::LocalHost, 0);
}

quint16 FakeRelay::port() const
{
    return server_.serverPort();
}

QString FakeRelay::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeRelay::enqueue(const QByteArray &prefix, const ScriptedResponse &response)
{
    Route &route = routes_[prefix];
    route.queue << response;
    route.last = response;
}

QList<RecordedRequest> FakeRelay::requestsTo(const QByteArray &pathPrefix) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : requests)
        if (r.path().startsWith(pathPrefix))
            out << r;
    return out;
}

void FakeRelay::onConnection()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeRelay::onData(QTcpSocket *socket)
{
    QByteArray &buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    RecordedRequest request;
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

    requests << request;
    const ScriptedResponse response = answerFor(request.path());
    Q_EMIT requestReceived();
    if (response.hang)
        return;
    if (response.delayMs > 0) {
        QPointer<QTcpSocket> alive(socket);
        QTimer::singleShot(response.delayMs, this, [this, alive, response] {
            if (alive)
                respond(alive, response);
        });
    } else {
        respond(socket, response);
    }
}

ScriptedResponse FakeRelay::answerFor(const QByteArray &path)
{
    QByteArray best;
    bool found = false;
    for (auto it = routes_.cbegin(); it != routes_.cend(); ++it)
        if (path.startsWith(it.key()) && (!found || it.key().size() > best.size())) {
            best = it.key();
            found = true;
        }
    if (!found)
        return ScriptedResponse{404, QByteArray()};
    Route &route = routes_[best];
    return route.queue.isEmpty() ? route.last : route.queue.takeFirst();
}

void FakeRelay::respond(QTcpSocket *socket, const ScriptedResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n"
                      "Content-Type: application/json\r\nConnection: close\r\n";
    if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (response.cutAfter >= 0) {
        socket->write(response.body.left(response.cutAfter));
        socket->flush();
        QTimer::singleShot(20, socket, [socket] { socket->abort(); });
        return;
    }
    if (response.chunkSize <= 0) {
        socket->write(response.body);
        socket->disconnectFromHost();
        return;
    }
    // Piece by piece, so the client sees the body arrive in several reads.
    auto rest = std::make_shared<QByteArray>(response.body);
    auto timer = new QTimer(socket);
    timer->setInterval(2);
    connect(timer, &QTimer::timeout, socket, [socket, rest, timer, size = response.chunkSize] {
        socket->write(rest->left(size));
        rest->remove(0, std::min<qsizetype>(size, rest->size()));
        socket->flush();
        if (rest->isEmpty()) {
            timer->stop();
            socket->disconnectFromHost();
        }
    });
    timer->start();
}
