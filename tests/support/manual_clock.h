// A clock the test sets and advances, for code handed a Clock; safe to read from another thread
// (the journal's writer, the status page's workers). Its three readings move together: the wall
// clock stands at the UTC instant set, the local date and time are that instant's, and the
// monotonic clock counts the same milliseconds.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "journal/journal_time.h"
#include "platform/clock.h"

namespace taliv::tests {

class ManualClock final : public Clock {
  public:
    ManualClock() = default;  // at the epoch
    explicit ManualClock(const std::string& utc) { set(utc); }
    // "YYYY-MM-DD HH:MM:SS[.mmm]" in UTC (the journal's time text).
    void set(const std::string& utc) { ms_ = toMs(*journal::parseUtcText(utc)); }
    void advance(std::chrono::milliseconds by) { ms_ += by.count(); }

    std::chrono::steady_clock::time_point monotonicNow() override {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms_));
    }
    std::chrono::system_clock::time_point wallNow() override {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms_));
    }
    DateTime localNow() override { return localDateTime(wallNow()); }

  private:
    static int64_t toMs(std::chrono::system_clock::time_point at) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    }
    std::atomic<int64_t> ms_{0};
};

}  // namespace taliv::tests
