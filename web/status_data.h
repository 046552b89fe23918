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
#include "web/status_board.h"

namespace taliv::web {

// One row of the "Terminais" page: the live state joined with today's journal counts.
struct TerminalLine {
    std::string address;
    bool connected = false;
    std::optional<TimePoint> connectedSince;
    std::optional<TimePoint> lastKeepAlive;
    int64_t scansToday = 0;
    int64_t notFoundToday = 0;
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
    StatusData(const StatusBoard& board, std::string journalPath);

    StatusSnapshot snapshot() const { return board_.snapshot(); }
    // Each opens the journal; nullopt when it cannot be read (no journal, or unreadable).
    std::optional<std::vector<TerminalLine>> terminals(const StatusSnapshot& now) const;
    std::optional<NotFoundList> notFound(const journal::Period& period, int64_t limit) const;
    std::optional<std::vector<journal::RecentScan>> latestScans(int limit, int64_t afterId) const;
    std::optional<std::vector<HourCount>> scansPerHourToday(TimePoint now) const;
    // A read-only connection for a streamed report; null when the journal cannot be read.
    std::shared_ptr<journal::SqliteConnection> openJournal() const;

  private:
    template <typename Read>
    auto read(Read&& reading) const
        -> std::optional<decltype(reading(std::declval<journal::SqliteConnection&>()))>;

    const StatusBoard& board_;
    const std::string journalPath_;
};

// The lines of the "Terminais" page without a journal: the live state alone.
std::vector<TerminalLine> liveTerminals(const StatusSnapshot& now);

}  // namespace taliv::web
