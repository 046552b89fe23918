#include "web/status_data.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "journal/report_table.h"
#include "journal/sqlite_connection.h"

namespace taliv::web {

StatusData::StatusData(const StatusBoard& board, std::string journalPath)
    : board_(board), journalPath_(std::move(journalPath)) {}

template <typename Read>
auto StatusData::read(Read&& reading) const
    -> std::optional<decltype(reading(std::declval<journal::SqliteConnection&>()))> {
    // A missing file stays missing: a read-only open never creates it.
    if (journalPath_.empty() || !std::filesystem::exists(journalPath_))
        return std::nullopt;
    try {
        journal::SqliteConnection connection(journalPath_,
                                             journal::SqliteConnection::Mode::ReadOnly);
        connection.setBusyTimeout(2000);
        return reading(connection);
    } catch (const journal::JournalError&) {
        return std::nullopt;
    }
}

std::vector<TerminalLine> liveTerminals(const StatusSnapshot& now) {
    std::vector<TerminalLine> lines;
    for (const TerminalStatus& t : now.terminals) {
        TerminalLine line{t.address, t.connected, {}, t.lastKeepAlive, 0, 0};
        if (t.connected)
            line.connectedSince = t.connectedSince;
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::vector<TerminalLine>> StatusData::terminals(const StatusSnapshot& now) const {
    const journal::Period today{journal::localMidnight(now.takenAt), now.takenAt};
    auto counts =
        read([&](journal::SqliteConnection& c) { return journal::scanCountsByTerminal(c, today); });
    if (!counts)
        return std::nullopt;
    std::vector<TerminalLine> lines = liveTerminals(now);
    for (const journal::TerminalScanCounts& count : *counts) {
        const std::string address = count.terminal.empty() ? "?" : count.terminal;
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const TerminalLine& l) { return l.address == address; });
        if (line == lines.end()) {
            lines.push_back(TerminalLine{address, false, {}, {}, 0, 0});
            line = lines.end() - 1;
        }
        line->scansToday += count.scans;
        line->notFoundToday += count.notFound;
    }
    std::sort(lines.begin(), lines.end(), [](const TerminalLine& a, const TerminalLine& b) {
        return journal::addressLess(a.address, b.address);
    });
    return lines;
}

std::optional<std::vector<journal::NotFoundRow>> StatusData::notFound(
    const journal::Period& period) const {
    return read(
        [&](journal::SqliteConnection& c) { return journal::notFoundReport(c, period, {}); });
}

std::optional<std::string> StatusData::notFoundCsv(const journal::Period& period) const {
    return read([&](journal::SqliteConnection& c) {
        std::ostringstream out;
        journal::printCsv(journal::notFoundTable(c, period, {}, true), out);
        return out.str();
    });
}

std::optional<std::vector<journal::RecentScan>> StatusData::latestScans(int limit,
                                                                        int64_t afterId) const {
    return read(
        [&](journal::SqliteConnection& c) { return journal::latestScans(c, limit, afterId); });
}

std::optional<std::vector<HourCount>> StatusData::scansPerHourToday(TimePoint now) const {
    const journal::Period today{journal::localMidnight(now), now};
    auto rows = read([&](journal::SqliteConnection& c) {
        return journal::scansReport(c, today, journal::ScanGrouping::Hour);
    });
    if (!rows)
        return std::nullopt;
    std::vector<HourCount> hours(24);
    for (int h = 0; h < 24; ++h)
        hours[static_cast<size_t>(h)].hour = h;
    for (const journal::ScanRow& row : *rows) {
        // "YYYY-MM-DD HHh"
        if (row.group.size() < 13)
            continue;
        const int hour = (row.group[11] - '0') * 10 + (row.group[12] - '0');
        if (hour < 0 || hour > 23)
            continue;
        hours[static_cast<size_t>(hour)].scans += row.scans;
        hours[static_cast<size_t>(hour)].found += row.found;
    }
    return hours;
}

}  // namespace taliv::web
