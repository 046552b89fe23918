/*
 * Tests the Variant value's conversions. Null raises kInvalidUseOfNull wherever a value is needed.
 * Whole-number conversions round half to even and check their range. Texts are read with the
 * regional separators, while dates are read from ISO text. Failures are checked by error number
 * through errorOf.
 */
#include "platform/variant.h"

#include <gtest/gtest.h>

#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "tests/support/scoped_separators.h"

namespace taliv {
namespace {

// Returns the RuntimeError number thrown by f, or 0 when f returns normally. Any other exception
// passes through to the test.
int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

TEST(Variant, NullRaises94WhereAValueIsNeeded) {
    Variant v = Variant::null();
    EXPECT_EQ(errorOf([&] { v.toText(); }), err::kInvalidUseOfNull);
    EXPECT_EQ(errorOf([&] { v.toInt16(); }), err::kInvalidUseOfNull);
    EXPECT_EQ(errorOf([&] { v.toMoney(); }), err::kInvalidUseOfNull);
    // textOrEmpty is the one accessor that accepts null, and it gives "".
    EXPECT_EQ(v.textOrEmpty(), "");
}

TEST(Variant, WholeNumberConversionsRoundHalfToEvenAndOverflow) {
    // 2.5 gives 2 and 3.5 gives 4, so halves go to the even integer, with the same rule for
    // negatives and Money.
    EXPECT_EQ(Variant(2.5).toInt16(), 2);
    EXPECT_EQ(Variant(3.5).toInt16(), 4);
    EXPECT_EQ(Variant(-2.5).toInt32(), -2);
    EXPECT_EQ(Variant(Money::fromDecimalText("2.5")).toInt32(), 2);
    EXPECT_EQ(Variant("42").toInt16(), 42);
    // 40000 is above the int16 maximum of 32767, so it overflows.
    EXPECT_EQ(errorOf([] { Variant(40000).toInt16(); }), err::kOverflow);
    EXPECT_EQ(errorOf([] { Variant("12a").toInt32(); }), err::kTypeMismatch);
    // True converts to -1, not to 1.
    EXPECT_EQ(Variant(true).toInt16(), -1);
}

TEST(Variant, TextsReadWithRegionalOrDotSeparator) {
    const tests::ScopedSeparators brazilian(tests::kBrazilianSeparators);
    EXPECT_DOUBLE_EQ(Variant("1,5").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Variant(" 2 ").toDouble(), 2.0);
    EXPECT_EQ(Variant(1.5).toText(), "1,5");
    // A lone dot with two decimals still reads as a decimal point, even under the Brazilian
    // separators.
    EXPECT_EQ(Variant("30.00").toMoney().ticks(), 300000);
    // Here the dot groups thousands and the comma is the decimal point: 1234.56 is 12345600 ticks.
    EXPECT_EQ(Variant("1.234,56").toMoney().ticks(), 12345600);
    EXPECT_DOUBLE_EQ(Variant("1.234,500").toDouble(), 1234.5);
    EXPECT_FALSE(Variant("").isNumeric());
    EXPECT_TRUE(Variant("045").isNumeric());
}

TEST(Variant, DatesFromIsoText) {
    // The date and time parts come from the ISO text in its order.
    DateTime d = Variant("2026-12-14 10:30:00").toDate();
    EXPECT_EQ(d.year(), 2026);
    EXPECT_EQ(d.hour(), 10);
    EXPECT_EQ(errorOf([] { Variant("not a date").toDate(); }), err::kTypeMismatch);
}

}  // namespace
}  // namespace taliv
