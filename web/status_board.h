// StatusBoard: what the status page shows live, published by the console's window thread and
// read by the page's HTTP threads. The window thread only takes a mutex for a few copies (no
// system call, no allocation beyond a new terminal's entry); readers take a whole snapshot under
// the same mutex and format it outside it. Counters run from the console's start.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_time.h"
#include "platform/clock.h"

namespace taliv::web {

using journal::TimePoint;

struct TerminalStatus {
    std::string address;
    bool connected = false;
    TimePoint connectedSince;  // the roster tick that listed it after an absence
    std::optional<TimePoint> lastKeepAlive;
    std::optional<TimePoint> lastSeen;  // last roster tick that listed it
};

// Upper bounds of the service-time buckets, in seconds (the last bucket is +Inf).
inline constexpr std::array<double, 11> kServiceBuckets = {
    0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0};

struct StatusCounters {
    uint64_t scansFound = 0;
    uint64_t scansNotFound = 0;
    uint64_t scansError = 0;
    // Cumulative per bucket is the reader's work; these are per-bucket counts, the last one
    // past the largest bound.
    std::array<uint64_t, kServiceBuckets.size() + 1> serviceBuckets{};
    uint64_t serviceMicrosecondsSum = 0;
    uint64_t keepAlivesSent = 0;
    uint64_t repliesDropped = 0;  // replies the console's poll could not use
    uint64_t journalDropped = 0;  // records the journal could not keep
};

struct StatusSnapshot {
    TimePoint takenAt;
    TimePoint startedAt;
    bool linkServerUp = false;
    std::string linkProblem;                // why the terminal server did not start
    std::vector<TerminalStatus> terminals;  // in address order
    StatusCounters counters;

    std::size_t connectedCount() const;
};

class StatusBoard {
  public:
    // `clock` is read by the window thread and the readers.
    explicit StatusBoard(Clock& clock = systemClock());

    // Window thread.
    // A roster tick: the addresses listed (each sent a keep-alive) and the journal's drop count.
    void publishRoster(const std::vector<std::string>& listed, uint64_t journalDropped);
    void countScan(journal::Outcome outcome, int64_t serviceMicroseconds);
    void countDroppedReply();
    void setLinkServer(bool up, const std::string& problem);

    // Any thread.
    StatusSnapshot snapshot() const;

  private:
    // Terminals gone longer than the roster can hold are forgotten, oldest first.
    static constexpr std::size_t kRememberedTerminals = 1024;

    Clock& clock_;
    mutable std::mutex mutex_;
    StatusSnapshot state_;
};

}  // namespace taliv::web
