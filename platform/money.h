// Money: a fixed-point amount with four decimal places, held as a signed 64-bit count of
// ten-thousandths. Conversion from double rounds to four places, ties to the even neighbour.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace taliv {

class Money {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromTicks(int64_t ticks) { return Money(ticks); }
    static constexpr Money fromUnits(int64_t units) { return Money(units * kScale); }
    // Rounds half-to-even at four decimal places; raises error 6 (overflow) when out of range
    // or not a number.
    static Money fromDouble(double value);
    // Decimal text with '.' as separator ("12.3456", "-0.5"), as the database stores it; digits
    // past the fourth decimal are rounded half-to-even. Raises error 13 on anything else.
    static Money fromDecimalText(const std::string& text);

    constexpr int64_t ticks() const { return ticks_; }
    double toDouble() const { return static_cast<double>(ticks_) / kScale; }
    // Plain decimal text with '.' and four decimals, e.g. "30.0000".
    std::string toDecimalText() const;

    constexpr bool isZero() const { return ticks_ == 0; }
    constexpr auto operator<=>(const Money&) const = default;
    Money operator+(Money other) const;
    Money operator-(Money other) const;

private:
    constexpr explicit Money(int64_t ticks) : ticks_(ticks) {}
    int64_t ticks_ = 0;
};

}  // namespace taliv
