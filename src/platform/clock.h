#pragma once
// The two clocks the program reads, injected everywhere so that tests move time
// by hand: the wall clock for what is stored and shown, and a clock that never
// jumps for short intervals (scan repeats, key timing).

#include <QtGlobal>

#include <functional>

// Milliseconds since the Unix epoch.
using Clock = std::function<qint64()>;
Clock wallClock();

// Microseconds from a clock that never jumps (unlike the wall clock).
using MonotonicClock = std::function<qint64()>;
MonotonicClock steadyClock();
