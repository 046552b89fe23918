// The manager's reports, read from the journal file (also while the console writes it): codes
// that were not found, scans and service times, and each terminal's presence and outages over a
// period. Plain data out; formatting is the caller's. Times are instants; groupings by hour and
// day use the local time zone. A report whose rows grow with the journal hands them to a visitor
// one at a time, aggregated and ordered by SQLite (which sorts in bounded memory, spilling to
// temporary files), so that no report holds the journal in memory; only lists bounded by the
// number of terminals are returned whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_time.h"
#include "journal/sqlite_connection.h"

namespace taliv::journal {

struct Period {
    TimePoint since;
    TimePoint until;
};

// Takes one row of a report; false stops the report there.
template <typename Row>
using RowVisitor = std::function<bool(const Row&)>;
inline constexpr int64_t kAllRows = -1;

struct NotFoundRow {
    std::string code;
    int64_t scans = 0;
    TimePoint first;
    TimePoint last;
    std::vector<std::string> terminals;  // in address order
};
// Most scanned first, then by code; the first `limit` codes (kAllRows: all). An empty
// `terminal` means every terminal.
void notFoundReport(SqliteConnection& journal, const Period& period, const std::string& terminal,
                    int64_t limit, const RowVisitor<NotFoundRow>& visit);
// How many codes the not-found report has.
int64_t notFoundCodeCount(SqliteConnection& journal, const Period& period,
                          const std::string& terminal);

enum class ScanGrouping { Hour, Day, Terminal };
struct ScanRow {
    std::string group;  // "2026-03-01 14h", "2026-03-01" or the terminal's address
    int64_t scans = 0;
    int64_t found = 0;
    int64_t p50Microseconds = 0;  // service time, nearest rank
    int64_t p99Microseconds = 0;
};
// In the order of the groups (time, or address).
void scansReport(SqliteConnection& journal, const Period& period, ScanGrouping grouping,
                 const RowVisitor<ScanRow>& visit);

struct HourScans {
    int hour = 0;  // local hour of the day, 0..23
    int64_t scans = 0;
    int64_t found = 0;
};
// Scans per local hour of the day within the period (hours of different days added up), in
// hour order; hours without scans are left out.
std::vector<HourScans> scansByHourOfDay(SqliteConnection& journal, const Period& period);

struct Outage {
    TimePoint start;               // clipped to the period
    std::optional<TimePoint> end;  // none: still out at the end of the period
    std::chrono::milliseconds length{0};
};
struct TerminalRow {
    std::string terminal;
    std::optional<TimePoint> firstSeen;  // first instant connected within the period
    std::optional<TimePoint> lastSeen;   // last instant connected, up to the end of the period
    bool connectedAtEnd = false;
    double connectedShare = 0;  // of the period, 0..1
    int64_t outages = 0;
    int64_t scans = 0;
};
// Every terminal connected, out or scanning during the period, in address order. An outage runs
// from a terminal's departure, or from a server start for a terminal seen before, to its next
// arrival; a server stop ends every connection and every outage (the time the server is stopped
// is nobody's outage), and a start ends connections a crash left open.
std::vector<TerminalRow> terminalsReport(SqliteConnection& journal, const Period& period);

// A terminal's presence over a period cut into equal slots, for a strip drawn at a glance: the
// share of each slot it was connected, and the share it was out (as terminalsReport counts
// outages); what is left of a slot is unknown (not yet seen, or the server stopped).
struct PresenceStrip {
    std::string terminal;
    std::vector<double> connected;  // per slot, 0..1
    std::vector<double> out;        // per slot, 0..1
    // Connected time over connected and out time; none when neither happened in the period.
    std::optional<double> availability;
    int64_t outages = 0;
    bool connectedAtEnd = false;
    std::optional<TimePoint> connectedSince;  // its arrival, when connected at the end
    std::optional<TimePoint> lastSeen;        // when it was last connected, when not at the end
};
// Every terminal of terminalsReport that was connected or out during the period (scans alone do
// not count), in address order; `slots` > 0.
std::vector<PresenceStrip> presenceStrips(SqliteConnection& journal, const Period& period,
                                          int slots);

struct OutageRow {
    std::string terminal;
    Outage outage;
};
// Every outage of terminalsReport, by terminal (address order), then in time order. They are
// gathered in a temporary table of the connection, so their number does not weigh on memory.
void outagesReport(SqliteConnection& journal, const Period& period,
                   const RowVisitor<OutageRow>& visit);

struct RecentScan {
    int64_t id = 0;
    TimePoint at;
    std::string terminal;
    std::string code;
    std::string outcome;  // "found", "not_found" or "error"
    std::string text1;    // "" when nothing was drawn
    std::string price;    // "" when none was sent
    int64_t serviceMicroseconds = 0;
};
// The latest scans, newest first, at most `limit`; with `afterId`, only those recorded after it.
std::vector<RecentScan> latestScans(SqliteConnection& journal, int limit, int64_t afterId = 0);

struct TerminalScanCounts {
    std::string terminal;
    int64_t scans = 0;
    int64_t notFound = 0;
};
// Scans and not-found answers per terminal within the period, in address order.
std::vector<TerminalScanCounts> scanCountsByTerminal(SqliteConnection& journal,
                                                     const Period& period);

// The start of the local day of an instant (local time zone).
TimePoint localMidnight(TimePoint at);

// A period's start: "7d" (days back from now), "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]" (local
// time). Empty when the text is none of those.
std::optional<TimePoint> parseSince(const std::string& text, TimePoint now);

// Local-time text of an instant, "YYYY-MM-DD HH:MM:SS".
std::string localText(TimePoint at);
// Local-time text of an instant as the pages show it, "13/12 21:03".
std::string shortLocalText(TimePoint at);
// Sorts dotted addresses numerically; other texts after them, as text.
bool addressLess(const std::string& a, const std::string& b);
// An IPv4 address's place in that order (its value); nullopt for any other text.
std::optional<uint32_t> ipv4Order(const std::string& address);

}  // namespace taliv::journal
