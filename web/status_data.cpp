/*
 * Answers the status page's per-request questions: the live snapshot comes from the board, and
 * every journal report goes through read, which opens a fresh read-only connection, runs the given
 * query function inside one read transaction and turns a missing or failing journal into nullopt.
 * terminals joins the live terminals with today's scan counts and the last day's presence strips;
 * the other reports sum rows, cap them or spread them over the hours.
 */
#include "web/status_data.h"

#include <algorithm>
#include <filesystem>

#include "journal/sqlite_connection.h"
#include "platform/transaction.h"

namespace taliv::web {

StatusData::StatusData(const StatusBoard& board, std::string journalPath, TerminalNames names)
    : board_(board), journalPath_(std::move(journalPath)), names_(std::move(names)) {}

std::shared_ptr<journal::SqliteConnection> StatusData::openJournal() const {
    // A missing file stays missing: a read-only open never creates it.
    if (journalPath_.empty() || !std::filesystem::exists(journalPath_))
        return nullptr;
    try {
        auto connection = std::make_shared<journal::SqliteConnection>(
            journalPath_, journal::SqliteConnection::Mode::ReadOnly);
        connection->setBusyTimeout(2000);
        return connection;
    } catch (const journal::JournalError&) {
        return nullptr;
    }
}

template <typename Read>
auto StatusData::read(Read&& reading) const
    -> std::optional<decltype(reading(std::declval<journal::SqliteConnection&>()))> {
    const auto connection = openJournal();
    if (!connection)
        return std::nullopt;
    try {
        // One snapshot for every query of the request.
        Transaction snapshot(*connection, journal::TransactionKind::Read);
        auto result = reading(*connection);
        snapshot.commit();
        return result;
    } catch (const journal::JournalError&) {
        return std::nullopt;
    }
}

std::vector<TerminalLine> liveTerminals(const StatusSnapshot& now, const TerminalNames& names) {
    std::vector<TerminalLine> lines;
    for (const TerminalStatus& t : now.terminals) {
        TerminalLine line{t.address, t.connected, {}, t.lastKeepAlive, 0, 0, names.shown(t.address),
                          {},        {}};
        // A connected terminal shows when it connected, an absent one when it was last listed; the
        // counts stay zero and there is no strip.
        if (t.connected)
            line.connectedSince = t.connectedSince;
        else
            line.lastSeen = t.lastSeen;
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::vector<TerminalLine>> StatusData::terminals(const StatusSnapshot& now) const {
    const journal::Period today{journal::localMidnight(now.takenAt), now.takenAt};
    // today runs from local midnight to the snapshot time; lastDay is the 24 hours that the
    // strip's slots divide.
    const journal::Period lastDay{now.takenAt - kStripPeriod, now.takenAt};
    struct Read {
        std::vector<journal::TerminalScanCounts> counts;
        std::vector<journal::PresenceStrip> strips;
    };
    // Both queries run in one call so they share one transaction.
    auto fromJournal = read([&](journal::SqliteConnection& c) {
        return Read{journal::scanCountsByTerminal(c, today),
                    journal::presenceStrips(c, lastDay, kStripSlots)};
    });
    if (!fromJournal)
        return std::nullopt;
    std::vector<TerminalLine> lines = liveTerminals(now, names_);
    // A terminal the console has not listed since its start is known from the journal alone.
    const auto lineOf = [&](const std::string& address) -> TerminalLine& {
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const TerminalLine& l) { return l.address == address; });
        if (line != lines.end())
            return *line;
        return lines.emplace_back(
            TerminalLine{address, false, {}, {}, 0, 0, names_.shown(address), {}, {}});
    };
    for (const journal::TerminalScanCounts& count : fromJournal->counts) {
        // Rows without a terminal are gathered under "?"; several rows for one address add up.
        TerminalLine& line = lineOf(count.terminal.empty() ? "?" : count.terminal);
        line.scansToday += count.scans;
        line.notFoundToday += count.notFound;
    }
    for (journal::PresenceStrip& strip : fromJournal->strips) {
        TerminalLine& line = lineOf(strip.terminal);
        // The strip's lastSeen only fills a gap: a live connection or live lastSeen wins.
        if (!line.connected && !line.lastSeen)
            line.lastSeen = strip.lastSeen;
        line.day = std::move(strip);
    }
    // Lines appended from the journal break the address order, so all lines are sorted again.
    std::sort(lines.begin(), lines.end(), [](const TerminalLine& a, const TerminalLine& b) {
        return journal::addressLess(a.address, b.address);
    });
    return lines;
}

std::optional<RecentScanCounts> StatusData::scansLastHour(TimePoint now) const {
    const journal::Period hour{now - std::chrono::hours(1), now};
    return read([&](journal::SqliteConnection& c) {
        RecentScanCounts total;
        for (const journal::TerminalScanCounts& count : journal::scanCountsByTerminal(c, hour)) {
            total.scans += count.scans;
            total.notFound += count.notFound;
        }
        return total;
    });
}

std::optional<NotFoundList> StatusData::notFound(const journal::Period& period,
                                                 int64_t limit) const {
    return read([&](journal::SqliteConnection& c) {
        NotFoundList list;
        journal::notFoundReport(c, period, {}, limit, [&](const journal::NotFoundRow& row) {
            list.rows.push_back(row);
            return true;
        });
        // Fewer rows than the limit means the report came whole and its size is the total: with
        // limit 50, 12 rows give 12, while 50 rows need the separate count.
        list.total = static_cast<int64_t>(list.rows.size()) < limit
                         ? static_cast<int64_t>(list.rows.size())
                         : journal::notFoundCodeCount(c, period, {});
        return list;
    });
}

std::optional<std::vector<journal::RecentScan>> StatusData::latestScans(int limit,
                                                                        int64_t afterId) const {
    return read(
        [&](journal::SqliteConnection& c) { return journal::latestScans(c, limit, afterId); });
}

std::optional<std::vector<HourCount>> StatusData::scansPerHourToday(TimePoint now) const {
    const journal::Period today{journal::localMidnight(now), now};
    auto rows =
        read([&](journal::SqliteConnection& c) { return journal::scansByHourOfDay(c, today); });
    if (!rows)
        return std::nullopt;
    // All 24 hours are prefilled so hours without scans still appear as zero; rows outside 0..23
    // are skipped and rows for the same hour add up.
    std::vector<HourCount> hours(24);
    for (int h = 0; h < 24; ++h)
        hours[static_cast<size_t>(h)].hour = h;
    for (const journal::HourScans& row : *rows) {
        if (row.hour < 0 || row.hour > 23)
            continue;
        hours[static_cast<size_t>(row.hour)].scans += row.scans;
        hours[static_cast<size_t>(row.hour)].found += row.found;
    }
    return hours;
}

}  // namespace taliv::web
