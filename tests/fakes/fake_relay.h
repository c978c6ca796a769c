#pragma once
// A real HTTP server on 127.0.0.1 (a free port) standing in for the relay
// service (/v1/messages, /v1/status, /v1/account, /v1/app, ...): it answers
// with scripted responses per path, records every request with its headers and
// body, and can answer late or never.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
};

struct ScriptedResponse {
    int status = 200;
    QByteArray body;
    int delayMs = 0;            // answer this much later
    bool hang = false;          // never answer
    bool announceLength = true; // without a length the body ends with the connection
    int chunkSize = 0;          // above 0: the body goes out in pieces, one per event loop turn
    int cutAfter = -1;          // 0 or more: only this many body bytes go out before the line drops
};

class FakeRelay : public QObject {
    Q_OBJECT

public:
    explicit FakeRelay(QObject *parent = nullptr);
    ~FakeRelay() override;

    bool listen();
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    quint16 port() const;

    // Answers, in order, for requests whose path starts with `prefix` (the longest
    // matching prefix wins). When a route's queue is empty its last answer repeats;
    // a path with no route gets 404.
    void enqueue(const QByteArray &prefix, const ScriptedResponse &response);
    void enqueue(const QByteArray &prefix, int status, const QByteArray &body)
    {
        enqueue(prefix, ScriptedResponse{status, body});
    }
    void clearRoutes() { routes_.clear(); }

    // The body of the account-status answer (GET /v1/account): this month's usage.
    static QByteArray accountBody(int used, int quota)
    {
        return QByteArrayLiteral("{\"used\": ") + QByteArray::number(used) + QByteArrayLiteral(", \"quota\": ")
               + QByteArray::number(quota) + '}';
    }

    QList<RecordedRequest> requests;
    QList<RecordedRequest> requestsTo(const QByteArray &pathPrefix) const;

Q_SIGNALS:
    void requestReceived();

private:
    struct Route {
        QList<ScriptedResponse> queue;
        ScriptedResponse last;
    };
    void onConnection();
    void onData(QTcpSocket *socket);
    ScriptedResponse answerFor(const QByteArray &path);
    void respond(QTcpSocket *socket, const ScriptedResponse &response);

    QTcpServer server_;
    QHash<QByteArray, Route> routes_;
    QHash<QTcpSocket *, QByteArray> buffers_;
};
