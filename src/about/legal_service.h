#pragma once
// Loads the about content from the settings and fetches a fresh copy from the
// service (base address + "/about"), keeping the last good body in "about_json".

#include "about/about.h"
#include "net/relay.h"

#include <QFuture>
#include <QObject>

#include <optional>

class Engine;

class LegalService : public QObject {
    Q_OBJECT

public:
    static constexpr TimeLimits kFetchLimits{8000, 12000, 15000};

    explicit LegalService(Engine &engine, QObject *parent = nullptr);

    // The stored copy, or the built-in record when there is none or it is unusable.
    About load();

    // The record screens show: loaded on first use, replaced by each usable fetch.
    const About &about();

    // The service's record, or nothing on any failure (nothing is stored then).
    QFuture<std::optional<About>> fetch();

    void setTimeLimits(const TimeLimits &limits) { limits_ = limits; }

private:
    Engine &engine_;
    TimeLimits limits_ = kFetchLimits;
    std::optional<About> about_;
};
