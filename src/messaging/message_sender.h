#pragma once
// Hands the outbox to the relay service: sends queued rows, records the relay's
// answer on each row, and polls the delivery status of recently sent ones. The
// rows are written by the engine (outbox_queue.cpp); this side only updates them.

#include "messaging/relay.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

class Engine;

// What one flush did. `failed` counts rows that became failed in this flush,
// while sending and while polling.
struct FlushReport {
    int sent = 0;
    int failed = 0;
    // Absent when nothing went wrong, else "not_configured", "offline",
    // "server_error" or the code of an access refusal.
    std::optional<QString> errorCode;
    bool operator==(const FlushReport &) const = default;
};

// The Arabic text of a flush error code, for the home alert and the messages tab.
QString problemText(const QString &code);

class MessageSender : public QObject {
    Q_OBJECT

public:
    // The relay's time limits within a flush.
    static constexpr TimeLimits kFlushLimits{10000, 15000, 20000};
    // Rows allowed to send attempts before they fail for good.
    static constexpr int kMaxAttempts = 8;
    // Sent rows are polled for their delivery status this long after queueing.
    static constexpr qint64 kPollWindowMs = 259200000;
    // Server ids per status request, so the address stays short enough for any server.
    static constexpr int kPollBatch = 100;
    // Stored on a row when the relay refuses access or the rate without a code.
    static inline const QString kRefusedCode = QStringLiteral("access_refused");

    explicit MessageSender(Engine &engine, QObject *parent = nullptr);

    QString relayUrl();
    // A usable base address and an access key.
    bool configured();
    HeaderList appInfoHeaders();

    // One pass over the outbox. Finishes with "not_configured" at once, without
    // any network traffic, when the relay cannot be used. A database failure
    // fails the future.
    QFuture<FlushReport> flush();

    void setTimeLimits(const TimeLimits &limits) { limits_ = limits; }

private:
    Engine &engine_;
    TimeLimits limits_ = kFlushLimits;
};
