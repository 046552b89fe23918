/*
 * Tests the mask formatter for doubles, Money and dates. Each test runs with the Brazilian
 * separators (comma for decimals, dot for thousands) held by the fixture. Values round half away
 * from zero, and a result that rounds to zero shows no minus sign.
 */
#include "platform/number_format.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_separators.h"

namespace taliv {
namespace {

class NumberFormat : public ::testing::Test {
  protected:
    // This member keeps the Brazilian separators in effect for every test in the fixture.
    const tests::ScopedSeparators brazilian_{tests::kBrazilianSeparators};
};

TEST_F(NumberFormat, MasksRoundHalfAwayFromZeroWithRegionalSeparators) {
    static const struct {
        double value;
        const char* mask;
        const char* text;
    } cases[] = {
        {30, "###,##0.00", "30,00"},
        {1234567.891, "###,##0.00", "1.234.567,89"},
        {0.005, "###,##0.00", "0,01"},
        {2.675, "###,##0.00", "2,68"},
        {-1.005, "###,##0.00", "-1,01"},
        {-0.001, "###,##0.00", "0,00"},
        {1.5, "0.00", "1,50"},
        {12, "###,###,##0", "12"},
        {2.5, "###,###,##0", "3"},
        {1234567, "###,###,##0", "1.234.567"},
        {1.5, "###,###,##0.000", "1,500"},
        {2.9996, "###,###,##0.000", "3,000"},
        {2.0004, "###,###,##0.000", "2,000"},
        {7, "00", "07"},
        {7, "000", "007"},
        {1234, "00000000", "00001234"},
        {123, "00", "123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(c.value, c.mask), c.text) << c.value << " " << c.mask;
    }
}

TEST_F(NumberFormat, MoneyFormatsExactly) {
    // Money formats from its exact ticks: 1234.565 is a true half and rounds away from zero to
    // 1234,57.
    EXPECT_EQ(formatMoney(Money::fromDecimalText("1234.565"), "###,##0.00"), "1.234,57");
    EXPECT_EQ(formatMoney(Money::fromDecimalText("-0.0049"), "###,##0.00"), "0,00");
    // The first field is the decimal separator and the second the thousands separator, as
    // "1,234.50" shows.
    overrideRegionalSeparators(NumberSeparators{'.', ','});
    EXPECT_EQ(formatMoney(Money::fromDecimalText("1234.5"), "###,##0.00"), "1,234.50");
}

TEST_F(NumberFormat, MinutesAndSecondsMask) {
    // NN gives the minutes and SS the seconds: 13:05:09 gives "0509", and the hour is left out.
    EXPECT_EQ(formatDateMask(DateTime::fromParts(2026, 1, 2, 13, 5, 9), "NNSS"), "0509");
}

}  // namespace
}  // namespace taliv
