#pragma once
// Reports the chain's signed documents to ZATCA from the queue in the books,
// oldest first, with the unit's production credentials. The counter never waits:
// a document is signed and stored in its order's transaction, and this side only
// moves its report status. A network failure holds nothing: the document waits and
// is tried again later, the wait doubling up to an hour; a refusal of the
// credentials stops the pass until the next one.

#include "fatoora/fatoora_client.h"

#include <QObject>
#include <QString>

#include <functional>

class Engine;

// What one pass did.
struct ReportPass {
    int reported = 0; // reported, with or without warnings, or already reported
    int rejected = 0;
    int deferred = 0; // left for later: no connection, credentials refused, bad answer
    QString problem;  // the Arabic text of the reason the pass stopped early, "" when it did not
    bool operator==(const ReportPass &) const = default;
};

// The status and messages a document takes from ZATCA's answer; nothing for an
// answer that decides nothing (the document waits).
struct ReportVerdict {
    QString status;   // EInvoiceStatus
    QString messages; // "code: message" lines, warnings and errors
};
std::optional<ReportVerdict> reportVerdict(const InvoiceAnswer &answer);

class EInvoiceReporter : public QObject {
    Q_OBJECT

public:
    // A document that could not be reported waits 1 minute, doubling to 60.
    static constexpr qint64 kFirstWaitMs = 60000;
    static constexpr qint64 kLongestWaitMs = 3600000;
    static constexpr qint64 waitMs(qint64 attempts)
    {
        return std::min(kLongestWaitMs, kFirstWaitMs << std::min<qint64>(attempts, 6));
    }
    // Documents per pass, so one pass never runs long.
    static constexpr int kBatch = 50;

    explicit EInvoiceReporter(Engine &engine, QObject *parent = nullptr);

    // The address used for an environment; tests point it at a local fake.
    void setBaseUrlFor(std::function<QString(FatooraEnvironment)> baseUrl) { baseUrl_ = std::move(baseUrl); }
    void setTimeLimits(const TimeLimits &limits) { limits_ = limits; }

    // Starts a pass unless one runs; `finished` follows.
    void report();
    bool running() const { return running_; }

signals:
    void finished(const ReportPass &pass);

private:
    void next();
    void end(const QString &problem = {});

    Engine &engine_;
    std::function<QString(FatooraEnvironment)> baseUrl_ = fatooraBaseUrl;
    TimeLimits limits_ = FatooraClient::kLimits;
    FatooraClient *client_ = nullptr;
    FatooraCredentials credentials_;
    qint64 lastIcv_ = 0;
    bool running_ = false;
    ReportPass pass_;
};

// The environment stored with the unit ("sandbox", "simulation", "production").
std::optional<FatooraEnvironment> environmentNamed(const QString &name);
