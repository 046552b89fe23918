/*
 * Tests DateTime's weekday numbering, its ISO text parsing and printing, and its serial day
 * number.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

namespace taliv {
namespace {

TEST(DateTime, WeekdayIsSundayOneToSaturdaySeven) {
    EXPECT_EQ(DateTime::fromParts(2026, 12, 13).weekday(), 1);  // a Sunday
    EXPECT_EQ(DateTime::fromParts(2026, 12, 19).weekday(), 7);
    // Dates before 1900 must also get the right weekday.
    EXPECT_EQ(DateTime::fromParts(1899, 12, 30).weekday(), 7);
    EXPECT_EQ(DateTime::fromParts(1899, 12, 24).weekday(), 1);
}

TEST(DateTime, IsoTextRoundTripAndRejection) {
    auto d = DateTime::parseIso("2024-02-29 23:59:58");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->toIso(), "2024-02-29 23:59:58");
    EXPECT_EQ(d->dateOnly().toIso(), "2024-02-29");
    // An impossible calendar date or non-date text makes parseIso return empty rather than a
    // corrected date.
    EXPECT_FALSE(DateTime::parseIso("2023-02-29"));
    EXPECT_FALSE(DateTime::parseIso("2023-13-01"));
    EXPECT_FALSE(DateTime::parseIso("hello"));
    // Noon on 1 January 1900 gives 2.5: whole days count from a fixed day zero, and the time of
    // day is the fraction.
    EXPECT_DOUBLE_EQ(DateTime::fromParts(1900, 1, 1, 12).toSerial(), 2.5);
}

}  // namespace
}  // namespace taliv
