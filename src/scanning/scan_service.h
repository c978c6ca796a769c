#pragma once
// Turns one scanned or typed code into one step of the order workflow and a short
// Arabic outcome: a tax invoice QR finds its order, a short number opens an order,
// anything else is a scan token that makes an order ready or opens it for delivery.

#include "platform/clock.h"

#include <QString>

#include <functional>
#include <optional>

class Engine;
class Repository;


struct ScanOutcome {
    bool ok = false;
    QString message;
    std::optional<qint64> openOrderId; // the order the caller opens, when set
    bool operator==(const ScanOutcome &) const = default;
};

class ScanService {
public:
    // A code repeated within this time is taken as the reader seeing it twice.
    static constexpr qint64 kRepeatWindowUs = 3000000;

    // `afterScan` runs after every scan that changed an order (the application
    // state notifies its screens and starts an outbox flush there).
    ScanService(Engine &engine, Repository &repo, MonotonicClock clock, std::function<void()> afterScan = {});

    // "TK1:" prefix removed; digits with spaces or hyphens joined; else trimmed.
    static QString normalize(const QString &text);

    // The outcome for the clerk, or nothing when the input is to be ignored
    // (empty, or a repeat). A database failure is raised to the caller.
    std::optional<ScanOutcome> process(const QString &text);

private:
    Engine &engine_;
    Repository &repo_;
    std::function<void()> afterScan_;
    MonotonicClock clock_;
    std::optional<QString> lastCode_;
    qint64 lastTime_ = 0;
};
