// A wall clock the test sets and advances, for code that takes an injected clock; safe to read
// from another thread (the journal's writer).
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "journal/journal_time.h"

namespace taliv::tests {

class ManualClock {
  public:
    explicit ManualClock(const std::string& utc) { set(utc); }
    void set(const std::string& utc) { ms_ = toMs(*journal::parseUtcText(utc)); }
    void advance(std::chrono::milliseconds by) { ms_ += by.count(); }
    journal::TimePoint now() const { return journal::TimePoint(std::chrono::milliseconds(ms_)); }
    journal::Clock clock() {
        return [this] { return now(); };
    }

  private:
    static int64_t toMs(journal::TimePoint at) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    }
    std::atomic<int64_t> ms_{0};
};

}  // namespace taliv::tests
