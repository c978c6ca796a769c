/*
 * Hands out the two clocks as stateless lambdas, so each call reads the time afresh.
 */
#include "platform/clock.h"

#include <QDateTime>

#include <chrono>

Clock wallClock()
{
    return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

MonotonicClock steadyClock()
{
    return [] {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    };
}
