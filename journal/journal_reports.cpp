/*
 * Answers report queries on the journal database: not-found codes, the latest scans, scan counts
 * and service-time percentiles, and the terminals' presence over a period, along with the
 * local-time formatting, period parsing and address ordering those reports use. Scan reports are
 * single SQL queries over the scans table, either streamed to a visitor that stops the report by
 * returning false or collected into a vector. Presence reports all go through replayPresence,
 * which walks every presence event from the start of the journal up to the period's end and hands
 * each connection and outage back in period-clipped form. Results keyed by terminal are put in
 * address order with addressLess before they are returned.
 */
#include "journal/journal_reports.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>

#include "journal/journal_schema.h"

namespace taliv::journal {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
// Upper bound for the "Nd" form of parseSince, so the day count times 24 hours stays within the
// clock's range.
constexpr int kMaxDays = 36500;

// Reads a UTC text column. Text that does not parse gives the epoch instead of failing the report.
TimePoint at(const Statement& row, int column) {
    return parseUtcText(row.text(column)).value_or(TimePoint{});
}

// localtime_r fills the caller's own struct, so several reports can format times at once without
// sharing a buffer.
std::tm localParts(TimePoint at) {
    const time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

}  // namespace

// tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. The result is zero padded,
// year first, in local time.
std::string localText(TimePoint at) {
    const std::tm p = localParts(at);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.tm_year + 1900,
                  p.tm_mon + 1, p.tm_mday, p.tm_hour, p.tm_min, p.tm_sec);
    return text;
}

// Day/month then hour:minute, local time, with no year and no seconds.
std::string shortLocalText(TimePoint at) {
    const std::tm p = localParts(at);
    char text[40];
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", p.tm_mday, p.tm_mon + 1, p.tm_hour,
                  p.tm_min);
    return text;
}

std::optional<uint32_t> ipv4Order(const std::string& address) {
    in_addr value{};
    if (inet_pton(AF_INET, address.c_str(), &value) != 1)
        return std::nullopt;
    return ntohl(value.s_addr);
}

// A strict weak order for std::sort. Two IPv4 addresses compare by number, an address comes before
// any other text such as "?" or the empty terminal, and two non-addresses compare as text.
bool addressLess(const std::string& a, const std::string& b) {
    const auto x = ipv4Order(a);
    const auto y = ipv4Order(b);
    if (x && y)
        return *x < *y;
    if (x.has_value() != y.has_value())
        return x.has_value();
    return a < b;
}

namespace {

// The filter shared by notFoundReport and notFoundCodeCount, so the count matches the report. Both
// bounds are inclusive and are compared against UTC text, and an empty ?3 selects every terminal.
constexpr const char* kNotFoundWhere =
    "FROM scans WHERE outcome = 'not_found' AND at >= ?1 AND at <= ?2 "
    "AND (?3 = '' OR terminal = ?3)";

}  // namespace

// One row per not-found code: how often it came, its first and last time, and the terminals that
// sent it. Rows run from most frequent down, with ties broken by code. A negative limit is bound
// as -1, which SQLite takes as no limit.
void notFoundReport(SqliteConnection& journal, const Period& period, const std::string& terminal,
                    int64_t limit, const RowVisitor<NotFoundRow>& visit) {
    Statement query(journal.handle(),
                    (std::string("SELECT code, count(*), min(at), max(at), "
                                 "group_concat(DISTINCT terminal) ") +
                     kNotFoundWhere + " GROUP BY code ORDER BY count(*) DESC, code LIMIT ?4")
                        .c_str());
    query.bind(1, utcText(period.since))
        .bind(2, utcText(period.until))
        .bind(3, terminal)
        .bind(4, limit < 0 ? int64_t{-1} : limit);
    while (query.step()) {
        // group_concat gives the distinct terminals as one comma-separated text, which is split up
        // below.
        NotFoundRow row{query.text(0), query.integer(1), at(query, 2), at(query, 3), {}};
        std::stringstream list(query.text(4));
        // An empty piece is the record of an unknown terminal and is shown as "?", as in the other
        // reports.
        for (std::string item; std::getline(list, item, ',');)
            row.terminals.push_back(item.empty() ? "?" : item);
        std::sort(row.terminals.begin(), row.terminals.end(), addressLess);
        // A false from the visitor ends the report early, and the remaining rows are never
        // stepped.
        if (!visit(row))
            return;
    }
}

// The number of distinct not-found codes under the same filter, with no limit. It gives the total
// that a limited notFoundReport may cut short.
int64_t notFoundCodeCount(SqliteConnection& journal, const Period& period,
                          const std::string& terminal) {
    Statement query(journal.handle(),
                    (std::string("SELECT count(DISTINCT code) ") + kNotFoundWhere).c_str());
    query.bind(1, utcText(period.since)).bind(2, utcText(period.until)).bind(3, terminal);
    return query.step() ? query.integer(0) : 0;
}

// Newest first, taking only ids above afterId, so a caller that passes the highest id it already
// holds gets only newer scans. A negative limit is bound as 0, which returns no rows.
std::vector<RecentScan> latestScans(SqliteConnection& journal, int limit, int64_t afterId) {
    Statement query(journal.handle(),
                    "SELECT id, at, terminal, code, outcome, text1, price, service_us FROM scans "
                    "WHERE id > ?1 ORDER BY id DESC LIMIT ?2");
    query.bind(1, afterId).bind(2, static_cast<int64_t>(std::max(limit, 0)));
    std::vector<RecentScan> rows;
    while (query.step()) {
        rows.push_back({query.integer(0), at(query, 1), query.text(2), query.text(3), query.text(4),
                        query.text(5), query.text(6), query.integer(7)});
    }
    return rows;
}

std::vector<TerminalScanCounts> scanCountsByTerminal(SqliteConnection& journal,
                                                     const Period& period) {
    // sum() over the comparison counts the rows where it is true, giving the not-found count
    // beside the total.
    Statement query(journal.handle(),
                    "SELECT terminal, count(*), sum(outcome = 'not_found') FROM scans "
                    "WHERE at >= ?1 AND at <= ?2 GROUP BY terminal");
    query.bind(1, utcText(period.since)).bind(2, utcText(period.until));
    std::vector<TerminalScanCounts> rows;
    while (query.step())
        rows.push_back({query.text(0), query.integer(1), query.integer(2)});
    // SQL groups the terminals in text order, so they are sorted again here by address.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return addressLess(a.terminal, b.terminal); });
    return rows;
}

// Accepts two forms. "Nd" means N days of 24 hours before now; "7d" gives now minus 168 hours.
// Otherwise the text is a local date "YYYY-MM-DD", optionally followed by " HH:MM" and then ":SS".
// Anything else gives nullopt.
std::optional<TimePoint> parseSince(const std::string& text, TimePoint now) {
    // Only the last character may be a non-digit, and at most six digits are allowed, so stoi
    // cannot overflow.
    if (text.size() >= 2 && text.back() == 'd' &&
        text.find_first_not_of("0123456789") == text.size() - 1 && text.size() <= 7) {
        const int days = std::stoi(text.substr(0, text.size() - 1));
        if (days < 1 || days > kMaxDays)
            return std::nullopt;
        return now - std::chrono::hours(24) * days;
    }
    std::tm parts{};
    int consumed = 0;
    // Each %n records how far the parse got after the date, the minutes and the seconds. %n does
    // not count as a field, so fields is 3, 5 or 6 for the three accepted forms.
    const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n %2d:%2d%n:%2d%n", &parts.tm_year,
                                   &parts.tm_mon, &parts.tm_mday, &consumed, &parts.tm_hour,
                                   &parts.tm_min, &consumed, &parts.tm_sec, &consumed);
    // consumed must cover the whole text, so trailing characters or a half-written time are
    // refused. "2020-01-01 10" stops after the date with consumed short of the length.
    if ((fields != 3 && fields != 5 && fields != 6) ||
        static_cast<size_t>(consumed) != text.size() || parts.tm_mon < 1 || parts.tm_mon > 12 ||
        parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 59 || parts.tm_year < 1970)
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // -1 lets mktime decide whether daylight saving applies at that local time.
    parts.tm_isdst = -1;
    const time_t local = std::mktime(&parts);
    if (local == -1)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(local);
}

// The start of the local day containing at. With tm_isdst at -1, mktime uses the offset that holds
// at midnight, which can differ from the offset at `at` on a changeover day.
TimePoint localMidnight(TimePoint at) {
    std::tm parts = localParts(at);
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

// The group text is a local "date hour" or a local date, both of which sort by time as text, or
// else the terminal with the empty one shown as "?". The integer expression (n*p+99)/100 is
// ceil(n*p/100), held at 1 or more: with n=3 the median is rank (150+99)/100=2 and p99 is rank
// (297+99)/100=3; with n=1 both are rank 1. max() over the CASE picks the one row holding that
// rank.
void scansReport(SqliteConnection& journal, const Period& period, ScanGrouping grouping,
                 const RowVisitor<ScanRow>& visit) {
    // The percentiles by nearest rank: the value whose rank in its group is ceil(share * n).
    const char* group = grouping == ScanGrouping::Hour ? "strftime('%Y-%m-%d %Hh', at, 'localtime')"
                        : grouping == ScanGrouping::Day
                            ? "date(at, 'localtime')"
                            : "CASE terminal WHEN '' THEN '?' ELSE terminal END";
    Statement query(
        journal.handle(),
        (std::string("WITH ranked AS (SELECT grp, found, service_us, "
                     "row_number() OVER (PARTITION BY grp ORDER BY service_us) AS rank, "
                     "count(*) OVER (PARTITION BY grp) AS n "
                     "FROM (SELECT ") +
         group +
         " AS grp, outcome = 'found' AS found, service_us FROM scans "
         "WHERE at >= ?1 AND at <= ?2)) "
         "SELECT grp, count(*), sum(found), "
         "max(CASE WHEN rank = max(1, (n * 50 + 99) / 100) THEN service_us END), "
         "max(CASE WHEN rank = max(1, (n * 99 + 99) / 100) THEN service_us END) "
         "FROM ranked GROUP BY grp ORDER BY grp")
            .c_str());
    query.bind(1, utcText(period.since)).bind(2, utcText(period.until));
    std::vector<ScanRow> terminals;  // one per address: sorted here, in address order
    // Hour and day groups are streamed to the visitor in SQL order. Terminal groups are held back
    // so they can be visited in address order.
    while (query.step()) {
        ScanRow row{query.text(0), query.integer(1), query.integer(2), query.integer(3),
                    query.integer(4)};
        if (grouping == ScanGrouping::Terminal)
            terminals.push_back(std::move(row));
        else if (!visit(row))
            return;
    }
    std::sort(terminals.begin(), terminals.end(),
              [](const ScanRow& a, const ScanRow& b) { return addressLess(a.group, b.group); });
    for (const ScanRow& row : terminals) {
        if (!visit(row))
            return;
    }
}

namespace {

// One terminal's state during the presence replay. row gathers its report fields, and
// connectedTime sums only the parts of connections that fall within the period.
struct PresenceState {
    TerminalRow row;
    bool connected = false;
    TimePoint connectedFrom;
    std::optional<TimePoint> outFrom;  // out since: departed, or not back after a start
    milliseconds connectedTime{0};
    bool active = false;  // appears in the report
};

using ConnectionVisitor =
    std::function<void(const std::string& address, TimePoint from, TimePoint to)>;

// Runs the presence events up to the end of the period: each terminal's state at the end, and
// every outage within the period handed to `outage` as it ends (or at the period's end), every
// connection's part within the period to `connection` likewise.
std::map<std::string, PresenceState> replayPresence(
    SqliteConnection& journal, const Period& period,
    const std::function<void(const std::string&, const Outage&)>& outage,
    const ConnectionVisitor& connection = {}) {
    std::map<std::string, PresenceState> states;
    // Clamps a time into [since, until], so something that began before the period counts only
    // from since.
    const auto clip = [&](TimePoint t) { return std::clamp(t, period.since, period.until); };

    // A connection counts toward the period only if it ends at or after since. lastSeen is updated
    // even for one that ended before the period, so it can fall before since.
    const auto endConnection = [&](const std::string& address, PresenceState& s, TimePoint t) {
        if (!s.connected)
            return;
        s.connected = false;
        const TimePoint from = clip(s.connectedFrom);
        if (t >= period.since) {
            s.connectedTime += duration_cast<milliseconds>(clip(t) - from);
            if (connection)
                connection(address, from, clip(t));
            s.active = true;
            if (!s.row.firstSeen)
                s.row.firstSeen = from;
        }
        s.row.lastSeen = std::min(t, period.until);
    };
    // The end t is not clipped, since no event after until is read. An outage that ended before
    // since is dropped but still cleared.
    const auto endOutage = [&](const std::string& address, PresenceState& s, TimePoint t) {
        if (s.outFrom && t >= period.since) {
            const TimePoint start = clip(*s.outFrom);
            ++s.row.outages;
            outage(address, {start, t, duration_cast<milliseconds>(t - start)});
            s.active = true;
        }
        s.outFrom.reset();
    };

    // Reading from the start of the journal rather than from since is what shows who was already
    // connected or out when the period began. Ordering by id keeps events that share a time in the
    // order they were written.
    Statement events(journal.handle(),
                     "SELECT at, terminal, event FROM presence WHERE at <= ?1 ORDER BY at, id");
    events.bind(1, utcText(period.until));
    while (events.step()) {
        const TimePoint t = at(events, 0);
        const std::string event = events.text(2);
        // An arrival ends any outage. A repeated arrival while still connected keeps the earlier
        // start.
        if (event == kArrival) {
            const std::string address = events.text(1);
            PresenceState& s = states[address];
            endOutage(address, s, t);
            if (!s.connected) {
                s.connected = true;
                s.connectedFrom = t;
            }
        } else if (event == kDeparture) {
            const std::string address = events.text(1);
            PresenceState& s = states[address];
            if (s.connected) {
                endConnection(address, s, t);
                s.outFrom = t;
            }
        } else if (event == kServerStop) {
            // While the server is stopped nobody is connected, and nobody is out.
            for (auto& [address, s] : states) {
                endConnection(address, s, t);
                endOutage(address, s, t);
            }
        } else {
            // A start after a crash ends what was left open; every terminal known is out until
            // it comes back.
            for (auto& [address, s] : states) {
                endConnection(address, s, t);
                // A terminal already out since an earlier departure keeps that earlier start.
                if (!s.outFrom)
                    s.outFrom = t;
            }
        }
    }
    // Whatever is still open at the period's end is closed there. A connection then sets
    // connectedAtEnd, and an outage is reported with no end.
    for (auto& [address, s] : states) {
        if (s.connected) {
            const TimePoint from = clip(s.connectedFrom);
            s.connectedTime += duration_cast<milliseconds>(period.until - from);
            if (connection)
                connection(address, from, period.until);
            s.active = true;
            s.row.connectedAtEnd = true;
            if (!s.row.firstSeen)
                s.row.firstSeen = from;
            s.row.lastSeen = period.until;
        } else if (s.outFrom) {
            const TimePoint start = clip(*s.outFrom);
            ++s.row.outages;
            outage(address,
                   {start, std::nullopt, duration_cast<milliseconds>(period.until - start)});
            s.active = true;
        }
    }
    return states;
}

}  // namespace

// Local hour of day, 0 to 23, summed over every day in the period. Hours with no scans are left
// out, not listed as zero.
std::vector<HourScans> scansByHourOfDay(SqliteConnection& journal, const Period& period) {
    Statement query(journal.handle(),
                    "SELECT CAST(strftime('%H', at, 'localtime') AS INTEGER) AS hour, count(*), "
                    "sum(outcome = 'found') FROM scans WHERE at >= ?1 AND at <= ?2 "
                    "GROUP BY hour ORDER BY hour");
    query.bind(1, utcText(period.since)).bind(2, utcText(period.until));
    std::vector<HourScans> hours;
    while (query.step())
        hours.push_back({static_cast<int>(query.integer(0)), query.integer(1), query.integer(2)});
    return hours;
}

// Presence gives each terminal's connected time and outages, and scan counts are added on top. A
// terminal that only scanned still gets a row, under "?" if its address is empty.
std::vector<TerminalRow> terminalsReport(SqliteConnection& journal, const Period& period) {
    std::map<std::string, PresenceState> states =
        replayPresence(journal, period, [](const std::string&, const Outage&) {});

    Statement scans(journal.handle(),
                    "SELECT terminal, count(*) FROM scans WHERE at >= ?1 AND at <= ?2 "
                    "GROUP BY terminal");
    scans.bind(1, utcText(period.since)).bind(2, utcText(period.until));
    while (scans.step()) {
        PresenceState& s = states[scans.text(0).empty() ? "?" : scans.text(0)];
        s.row.scans = scans.integer(1);
        s.active = true;
    }

    // connectedShare is connected time over the period's length: 6 hours connected in 24 gives
    // 0.25. A period of zero length gives 0.
    const auto length = duration_cast<milliseconds>(period.until - period.since);
    std::vector<TerminalRow> rows;
    for (auto& [address, s] : states) {
        // Terminals whose events all ended before the period, with no scans in it, are left out.
        if (!s.active)
            continue;
        s.row.terminal = address;
        s.row.connectedShare = length.count() > 0 ? static_cast<double>(s.connectedTime.count()) /
                                                        static_cast<double>(length.count())
                                                  : 0;
        rows.push_back(std::move(s.row));
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return addressLess(a.terminal, b.terminal); });
    return rows;
}

// Splits the period into `slots` equal slots, which is expected to be above zero. For each
// terminal it gives the share of each slot spent connected and the share spent out.
std::vector<PresenceStrip> presenceStrips(SqliteConnection& journal, const Period& period,
                                          int slots) {
    const auto length = period.until - period.since;
    std::map<std::string, PresenceStrip> strips;
    const auto strip = [&](const std::string& address) -> PresenceStrip& {
        PresenceStrip& s = strips[address];
        if (s.connected.empty()) {
            s.connected.assign(static_cast<std::size_t>(slots), 0.0);
            s.out.assign(static_cast<std::size_t>(slots), 0.0);
        }
        return s;
    };
    // Adds [from, to) to the slots it covers, as each slot's share.
    const auto spread = [&](std::vector<double>& shares, TimePoint from, TimePoint to) {
        if (length.count() <= 0 || to <= from)
            return;
        const double slot = std::chrono::duration<double>(length).count() / slots;
        const double a = std::chrono::duration<double>(from - period.since).count();
        const double b = std::chrono::duration<double>(to - period.since).count();
        // Clamping puts a point exactly at until into the last slot.
        const int first = std::clamp(static_cast<int>(a / slot), 0, slots - 1);
        const int last = std::clamp(static_cast<int>(b / slot), 0, slots - 1);
        for (int i = first; i <= last; ++i) {
            const double covered = std::min(b, (i + 1) * slot) - std::max(a, i * slot);
            if (covered > 0)
                shares[static_cast<std::size_t>(i)] += covered / slot;
        }
    };
    std::map<std::string, PresenceState> states = replayPresence(
        journal, period,
        [&](const std::string& address, const Outage& outage) {
            // An open outage is spread up to the period's end.
            spread(strip(address).out, outage.start, outage.end.value_or(period.until));
        },
        [&](const std::string& address, TimePoint from, TimePoint to) {
            spread(strip(address).connected, from, to);
        });
    std::vector<PresenceStrip> rows;
    for (auto& [address, s] : states) {
        if (!s.active)
            continue;
        // Every active terminal already has a strip from the callbacks, so this only fetches it.
        PresenceStrip& row = strip(address);
        row.terminal = address;
        row.connectedAtEnd = s.row.connectedAtEnd;
        if (s.connected)
            row.connectedSince = s.connectedFrom;
        // Only a terminal not connected at the end gets a last-seen time.
        if (!s.connected && s.row.lastSeen)
            row.lastSeen = s.row.lastSeen;
        row.outages = s.row.outages;
        double connected = 0;
        double known = 0;
        for (std::size_t i = 0; i < row.connected.size(); ++i) {
            connected += row.connected[i];
            known += row.connected[i] + row.out[i];
        }
        // Availability is the connected share of the time whose state is known. Time before a
        // first arrival, or while the server was stopped, counts as neither connected nor out. A
        // terminal with no known time keeps the struct's default.
        if (known > 0)
            row.availability = connected / known;
        rows.push_back(std::move(row));
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return addressLess(a.terminal, b.terminal); });
    return rows;
}

// Each outage from the replay goes into a temporary table, and the table is then read back in
// order for the visitor. The table is emptied both before and after, so a run never sees rows from
// an earlier report.
void outagesReport(SqliteConnection& journal, const Period& period,
                   const RowVisitor<OutageRow>& visit) {
    // The temporary database is the connection's own: writable on a read-only journal.
    journal.exec(
        "CREATE TEMP TABLE IF NOT EXISTS report_outages (place INTEGER NOT NULL, terminal TEXT "
        "NOT NULL, start TEXT NOT NULL, finish TEXT, length_ms INTEGER NOT NULL); "
        "DELETE FROM temp.report_outages");
    {
        Statement keep(journal.handle(),
                       "INSERT INTO temp.report_outages (place, terminal, start, finish, "
                       "length_ms) VALUES (?, ?, ?, ?, ?)");
        replayPresence(journal, period, [&](const std::string& address, const Outage& outage) {
            // Addresses in their numeric order, other texts after them.
            const std::optional<uint32_t> place = ipv4Order(address);
            // 2^32 is above every IPv4 value, so non-address texts sort after all addresses. rowid
            // then keeps the replay order within a terminal.
            keep.bind(1, place ? static_cast<int64_t>(*place) : int64_t{1} << 32)
                .bind(2, address)
                .bind(3, utcText(outage.start));
            if (outage.end)
                keep.bind(4, utcText(*outage.end));
            else
                keep.bindNull(4);
            keep.bind(5, static_cast<int64_t>(outage.length.count()));
            keep.run();
        });
    }
    {
        Statement query(journal.handle(),
                        "SELECT terminal, start, finish, length_ms FROM temp.report_outages "
                        "ORDER BY place, terminal, rowid");
        while (query.step()) {
            OutageRow row{query.text(0),
                          {at(query, 1),
                           query.isNull(2) ? std::nullopt : std::optional<TimePoint>(at(query, 2)),
                           milliseconds(query.integer(3))}};
            // break rather than return, so the temporary table is still emptied when the visitor
            // stops early.
            if (!visit(row))
                break;
        }
    }
    journal.exec("DELETE FROM temp.report_outages");
}

}  // namespace taliv::journal
