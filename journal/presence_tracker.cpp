/*
 * Compares each tick's roster list with the set kept from the previous tick; the first call
 * reports every listed address as an arrival.
 */
#include "journal/presence_tracker.h"

namespace taliv::journal {

std::vector<PresenceTracker::Change> PresenceTracker::update(
    const std::vector<std::string>& listed) {
    std::set<std::string> now(listed.begin(), listed.end());
    std::vector<Change> changes;
    for (const std::string& address : present_) {
        if (!now.count(address))
            changes.emplace_back(address, PresenceEvent::Departure);
    }
    for (const std::string& address : now) {
        if (!present_.count(address))
            changes.emplace_back(address, PresenceEvent::Arrival);
    }
    // Replaced only after both passes, which compare against the previous tick.
    present_ = std::move(now);
    return changes;
}

}  // namespace taliv::journal
