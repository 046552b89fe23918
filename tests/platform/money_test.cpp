/*
 * Tests the fixed-point Money type, which counts ten-thousandths ("ticks"): 30.0 is 300000 ticks.
 * Doubles and decimal texts both round to four places with half to even. Texts outside the 64-bit
 * tick range raise RuntimeError with err::kOverflow, and malformed texts raise err::kTypeMismatch.
 */
#include "platform/money.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "platform/variant.h"

#include <clocale>
#include <string>

namespace taliv {
namespace {

// Exact halves go to the even tick: 0.00015 is 1.5 ticks and gives 2, and 0.00025 is 2.5 ticks and
// also gives 2. 2.675 must give 26750 even though its double lies a little below it.
TEST(Money, FromDoubleRoundsHalfToEvenAtFourPlaces) {
    static const struct {
        double value;
        int64_t ticks;
    } cases[] = {
        {30.0, 300000},       {1.23456, 12346},
        {0.00005, 0},         {0.00015, 2},
        {0.00025, 2},         {-0.00015, -2},
        {1.00005, 10000},     {2.675, 26750},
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
        // Twenty digits is far beyond the largest tick count, so the number checked is kOverflow,
        // not a type mismatch.
        Money::fromDecimalText("99999999999999999999");
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::kOverflow);
    }
}

// Rounding looks at every digit of the text, however many there are. The exponent may also exceed
// 32 bits without wrapping: 1e-4294967296 is 0. The limits are exactly INT64_MIN and INT64_MAX
// ticks, one tick past the top overflows, and a tiny negative value rounds to plain 0.
TEST(Money, DecimalTextOfAnyLengthRoundsOnItsDigits) {
    static const struct {
        const char* text;
        int64_t ticks;
    } cases[] = {
        {"0.1000000000000000000000000000001", 1000},
        {"0.00005000000000000000000000000000001", 1},  // above the half, however far down
        {"0.00005", 0},
        {"0.00015", 2},
        {"000000000000000000000012.5", 125000},
        {"1234567890123456789e-10", 1234567890123},
        {"1e-4294967296", 0},
        {"-922337203685477.5808", INT64_MIN},
        {"922337203685477.5807", INT64_MAX},
        {"-0.00004", 0},
        {"1E+2", 1000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Money::fromDecimalText(c.text).ticks(), c.ticks) << c.text;

    static const struct {
        const char* text;
        int32_t number;
    } failures[] = {
        {"1e4294967296", err::kOverflow}, {"922337203685477.5808", err::kOverflow},
        {"1e", err::kTypeMismatch},       {"1e 5", err::kTypeMismatch},
        {".", err::kTypeMismatch},        {"1.2.3", err::kTypeMismatch},
    };
    for (const auto& f : failures) {
        try {
            Money::fromDecimalText(f.text);
            ADD_FAILURE() << f.text << " was read";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), f.number) << f.text;
        }
    }
}

}  // namespace
}  // namespace taliv

namespace taliv {
namespace {

// Conversions between numbers and texts never depend on the C library's numeric locale: a
// program that left LC_NUMERIC at a comma locale must still read and write the database's
// decimal point.
TEST(Money, ConversionsIgnoreTheNumericLocale) {
    // setlocale returns storage that the next setlocale call may overwrite, so the name is copied
    // into a string before the locale changes.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8")) GTEST_SKIP() << "locale pt_BR.UTF-8 missing";
    EXPECT_EQ(Money::fromDouble(27.9).ticks(), 279000);
    EXPECT_DOUBLE_EQ(Variant("27.9").toDouble(), 27.9);
    // The checks above are EXPECTs rather than ASSERTs, so this restore runs even when one of them
    // fails, and later tests see the previous locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace taliv
