#pragma once
// Takes stored messages from the queue and sends them through the Cloud API.
// Several relay processes take from the one queue (FOR UPDATE SKIP LOCKED), so
// each message is claimed by one of them. A claimed message is marked before
// its Cloud API call (call_started_at) and its outcome after, so that a process
// killed at any moment leaves a message either unsent and claimable again (no
// mark) or reported as uncertain (marked, no outcome), never sent twice.

#include "cloud_api.h"
#include "config.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class PgConnection;
class QSocketNotifier;

class Dispatcher : public QObject {
    Q_OBJECT

public:
    // `db` is this process's connection; `listenDb` a second one that waits for
    // the queue's notifications.
    Dispatcher(PgConnection &db, PgConnection &listenDb, CloudApi &cloud, const RelayConfig &config,
               QObject *parent = nullptr);

    void start();
    // Claims more messages when there is room (called after a message was stored).
    void wake();
    // Claims nothing more and calls `done` once the calls in flight are answered
    // and recorded (or after the Cloud API's time limit, whichever comes first),
    // so a process stopped for a deploy leaves no send uncertain.
    void drain(const std::function<void()> &done);

    // Claimed messages whose lease ran out: back to the queue when their call was
    // never made, failed as "send_uncertain" when it may have been. Gives how many.
    static int sweep(PgConnection &db, int leaseSeconds);

    static inline const QString kUncertain = QStringLiteral("send_uncertain");

    struct Job {
        qint64 id = 0;
        QString templateName;
        QString to;
        QStringList params;
        QString documentName;
        bool hasDocument = false;
        QString mediaId;
        int attempts = 0;
    };
    // Takes up to `limit` due messages for `token`: marks them 'sending' and counts
    // the attempt. Rows another process is claiming are skipped, never waited for.
    static QList<Job> claimBatch(PgConnection &db, const QString &token, int limit);

private:
    void claim();
    void upload(const Job &job);
    void send(const QList<Job> &jobs);
    void call(const Job &job);
    void recordOutcomes();
    void record(const Job &job, const CloudResult &result);
    void retryLater(const Job &job, const QString &error);
    void fail(const Job &job, const QString &error);
    void finished();
    // A database failure in a step: the claim stays, and the lease sweep settles it.
    void guarded(const std::function<void()> &step);

    PgConnection &db_;
    PgConnection &listenDb_;
    CloudApi &cloud_;
    const RelayConfig &config_;
    QString token_; // this process's claims
    int inFlight_ = 0;
    bool claiming_ = false;
    std::function<void()> drained_; // set while stopping
    void checkDrained();
    QTimer poll_;
    QTimer sweep_;
    QSocketNotifier *notifier_ = nullptr;
    QList<QPair<Job, CloudResult>> outcomes_; // answers not yet written
    bool outcomesScheduled_ = false;
};
