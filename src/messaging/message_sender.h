#pragma once
// Hands the outbox to the relay service: sends queued rows, records the relay's
// answer on each row, and polls the delivery status of recently sent ones. The
// rows are written by the engine (domain/outbox.cpp); this side only updates them.

#include "net/relay.h"

#include <QFuture>
#include <QHash>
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

// The outcome of the messages tab's connection test: success and the text shown.
struct ConnectionTest {
    bool ok = false;
    QString text;
    bool operator==(const ConnectionTest &) const = default;
};

// What the connection test says without an address or access key, of an address
// that cannot be used, and of an account in good standing.
QString relayMissingText();
QString badAddressText();
QString accountText(const QJsonObject &answer);
// The test's outcome of one answer (an absent status is the offline case).
ConnectionTest connectionResult(const HttpAnswer &answer);

// SendReceipt, readSendReceipt, RelayStatus and readStatusList: protocol/relay_protocol.h.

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
    static constexpr int kPollBatch = kStatusIdsPerRequest;
    // Stored on a row when the relay refuses access or the rate without a code.
    static inline const QString kRefusedCode = QStringLiteral("access_refused");
    // A row the relay refused, or took and never answered, waits before it is sent
    // again: 2 minutes, doubling up to 128, so its eight attempts span about four
    // hours and a short outage of the relay fails no message.
    static constexpr qint64 kFirstBackoffMs = 2 * 60000;
    static constexpr qint64 kLongestBackoffMs = 128 * 60000;
    static constexpr qint64 backoffMs(qint64 strike)
    {
        return kFirstBackoffMs << (strike < 1 ? 0 : strike > 7 ? 6 : strike - 1);
    }

    // When a queued row may be sent again. Held in memory only (the outbox has no
    // column for it), so a restart simply allows an early retry.
    struct Backoff {
        qint64 until = 0;    // wall clock, ms
        qint64 attempts = 0; // the row's attempts when the wait began; a row changed since is not held
        int silent = 0;      // unanswered sends in a row, doubling the wait like refusals
    };

    explicit MessageSender(Engine &engine, QObject *parent = nullptr);

    QString relayUrl();
    // A usable base address and an access key.
    bool configured();
    HeaderList appInfoHeaders();

    // One pass over the outbox. Finishes with "not_configured" at once, without
    // any network traffic, when the relay cannot be used. A database failure
    // fails the future.
    QFuture<FlushReport> flush();

    // The connection test: asks the relay for the account's usage with the stored
    // address and key, on a client of its own (connecting for at most 8 seconds).
    // Never fails for the network; a database failure fails the future.
    static constexpr int kTestConnectMs = 8000;
    QFuture<ConnectionTest> testConnection();

    void setTimeLimits(const TimeLimits &limits) { limits_ = limits; }

private:
    Engine &engine_;
    TimeLimits limits_ = kFlushLimits;
    QHash<qint64, Backoff> backoff_; // by outbox row id
};
