// Clock: where the program reads the time - a monotonic clock for time limits and durations, and
// the wall clock, as an instant (what the journal stores, in UTC) and as the local date and time
// (today's promotions, temporary codes, the SQL NOW() and DATE()). Every reading of the time goes
// through a Clock: the running program uses the machine's (systemClock(), or the window thread's
// Host, which is one); tests hand in a fake one (RecordingHost, tests/support/manual_clock.h) so
// that every time they check is exact. An implementation handed to other threads (the journal's
// writer, the status page's workers) must be safe to call from them; SystemClock is.
#pragma once

#include <chrono>

#include "platform/date_time.h"

namespace taliv {

class Clock {
  public:
    virtual ~Clock() = default;
    // A clock that never jumps (time limits, durations).
    virtual std::chrono::steady_clock::time_point monotonicNow() = 0;
    // The wall clock's instant.
    virtual std::chrono::system_clock::time_point wallNow() = 0;
    // The local wall-clock date and time, to the second.
    virtual DateTime localNow() = 0;
};

// The machine's clocks: steady_clock, system_clock and the local time of the time zone in effect.
// Any thread.
class SystemClock final : public Clock {
  public:
    std::chrono::steady_clock::time_point monotonicNow() override;
    std::chrono::system_clock::time_point wallNow() override;
    DateTime localNow() override;
};

// The process's SystemClock, for code that is handed no other clock.
Clock& systemClock();

// The local date and time of an instant, to the second, and back (the time zone in effect).
DateTime localDateTime(std::chrono::system_clock::time_point at);
std::chrono::system_clock::time_point instantOf(const DateTime& local);

}  // namespace taliv
