#include "journal/journal_reports.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>
#include <sstream>

#include "journal/journal_schema.h"

namespace taliv::journal {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
constexpr int kMaxDays = 36500;

TimePoint at(const Statement& row, int column) {
    return parseUtcText(row.text(column)).value_or(TimePoint{});
}

std::tm localParts(TimePoint at) {
    const time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

std::string groupOf(TimePoint at, ScanGrouping grouping) {
    const std::tm p = localParts(at);
    char text[80];
    if (grouping == ScanGrouping::Hour)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02dh", p.tm_year + 1900, p.tm_mon + 1,
                      p.tm_mday, p.tm_hour);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.tm_year + 1900, p.tm_mon + 1,
                      p.tm_mday);
    return text;
}

// Nearest rank: the smallest value with at least `share` of the values at or below it.
int64_t percentile(std::vector<int64_t>& values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t rank = static_cast<size_t>(share * static_cast<double>(values.size()) + 0.999999);
    rank = std::clamp<size_t>(rank, 1, values.size());
    return values[rank - 1];
}

}  // namespace

std::string localText(TimePoint at) {
    const std::tm p = localParts(at);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.tm_year + 1900,
                  p.tm_mon + 1, p.tm_mday, p.tm_hour, p.tm_min, p.tm_sec);
    return text;
}

std::optional<uint32_t> ipv4Order(const std::string& address) {
    in_addr value{};
    if (inet_pton(AF_INET, address.c_str(), &value) != 1)
        return std::nullopt;
    return ntohl(value.s_addr);
}

bool addressLess(const std::string& a, const std::string& b) {
    const auto x = ipv4Order(a);
    const auto y = ipv4Order(b);
    if (x && y)
        return *x < *y;
    if (x.has_value() != y.has_value())
        return x.has_value();
    return a < b;
}

std::vector<NotFoundRow> notFoundReport(SqliteConnection& journal, const Period& period,
                                        const std::string& terminal) {
    Statement query(journal.handle(),
                    "SELECT code, count(*), min(at), max(at), group_concat(DISTINCT terminal) "
                    "FROM scans WHERE outcome = 'not_found' AND at >= ?1 AND at <= ?2 "
                    "AND (?3 = '' OR terminal = ?3) GROUP BY code "
                    "ORDER BY count(*) DESC, code");
    query.bind(1, utcText(period.since)).bind(2, utcText(period.until)).bind(3, terminal);
    std::vector<NotFoundRow> rows;
    while (query.step()) {
        NotFoundRow row{query.text(0), query.integer(1), at(query, 2), at(query, 3), {}};
        std::stringstream list(query.text(4));
        for (std::string item; std::getline(list, item, ',');)
            row.terminals.push_back(item.empty() ? "?" : item);
        std::sort(row.terminals.begin(), row.terminals.end(), addressLess);
        rows.push_back(std::move(row));
    }
    return rows;
}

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
    Statement query(journal.handle(),
                    "SELECT terminal, count(*), sum(outcome = 'not_found') FROM scans "
                    "WHERE at >= ?1 AND at <= ?2 GROUP BY terminal");
    query.bind(1, utcText(period.since)).bind(2, utcText(period.until));
    std::vector<TerminalScanCounts> rows;
    while (query.step())
        rows.push_back({query.text(0), query.integer(1), query.integer(2)});
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return addressLess(a.terminal, b.terminal); });
    return rows;
}

std::optional<TimePoint> parseSince(const std::string& text, TimePoint now) {
    if (text.size() >= 2 && text.back() == 'd' &&
        text.find_first_not_of("0123456789") == text.size() - 1 && text.size() <= 7) {
        const int days = std::stoi(text.substr(0, text.size() - 1));
        if (days < 1 || days > kMaxDays)
            return std::nullopt;
        return now - std::chrono::hours(24) * days;
    }
    std::tm parts{};
    int consumed = 0;
    const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n %2d:%2d%n:%2d%n", &parts.tm_year,
                                   &parts.tm_mon, &parts.tm_mday, &consumed, &parts.tm_hour,
                                   &parts.tm_min, &consumed, &parts.tm_sec, &consumed);
    if ((fields != 3 && fields != 5 && fields != 6) ||
        static_cast<size_t>(consumed) != text.size() || parts.tm_mon < 1 || parts.tm_mon > 12 ||
        parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 ||
        parts.tm_sec > 59 || parts.tm_year < 1970)
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    parts.tm_isdst = -1;
    const time_t local = std::mktime(&parts);
    if (local == -1)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(local);
}

TimePoint localMidnight(TimePoint at) {
    std::tm parts = localParts(at);
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

std::vector<ScanRow> scansReport(SqliteConnection& journal, const Period& period,
                                 ScanGrouping grouping) {
    Statement query(journal.handle(),
                    "SELECT at, terminal, outcome = 'found', service_us FROM scans "
                    "WHERE at >= ?1 AND at <= ?2 ORDER BY at, id");
    query.bind(1, utcText(period.since)).bind(2, utcText(period.until));
    struct Group {
        int64_t found = 0;
        std::vector<int64_t> times;
    };
    std::vector<std::string> order;
    std::map<std::string, Group> groups;
    while (query.step()) {
        std::string key =
            grouping == ScanGrouping::Terminal ? query.text(1) : groupOf(at(query, 0), grouping);
        if (key.empty())
            key.push_back('?');
        auto [entry, added] = groups.try_emplace(key);
        if (added)
            order.push_back(key);
        entry->second.found += query.integer(2);
        entry->second.times.push_back(query.integer(3));
    }
    if (grouping == ScanGrouping::Terminal)
        std::sort(order.begin(), order.end(), addressLess);
    std::vector<ScanRow> rows;
    for (const std::string& key : order) {
        Group& group = groups[key];
        const auto scans = static_cast<int64_t>(group.times.size());
        rows.push_back({key, scans, group.found, percentile(group.times, 0.50),
                        percentile(group.times, 0.99)});
    }
    return rows;
}

std::vector<TerminalRow> terminalsReport(SqliteConnection& journal, const Period& period) {
    struct State {
        TerminalRow row;
        bool connected = false;
        TimePoint connectedFrom;
        std::optional<TimePoint> outFrom;  // out since: departed, or not back after a start
        milliseconds connectedTime{0};
        bool active = false;  // appears in the report
    };
    std::map<std::string, State> states;
    const auto clip = [&](TimePoint t) { return std::clamp(t, period.since, period.until); };

    const auto endConnection = [&](State& s, TimePoint t) {
        if (!s.connected)
            return;
        s.connected = false;
        const TimePoint from = clip(s.connectedFrom);
        if (t >= period.since) {
            s.connectedTime += duration_cast<milliseconds>(clip(t) - from);
            s.active = true;
            if (!s.row.firstSeen)
                s.row.firstSeen = from;
        }
        s.row.lastSeen = std::min(t, period.until);
    };
    const auto endOutage = [&](State& s, TimePoint t) {
        if (s.outFrom && t >= period.since) {
            const TimePoint start = clip(*s.outFrom);
            s.row.outages.push_back({start, t, duration_cast<milliseconds>(t - start)});
            s.active = true;
        }
        s.outFrom.reset();
    };

    Statement events(journal.handle(),
                     "SELECT at, terminal, event FROM presence WHERE at <= ?1 ORDER BY at, id");
    events.bind(1, utcText(period.until));
    while (events.step()) {
        const TimePoint t = at(events, 0);
        const std::string event = events.text(2);
        if (event == kArrival) {
            State& s = states[events.text(1)];
            endOutage(s, t);
            if (!s.connected) {
                s.connected = true;
                s.connectedFrom = t;
            }
        } else if (event == kDeparture) {
            State& s = states[events.text(1)];
            if (s.connected) {
                endConnection(s, t);
                s.outFrom = t;
            }
        } else if (event == kServerStop) {
            // While the server is stopped nobody is connected, and nobody is out.
            for (auto& [address, s] : states) {
                endConnection(s, t);
                endOutage(s, t);
            }
        } else {
            // A start after a crash ends what was left open; every terminal known is out until
            // it comes back.
            for (auto& [address, s] : states) {
                endConnection(s, t);
                if (!s.outFrom)
                    s.outFrom = t;
            }
        }
    }
    for (auto& [address, s] : states) {
        if (s.connected) {
            const TimePoint from = clip(s.connectedFrom);
            s.connectedTime += duration_cast<milliseconds>(period.until - from);
            s.active = true;
            s.row.connectedAtEnd = true;
            if (!s.row.firstSeen)
                s.row.firstSeen = from;
            s.row.lastSeen = period.until;
        } else if (s.outFrom) {
            const TimePoint start = clip(*s.outFrom);
            s.row.outages.push_back(
                {start, std::nullopt, duration_cast<milliseconds>(period.until - start)});
            s.active = true;
        }
    }

    Statement scans(journal.handle(),
                    "SELECT terminal, count(*) FROM scans WHERE at >= ?1 AND at <= ?2 "
                    "GROUP BY terminal");
    scans.bind(1, utcText(period.since)).bind(2, utcText(period.until));
    while (scans.step()) {
        State& s = states[scans.text(0).empty() ? "?" : scans.text(0)];
        s.row.scans = scans.integer(1);
        s.active = true;
    }

    const auto length = duration_cast<milliseconds>(period.until - period.since);
    std::vector<TerminalRow> rows;
    for (auto& [address, s] : states) {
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

}  // namespace taliv::journal
