#include "platform/money.h"

#include <algorithm>
#include <cctype>
#include <charconv>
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
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (ec != std::errc())
        throw RuntimeError(err::kOverflow, "Money");
    return fromDecimalText(std::string(buffer, end));
}

Money Money::fromDecimalText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // All digits as one string; the value is digits * 10^-(fraction digits) * 10^exponent.
    std::string digits;
    int64_t fractionDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        digits += text[i++];
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            digits += text[i++];
            ++fractionDigits;
        }
    }
    const bool anyDigit = !digits.empty();
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E') && anyDigit) {
        char* end = nullptr;
        long long e = std::strtoll(text.c_str() + i + 1, &end, 10);
        const char after = i + 1 < text.size() ? text[i + 1] : '\0';
        const bool signOrDigit =
            after == '+' || after == '-' || std::isdigit(static_cast<unsigned char>(after));
        if (!signOrDigit || end == text.c_str() + i + 1) {
            throw RuntimeError(err::kTypeMismatch, "Money");
        }
        // Beyond this the value is zero or out of range anyway; clamping keeps the sums exact.
        exponent = std::clamp<long long>(e, -1000000, 1000000);
        i = static_cast<size_t>(end - text.c_str());
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (!anyDigit || i != text.size())
        throw RuntimeError(err::kTypeMismatch, "Money");

    // Ten-thousandths: the digits before `point` are whole ticks, the rest decide the rounding.
    const size_t firstSignificant = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, firstSignificant);
    if (digits.empty())
        return Money(0);
    const int64_t point = static_cast<int64_t>(digits.size()) - fractionDigits + exponent + 4;
    if (point > 19)
        throw RuntimeError(err::kOverflow, "Money");
    if (point < 0)
        return Money(0);
    __int128 ticks = 0;
    for (int64_t k = 0; k < point; ++k) {
        ticks = ticks * 10 + (k < static_cast<int64_t>(digits.size()) ? digits[k] - '0' : 0);
    }
    // Half to even: up when the rest is above one half, or exactly one half after an odd tick.
    if (point < static_cast<int64_t>(digits.size())) {
        const char first = digits[point];
        const bool restNonZero =
            digits.find_first_not_of('0', static_cast<size_t>(point) + 1) != std::string::npos;
        if (first > '5' || (first == '5' && (restNonZero || ticks % 2 != 0)))
            ++ticks;
    }
    if (negative)
        ticks = -ticks;
    if (ticks > std::numeric_limits<int64_t>::max() ||
        ticks < std::numeric_limits<int64_t>::min()) {
        throw RuntimeError(err::kOverflow, "Money");
    }
    return Money(static_cast<int64_t>(ticks));
}

std::string Money::toDecimalText() const {
    uint64_t magnitude =
        ticks_ < 0 ? 0 - static_cast<uint64_t>(ticks_) : static_cast<uint64_t>(ticks_);
    std::string fraction = std::to_string(magnitude % kScale);
    fraction.insert(0, 4 - fraction.size(), '0');
    return (ticks_ < 0 ? "-" : "") + std::to_string(magnitude / kScale) + "." + fraction;
}

Money Money::operator+(Money other) const {
    int64_t sum;
    if (__builtin_add_overflow(ticks_, other.ticks_, &sum))
        throw RuntimeError(err::kOverflow, "Money");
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
