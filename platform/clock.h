// Clock: where the program reads the time - a monotonic clock for elapsed-time limits and the
// local wall clock for dates (today's promotions, temporary codes, the SQL NOW() and DATE()).
// The running program uses SystemClock; tests use a fake one (RecordingHost) so that every date
// they check is exact. Implementations are called from one thread.
#pragma once

#include <chrono>

#include "platform/date_time.h"

namespace taliv {

class Clock {
  public:
    virtual ~Clock() = default;
    // A clock that never jumps (elapsed-time limits).
    virtual std::chrono::steady_clock::time_point monotonicNow() = 0;
    // The local wall-clock date and time, to the second.
    virtual DateTime localNow() = 0;
};

// The machine's clocks: steady_clock and the local time of the time zone in effect.
class SystemClock final : public Clock {
  public:
    std::chrono::steady_clock::time_point monotonicNow() override;
    DateTime localNow() override;
};

}  // namespace taliv
