#pragma once
// A real HTTP server on 127.0.0.1 (a free port) standing in for ZATCA's Fatoora
// platform under a base path like the real one's ("/e-invoicing/core"): answers
// scripted per method and path, every request recorded with its headers and
// body, and answers that come late or never.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

struct FatooraRequest {
    QByteArray method;
    QByteArray path;                       // below the base path: "/compliance", "/invoices/reporting/single"
    QByteArray target;                     // as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
};

struct FatooraReply {
    int status = 200;
    QByteArray body;
    int delayMs = 0;   // answer this much later
    bool hang = false; // never answer
};

class FakeFatoora : public QObject {
    Q_OBJECT

public:
    static constexpr const char *kBasePath = "/e-invoicing/core";

    explicit FakeFatoora(QObject *parent = nullptr);
    ~FakeFatoora() override;

    bool listen();
    QString baseUrl() const; // "http://127.0.0.1:<port>/e-invoicing/core"
    quint16 port() const;

    // Answers, in order, to `method` on `path` (below the base path); when the
    // queue runs out its last answer repeats. Anything else gets 404.
    void answer(const QByteArray &method, const QByteArray &path, const FatooraReply &reply);

    QList<FatooraRequest> requests;

Q_SIGNALS:
    void requestReceived();

private:
    struct Route {
        QList<FatooraReply> queue;
        FatooraReply last;
    };
    void onConnection();
    void onData(QTcpSocket *socket);
    FatooraReply replyFor(const FatooraRequest &request);
    static void respond(QTcpSocket *socket, const FatooraReply &reply);

    QTcpServer server_;
    QHash<QByteArray, Route> routes_; // "METHOD /path"
    QHash<QTcpSocket *, QByteArray> buffers_;
};
