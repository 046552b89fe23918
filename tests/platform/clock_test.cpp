// The clock seam's conversions between an instant and the local date and time, which the fakes
// (RecordingHost, the tests' ManualClock) rely on to keep their readings together.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include "platform/recording_host.h"

namespace taliv {
namespace {

TEST(Clock, LocalDateAndTimeRoundTripThroughTheInstant) {
    const DateTime cases[] = {
        DateTime::fromParts(2026, 12, 14, 10, 30, 0),
        DateTime::fromParts(2000, 2, 29, 23, 59, 59),
        DateTime::fromParts(2027, 1, 1, 0, 0, 0),
        DateTime::fromParts(2026, 7, 15, 12, 0, 1),
    };
    for (const DateTime& local : cases)
        EXPECT_EQ(localDateTime(instantOf(local)), local) << local.toIso();
}

TEST(Clock, RecordingHostsWallClockStandsAtItsDate) {
    RecordingHost host;
    host.now = DateTime::fromParts(2026, 3, 1, 8, 15, 0);
    EXPECT_EQ(localDateTime(host.wallNow()), host.now);
    host.now = DateTime::fromParts(2026, 3, 2, 8, 15, 0);
    EXPECT_EQ(host.wallNow() - instantOf(DateTime::fromParts(2026, 3, 1, 8, 15, 0)),
              std::chrono::hours(24));
}

}  // namespace
}  // namespace taliv
