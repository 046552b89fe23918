#include "platform/money.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"

namespace taliv {
namespace {

TEST(Money, FromDoubleRoundsHalfToEvenAtFourPlaces) {
    static const struct {
        double value;
        int64_t ticks;
    } cases[] = {
        {30.0, 300000},     {1.23456, 12346},   {0.00005, 0},         {0.00015, 2},
        {0.00025, 2},       {-0.00015, -2},     {1.00005, 10000},     {2.675, 26750},
        {-12.34565, -123456}, {99999999.9999, 999999999999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Money::fromDouble(c.value).ticks(), c.ticks) << c.value;
    }
}

TEST(Money, DecimalTextRoundTripsAndRejectsGarbage) {
    EXPECT_EQ(Money::fromDecimalText("12.3456").ticks(), 123456);
    EXPECT_EQ(Money::fromDecimalText("12.34565").ticks(), 123456);
    EXPECT_EQ(Money::fromDecimalText("12.34575").ticks(), 123458);
    EXPECT_EQ(Money::fromDecimalText("-5").toDecimalText(), "-5.0000");
    EXPECT_EQ(Money::fromDecimalText("1e2").toDecimalText(), "100.0000");
    EXPECT_THROW(Money::fromDecimalText("abc"), RuntimeError);
    EXPECT_THROW(Money::fromDecimalText(""), RuntimeError);
    try {
        Money::fromDecimalText("99999999999999999999");
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::kOverflow);
    }
}

}  // namespace
}  // namespace taliv
