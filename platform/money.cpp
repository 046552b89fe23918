#include "platform/money.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/runtime_error.h"

namespace taliv {

Money Money::fromDouble(double value) {
    if (!std::isfinite(value)) {
        throw RuntimeError(err::kOverflow, "Money");
    }
    // Scale in long double so that values such as 0.00005 land on the tie they represent.
    long double scaled = static_cast<long double>(value) * kScale;
    long double limit = static_cast<long double>(std::numeric_limits<int64_t>::max());
    if (scaled >= limit || scaled <= -limit) {
        throw RuntimeError(err::kOverflow, "Money");
    }
    // Decide ties on the decimal text of the double: binary noise (1.00005 stored as
    // 1.0000499999...) must not decide which way a printed tie goes.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return fromDecimalText(buffer);
}

Money Money::fromDecimalText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    __int128 units = 0;
    bool anyDigit = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        units = units * 10 + (text[i] - '0');
        anyDigit = true;
        if (units > std::numeric_limits<int64_t>::max()) throw RuntimeError(err::kOverflow, "Money");
        ++i;
    }
    std::string fraction;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            fraction += text[i];
            anyDigit = true;
            ++i;
        }
    }
    int exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E') && anyDigit) {
        char* end = nullptr;
        long e = std::strtol(text.c_str() + i + 1, &end, 10);
        if (end == text.c_str() + i + 1) throw RuntimeError(err::kTypeMismatch, "Money");
        exponent = static_cast<int>(e);
        i = static_cast<size_t>(end - text.c_str());
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (!anyDigit || i != text.size()) throw RuntimeError(err::kTypeMismatch, "Money");

    // All digits as one integer with a decimal exponent, then shift to ten-thousandths.
    std::string digits = std::to_string(static_cast<long long>(units)) + fraction;
    int scale = exponent - static_cast<int>(fraction.size()) + 4;  // value = digits * 10^scale
    if (scale > 30) throw RuntimeError(err::kOverflow, "Money");
    __int128 ticks = 0;
    for (char c : digits) {
        ticks = ticks * 10 + (c - '0');
        if (ticks > (static_cast<__int128>(1) << 100)) throw RuntimeError(err::kOverflow, "Money");
    }
    if (scale >= 0) {
        for (int k = 0; k < scale; ++k) {
            ticks *= 10;
            if (ticks > std::numeric_limits<int64_t>::max()) throw RuntimeError(err::kOverflow, "Money");
        }
    } else {
        // Drop -scale digits, rounding half to even.
        __int128 divisor = 1;
        int drop = -scale;
        if (drop > 36) return Money(0);
        for (int k = 0; k < drop; ++k) divisor *= 10;
        __int128 quotient = ticks / divisor;
        __int128 remainder = ticks % divisor;
        __int128 twice = remainder * 2;
        if (twice > divisor || (twice == divisor && (quotient % 2) != 0)) ++quotient;
        ticks = quotient;
    }
    if (ticks > std::numeric_limits<int64_t>::max()) throw RuntimeError(err::kOverflow, "Money");
    int64_t result = static_cast<int64_t>(ticks);
    return Money(negative ? -result : result);
}

std::string Money::toDecimalText() const {
    uint64_t magnitude = ticks_ < 0 ? 0 - static_cast<uint64_t>(ticks_) : static_cast<uint64_t>(ticks_);
    std::string fraction = std::to_string(magnitude % kScale);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (ticks_ < 0 ? "-" : "") + std::to_string(magnitude / kScale) + "." + fraction;
}

Money Money::operator+(Money other) const {
    int64_t sum;
    if (__builtin_add_overflow(ticks_, other.ticks_, &sum)) throw RuntimeError(err::kOverflow, "Money");
    return Money(sum);
}

Money Money::operator-(Money other) const {
    int64_t difference;
    if (__builtin_sub_overflow(ticks_, other.ticks_, &difference)) {
        throw RuntimeError(err::kOverflow, "Money");
    }
    return Money(difference);
}

}  // namespace taliv
