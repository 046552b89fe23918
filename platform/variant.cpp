#include "platform/variant.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv {
namespace {

[[noreturn]] void raise(int32_t number) {
    throw RuntimeError(number, "Variant");
}

// Reads a text as a number: spaces around it are allowed, the
// regional decimal separator is accepted, and so is '.', as the database writes numbers.
bool parseNumber(const std::string& text, double& out) {
    // Builds a copy with thousands separators dropped and the regional decimal separator turned
    // into '.', the only decimal point from_chars reads.
    std::string normal;
    const NumberSeparators seps = regionalSeparators();
    // A '.' thousands separator is only one when the regional decimal separator is also there
    // ("1.234,56"); alone it is the database's decimal point ("30.00").
    const bool dotIsThousands = seps.thousands == '.' && seps.decimal != '.' &&
                                text.find(seps.decimal) != std::string::npos;
    // Example with decimal ',' and thousands '.': "1.234,56" becomes "1234.56", while "30.00" has
    // no ',' and so keeps its dot and reads as 30.
    for (char c : text) {
        if (c == seps.thousands && seps.thousands != seps.decimal &&
            (seps.thousands != '.' || dotIsThousands)) {
            continue;
        }
        normal += (c == seps.decimal) ? '.' : c;
    }
    normal = std::string(trimmed(normal, kSpace));
    if (normal.empty())
        return false;
    // Only digits, signs, '.' and exponent letters pass, so texts such as "inf" or "nan", which
    // from_chars would read, are refused.
    for (char c : normal) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E')) {
            return false;
        }
    }
    // from_chars does not accept a leading '+', so it is removed first.
    if (normal[0] == '+')
        normal.erase(0, 1);
    auto [parsed, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), out);
    // The whole text must be consumed: "12-3" passes the character check, but from_chars stops
    // after "12", so the text is refused.
    return ec == std::errc() && parsed == normal.data() + normal.size();
}

int64_t roundHalfEven(double value) {
    // The result follows the current rounding mode: with the default, 2.5 gives 2 and 3.5 gives 4.
    double rounded = std::nearbyint(value);  // default rounding mode: to nearest, ties to even
    // The upper bound 2^63 is excluded because it does not fit int64_t; NaN fails both comparisons
    // and also raises overflow.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        raise(err::kOverflow);
    return static_cast<int64_t>(rounded);
}

int64_t checkedRange(int64_t value, int64_t low, int64_t high) {
    if (value < low || value > high)
        raise(err::kOverflow);
    return value;
}

}  // namespace

bool Variant::isNumeric() const {
    switch (type()) {
        case Type::Boolean:
        case Type::Long:
        case Type::Double:
        case Type::Currency:
        // Empty counts as numeric because it converts to 0; Null and Date do not count as numeric.
        case Type::Empty:
            return true;
        case Type::String: {
            double ignored;
            return parseNumber(std::get<std::string>(value_), ignored);
        }
        default:
            return false;
    }
}

bool Variant::toBool() const {
    switch (type()) {
        case Type::Empty:
            return false;
        case Type::Null:
            raise(err::kInvalidUseOfNull);
        case Type::Boolean:
            return std::get<bool>(value_);
        case Type::Long:
            return std::get<int64_t>(value_) != 0;
        case Type::Double:
            return std::get<double>(value_) != 0.0;
        case Type::Currency:
            return !std::get<Money>(value_).isZero();
        case Type::Date:
            return std::get<DateTime>(value_).totalSeconds() != 0;
        case Type::String: {
            const std::string& s = std::get<std::string>(value_);
            // The words are matched exactly: "TRUE" is not one of them, so it goes on to the
            // number reading, which raises type mismatch.
            if (s == "True" || s == "Verdadeiro" || s == "true")
                return true;
            if (s == "False" || s == "Falso" || s == "false")
                return false;
            double d;
            if (!parseNumber(s, d))
                raise(err::kTypeMismatch);
            return d != 0.0;
        }
    }
    raise(err::kTypeMismatch);
}

int64_t Variant::toInt64() const {
    switch (type()) {
        case Type::Empty:
            return 0;
        case Type::Null:
            raise(err::kInvalidUseOfNull);
        case Type::Boolean:
            return std::get<bool>(value_) ? -1 : 0;
        case Type::Long:
            return std::get<int64_t>(value_);
        case Type::Currency: {
            // Currency to whole number: ties to even, exactly.
            int64_t t = std::get<Money>(value_).ticks();
            int64_t q = t / Money::kScale, r = t % Money::kScale;
            if (r > 5000 || (r == 5000 && q % 2 != 0))
                ++q;
            if (r < -5000 || (r == -5000 && q % 2 != 0))
                --q;
            return q;
        }
        default:
            // Double, Date and String are read as a double and then rounded.
            return roundHalfEven(toDouble());
    }
}

int16_t Variant::toInt16() const {
    // The range is checked before narrowing, so 40000 raises overflow rather than wrapping.
    return static_cast<int16_t>(checkedRange(toInt64(), -32768, 32767));
}

int32_t Variant::toInt32() const {
    return static_cast<int32_t>(checkedRange(toInt64(), std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max()));
}

double Variant::toDouble() const {
    switch (type()) {
        case Type::Empty:
            return 0.0;
        case Type::Null:
            raise(err::kInvalidUseOfNull);
        case Type::Boolean:
            return std::get<bool>(value_) ? -1.0 : 0.0;
        case Type::Long:
            return static_cast<double>(std::get<int64_t>(value_));
        case Type::Double:
            return std::get<double>(value_);
        case Type::Currency:
            return std::get<Money>(value_).toDouble();
        case Type::Date:
            return std::get<DateTime>(value_).toSerial();
        case Type::String: {
            double d;
            if (!parseNumber(std::get<std::string>(value_), d))
                raise(err::kTypeMismatch);
            return d;
        }
    }
    raise(err::kTypeMismatch);
}

Money Variant::toMoney() const {
    switch (type()) {
        case Type::Currency:
            return std::get<Money>(value_);
        case Type::Long: {
            int64_t v = std::get<int64_t>(value_);
            // Refuses values whose product with kScale would overflow the tick count.
            if (v > std::numeric_limits<int64_t>::max() / Money::kScale ||
                v < std::numeric_limits<int64_t>::min() / Money::kScale) {
                raise(err::kOverflow);
            }
            return Money::fromUnits(v);
        }
        case Type::String: {
            // Exact decimal texts keep every digit; others go through the regional reading.
            const std::string& s = std::get<std::string>(value_);
            try {
                return Money::fromDecimalText(s);
            } catch (const RuntimeError&) {
                return Money::fromDouble(toDouble());
            }
        }
        default:
            return Money::fromDouble(toDouble());
    }
}

std::string Variant::toText() const {
    switch (type()) {
        case Type::Empty:
            return {};
        case Type::Null:
            raise(err::kInvalidUseOfNull);
        case Type::Boolean:
            // toBool reads both words back.
            return std::get<bool>(value_) ? "Verdadeiro" : "Falso";
        case Type::Long:
            return std::to_string(std::get<int64_t>(value_));
        case Type::Double:
            return formatGeneralNumber(std::get<double>(value_));
        case Type::Currency:
            return formatGeneralNumber(std::get<Money>(value_).toDouble());
        case Type::Date: {
            const DateTime& d = std::get<DateTime>(value_);
            return formatGeneralDate(d);
        }
        case Type::String:
            return std::get<std::string>(value_);
    }
    raise(err::kTypeMismatch);
}

DateTime Variant::toDate() const {
    switch (type()) {
        case Type::Null:
            raise(err::kInvalidUseOfNull);
        case Type::Date:
            return std::get<DateTime>(value_);
        case Type::String: {
            const std::string& s = std::get<std::string>(value_);
            // The ISO form is tried first, so a text that is valid in both forms reads as ISO.
            if (auto iso = DateTime::parseIso(s))
                return *iso;
            if (auto regional = parseRegionalDate(s))
                return *regional;
            raise(err::kTypeMismatch);
        }
        default:
            return DateTime::fromSerial(toDouble());
    }
}

}  // namespace taliv
