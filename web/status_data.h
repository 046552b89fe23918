// What the status page shows, gathered for one request: the console's live snapshot and, when
// the journal file can be read, today's counts and the reports. The journal is opened read-only
// for each request on the calling HTTP thread (SQLite's WAL: the console's writer never waits).
// Reports whose rows grow with the journal are read with a row limit here, or streamed by the
// routes from a connection of their own (openJournal).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_reports.h"
#include "settings/terminal_names.h"
#include "web/status_board.h"

namespace taliv::web {

// The availability strip covers the last day in slots of a quarter hour.
inline constexpr int kStripSlots = 96;
inline constexpr std::chrono::hours kStripPeriod{24};

// One terminal of the "Terminais" page: the live state joined with today's journal counts and
// its presence over the last 24 hours.
struct TerminalLine {
    std::string address;
    bool connected = false;
    std::optional<TimePoint> connectedSince;
    std::optional<TimePoint> lastKeepAlive;
    int64_t scansToday = 0;
    int64_t notFoundToday = 0;
    std::string name;                           // its name in [Terminais], or its address
    std::optional<TimePoint> lastSeen;          // when last connected, while it is not
    std::optional<journal::PresenceStrip> day;  // the last 24 hours (needs the journal)
};

// The scans of the last hour in the journal, and how many of them were not found.
struct RecentScanCounts {
    int64_t scans = 0;
    int64_t notFound = 0;
};

// The first rows of the not-found report, and how many it has in all.
struct NotFoundList {
    std::vector<journal::NotFoundRow> rows;
    int64_t total = 0;
};

struct HourCount {
    int hour = 0;  // local hour 0..23
    int64_t scans = 0;
    int64_t found = 0;
};

class StatusData {
  public:
    StatusData(const StatusBoard& board, std::string journalPath, TerminalNames names = {});

    StatusSnapshot snapshot() const { return board_.snapshot(); }
    const TerminalNames& names() const { return names_; }
    // Each opens the journal; nullopt when it cannot be read (no journal, or unreadable).
    std::optional<std::vector<TerminalLine>> terminals(const StatusSnapshot& now) const;
    std::optional<NotFoundList> notFound(const journal::Period& period, int64_t limit) const;
    std::optional<std::vector<journal::RecentScan>> latestScans(int limit, int64_t afterId) const;
    std::optional<std::vector<HourCount>> scansPerHourToday(TimePoint now) const;
    std::optional<RecentScanCounts> scansLastHour(TimePoint now) const;
    // A read-only connection for a streamed report; null when the journal cannot be read.
    std::shared_ptr<journal::SqliteConnection> openJournal() const;

  private:
    template <typename Read>
    auto read(Read&& reading) const
        -> std::optional<decltype(reading(std::declval<journal::SqliteConnection&>()))>;

    const StatusBoard& board_;
    const std::string journalPath_;
    const TerminalNames names_;
};

// The lines of the "Terminais" page without a journal: the live state alone.
std::vector<TerminalLine> liveTerminals(const StatusSnapshot& now, const TerminalNames& names);

}  // namespace taliv::web
