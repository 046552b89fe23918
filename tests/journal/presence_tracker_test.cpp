#include "journal/presence_tracker.h"

#include <gtest/gtest.h>

namespace taliv::journal {
namespace {

using Change = PresenceTracker::Change;

TEST(PresenceTracker, EachRosterTickTurnsIntoArrivalsAndDepartures) {
    static const struct {
        std::vector<std::string> listed;
        std::vector<Change> expected;
    } ticks[] = {
        {{}, {}},
        {{"10.0.0.2", "10.0.0.1"},
         {{"10.0.0.1", PresenceEvent::Arrival}, {"10.0.0.2", PresenceEvent::Arrival}}},
        {{"10.0.0.1", "10.0.0.2"}, {}},  // same set, other order
        {{"10.0.0.2", "10.0.0.2"},       // a repeat counts once
         {{"10.0.0.1", PresenceEvent::Departure}}},
        {{"10.0.0.3"},
         {{"10.0.0.2", PresenceEvent::Departure}, {"10.0.0.3", PresenceEvent::Arrival}}},
        {{"10.0.0.3", "10.0.0.1"}, {{"10.0.0.1", PresenceEvent::Arrival}}},
    };
    // One tracker serves every tick, since each expected result depends on the ticks before it.
    PresenceTracker tracker;
    int tick = 0;
    for (const auto& t : ticks) {
        EXPECT_EQ(tracker.update(t.listed), t.expected) << "tick " << tick;
        ++tick;
    }
    const std::vector<Change> all = {{"10.0.0.1", PresenceEvent::Departure},
                                     {"10.0.0.3", PresenceEvent::Departure}};
    EXPECT_EQ(tracker.update({}), all);
}

}  // namespace
}  // namespace taliv::journal
