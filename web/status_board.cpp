/*
 * Keeps the live state the status page reads: publishRoster merges each roster tick into the
 * address-ordered terminal list, the count and set methods update counters and the server state,
 * and snapshot copies it all. Every one of these takes the same mutex, and the clock is read
 * outside it.
 */
#include "web/status_board.h"

#include <algorithm>

#include "journal/journal_reports.h"

namespace taliv::web {

// Counts the entries flagged connected; remembered terminals that have left are not counted.
std::size_t StatusSnapshot::connectedCount() const {
    return static_cast<std::size_t>(std::count_if(
        terminals.begin(), terminals.end(), [](const TerminalStatus& t) { return t.connected; }));
}

StatusBoard::StatusBoard(Clock& clock) : clock_(clock) {
    state_.startedAt = clock_.wallNow();
}

void StatusBoard::publishRoster(const std::vector<std::string>& listed, uint64_t journalDropped) {
    const TimePoint now = clock_.wallNow();
    std::lock_guard lock(mutex_);
    std::vector<std::string> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    auto& terminals = state_.terminals;
    // The terminals are kept in address order. While every address is IPv4 (always, from the
    // link library), each is read once per tick into `places` and the search compares numbers.
    std::vector<uint32_t> places;
    // Stays true only while every address parsed so far is IPv4; once false it stays false for the
    // rest of the tick, and the search falls back to addressLess over the entries themselves.
    bool byPlace = true;
    for (TerminalStatus& terminal : terminals) {
        if (!std::binary_search(sorted.begin(), sorted.end(), terminal.address))
            terminal.connected = false;
        const auto place = journal::ipv4Order(terminal.address);
        byPlace = byPlace && place.has_value();
        if (byPlace)
            places.push_back(*place);
    }
    for (const std::string& address : listed) {
        uint32_t place = 0;
        if (byPlace) {
            const auto parsed = journal::ipv4Order(address);
            byPlace = parsed.has_value();
            place = parsed.value_or(0);
        }
        // While byPlace holds, places mirrors terminals entry for entry, so an index found in one
        // is valid in the other.
        const auto at = byPlace
                            ? std::lower_bound(places.begin(), places.end(), place) - places.begin()
                            : std::lower_bound(terminals.begin(), terminals.end(), address,
                                               [](const TerminalStatus& t, const std::string& a) {
                                                   return journal::addressLess(t.address, a);
                                               }) -
                                  terminals.begin();
        auto entry = terminals.begin() + at;
        if (entry == terminals.end() || entry->address != address) {
            // A new entry starts disconnected so the check below stamps its connectedSince; an
            // address repeated in `listed` finds this entry the second time and adds nothing.
            entry = terminals.insert(entry, TerminalStatus{address, false, now, {}, {}});
            if (byPlace)
                places.insert(places.begin() + at, place);
        }
        if (!entry->connected)
            entry->connectedSince = now;
        entry->connected = true;
        entry->lastKeepAlive = now;
        entry->lastSeen = now;
    }
    // Only disconnected entries are evicted, least recently seen first; if the rest are connected
    // the loop stops over the limit, e.g. 1030 entries with 1025 connected end at 1025.
    while (terminals.size() > kRememberedTerminals) {
        auto oldest = terminals.end();
        for (auto t = terminals.begin(); t != terminals.end(); ++t) {
            if (!t->connected && (oldest == terminals.end() || t->lastSeen < oldest->lastSeen))
                oldest = t;
        }
        if (oldest == terminals.end())
            break;
        terminals.erase(oldest);
    }
    // One keep-alive is counted per listed address; the journal's drop count is stored as given,
    // not added.
    state_.counters.keepAlivesSent += listed.size();
    state_.counters.journalDropped = journalDropped;
}

void StatusBoard::countScan(journal::Outcome outcome, int64_t serviceMicroseconds) {
    // Negative times count as zero. lower_bound picks the first bound not below the time, so 1000
    // µs (0.001 s) lands in bucket 1 and 2 s in bucket 11, past the last bound.
    const double seconds = static_cast<double>(std::max<int64_t>(serviceMicroseconds, 0)) / 1e6;
    const auto bucket = static_cast<std::size_t>(
        std::lower_bound(kServiceBuckets.begin(), kServiceBuckets.end(), seconds) -
        kServiceBuckets.begin());
    std::lock_guard lock(mutex_);
    StatusCounters& c = state_.counters;
    switch (outcome) {
        case journal::Outcome::Found:
            ++c.scansFound;
            break;
        case journal::Outcome::NotFound:
            ++c.scansNotFound;
            break;
        case journal::Outcome::Error:
            ++c.scansError;
            break;
    }
    ++c.serviceBuckets[bucket];
    c.serviceMicrosecondsSum += static_cast<uint64_t>(std::max<int64_t>(serviceMicroseconds, 0));
}

void StatusBoard::countDroppedReply() {
    std::lock_guard lock(mutex_);
    ++state_.counters.repliesDropped;
}

void StatusBoard::setLinkServer(bool up, const std::string& problem) {
    std::lock_guard lock(mutex_);
    state_.linkServerUp = up;
    state_.linkProblem = problem;
}

StatusSnapshot StatusBoard::snapshot() const {
    StatusSnapshot copy;
    {
        std::lock_guard lock(mutex_);
        // Copied whole under the lock; takenAt is stamped after the lock is released.
        copy = state_;
    }
    copy.takenAt = clock_.wallNow();
    return copy;
}

}  // namespace taliv::web
