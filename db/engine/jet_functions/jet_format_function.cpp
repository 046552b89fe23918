// FORMAT: a date with Jet's mask letters, a number with a pattern or a named format (Currency,
// Standard, Fixed, Percent, Short Date, Long Time), anything else as its text.
#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "db/engine/detail/jet_function_support.h"
#include "db/engine/detail/jet_functions.h"
#include "platform/number_format.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

// Names for mmm/mmmm and ddd/dddd. kDayNames is indexed by weekday()-1, so weekday 1 selects the
// first entry.
const char* const kMonthNames[] = {"janeiro",  "fevereiro", "março",    "abril",
                                   "maio",     "junho",     "julho",    "agosto",
                                   "setembro", "outubro",   "novembro", "dezembro"};
const char* const kDayNames[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira",   "sábado"};

// Pads to at least two digits. A value of 100 or more prints in full within the 8-byte buffer.
std::string twoDigits(int n) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

// Cuts by code points, not bytes, so an accented letter stays whole when a name is shortened to
// three characters.
std::string prefix(const std::string& text, size_t chars) {
    return encode(decode(text).substr(0, chars));
}

// Format(date, mask) with the letters of Jet's format function: d dd ddd dddd, w ww, m mm mmm
// mmmm (minutes right after an hour), q, y yy yyyy, h hh, n nn, s ss; other characters stand.
std::string formatDate(const DateTime& d, const std::string& mask) {
    // afterHour records whether the last token was an hour, so the next m or mm is read as
    // minutes: "h:m" gives hour and minute, while "m/d" gives month and day.
    std::string out;
    bool afterHour = false;
    size_t i = 0;
    // Counts how often the same letter repeats from i, ignoring case. The switch then consumes the
    // whole run, so "dddd" is one token.
    auto run = [&](char letter) {
        size_t n = 0;
        while (i + n < mask.size() && lowerAscii(mask[i + n]) == letter) {
            ++n;
        }
        return n;
    };
    while (i < mask.size()) {
        char c = lowerAscii(mask[i]);
        // For characters outside the letter set, n stays 0, and the quote, backslash and default
        // branches advance i themselves and continue.
        size_t n = std::string("dwmqyhns").find(c) != std::string::npos ? run(c) : 0;
        switch (c) {
            case 'd':
                out += n == 1   ? std::to_string(d.day())
                       : n == 2 ? twoDigits(d.day())
                       : n == 3 ? prefix(kDayNames[d.weekday() - 1], 3)
                                : std::string(kDayNames[d.weekday() - 1]);
                afterHour = false;
                break;
            case 'w':
                out += std::to_string(n >= 2 ? weekOfYear(d) : d.weekday());
                afterHour = false;
                break;
            case 'm':
                // mmm and mmmm always mean month names, even right after an hour.
                if (afterHour && n <= 2) {
                    out += n == 1 ? std::to_string(d.minute()) : twoDigits(d.minute());
                } else {
                    out += n == 1   ? std::to_string(d.month())
                           : n == 2 ? twoDigits(d.month())
                           : n == 3 ? prefix(kMonthNames[d.month() - 1], 3)
                                    : std::string(kMonthNames[d.month() - 1]);
                }
                afterHour = false;
                break;
            case 'q':
                out += std::to_string(quarterOf(d));
                afterHour = false;
                break;
            case 'y':
                // y alone is the day of the year, yy the two-digit year, and three or more y's the
                // full year. For February 5, 2024, "y" gives 36, "yy" 24 and "yyyy" 2024.
                out += n >= 3   ? std::to_string(d.year())
                       : n == 2 ? twoDigits(d.year() % 100)
                                : std::to_string(dayOfYear(d));
                afterHour = false;
                break;
            case 'h':
                out += n == 1 ? std::to_string(d.hour()) : twoDigits(d.hour());
                afterHour = true;
                break;
            case 'n':
                out += n == 1 ? std::to_string(d.minute()) : twoDigits(d.minute());
                afterHour = false;
                break;
            case 's':
                out += n == 1 ? std::to_string(d.second()) : twoDigits(d.second());
                afterHour = false;
                break;
            // Text between double quotes is copied without the quotes. An unclosed quote copies
            // the rest of the mask.
            case '"': {
                size_t close = mask.find('"', i + 1);
                out += mask.substr(i + 1,
                                   close == std::string::npos ? std::string::npos : close - i - 1);
                i = close == std::string::npos ? mask.size() : close + 1;
                continue;
            }
            // A backslash copies the next character literally, and a trailing backslash is
            // dropped.
            case '\\':
                if (i + 1 < mask.size())
                    out += mask[i + 1];
                i += 2;
                continue;
            default:
                // Any unlisted character, including a space or '-', leaves afterHour unchanged, so
                // "h m" also reads m as minutes.
                out += mask[i];  // separators stand, and ':' keeps the hour context
                i += 1;
                continue;
        }
        i += n;
    }
    return out;
}

// Checks run in order. An empty mask or a general format gives plain text. Next come the named
// numeric formats, then the two fixed date formats, then a mask containing 0 or # as a number
// pattern. Anything else is a date mask. Every non-string value counts as numeric.
std::string formatValue(const Variant& value, const std::string& mask,
                        const std::string& currencySymbol) {
    std::string named = upperAscii(trimmed(mask));
    bool numericValue = value.type() != Variant::Type::String || value.isNumeric();
    if (named.empty() || named == "GENERAL NUMBER" || named == "GENERAL DATE") {
        return textOf(value);
    }
    if (named == "CURRENCY" || named == "STANDARD" || named == "FIXED" || named == "PERCENT") {
        if (!numericValue)
            return textOf(value);
        double number = numberOf(value);
        if (named == "CURRENCY") {
            // The absolute value is formatted and the minus goes in front of the symbol, so the
            // sign never sits between the symbol and the digits.
            std::string digits = formatNumber(std::fabs(number), "###,##0.00");
            return number < 0 ? "-" + currencySymbol + digits : currencySymbol + digits;
        }
        if (named == "STANDARD")
            return formatNumber(number, "###,##0.00");
        if (named == "FIXED")
            return formatNumber(number, "0.00");
        // Percent multiplies by 100 before formatting with two decimals, so 0.125 is formatted as
        // 12.5 and then given a trailing '%'.
        return formatNumber(number * 100, "0.00") + "%";
    }
    // These two named formats do not test the value's type. dateOf reads a number as a serial and
    // raises on text it cannot read as a date.
    if (named == "SHORT DATE")
        return formatDate(dateOf(value), "dd/mm/yyyy");
    if (named == "LONG TIME")
        return formatDate(dateOf(value), "hh:nn:ss");
    // Any 0 or # makes the mask a number pattern, even when it also contains date letters.
    if (mask.find_first_of("0#") != std::string::npos) {
        if (!numericValue)
            return textOf(value);
        return formatNumber(numberOf(value), mask);
    }
    if (value.type() == Variant::Type::String && !readsAsDate(value) && !value.isNumeric()) {
        return textOf(value);  // neither a date nor a number: Jet shows it as it is
    }
    return formatDate(dateOf(value), mask);
}

// A one-letter date part ('Q', 'M', 'W', 'WW', 'D', 'Y', 'H', 'N', 'S') is handed back as a
// number: Jet compared the text "2" with the number 2 as numbers (IIF(FORMAT(d,'Q') <= 2, ...)),
// SQLite would not.
bool isBareDatePart(const std::string& mask) {
    std::string upper = upperAscii(trimmed(mask));
    return upper == "Q" || upper == "M" || upper == "W" || upper == "WW" || upper == "D" ||
           upper == "Y" || upper == "H" || upper == "N" || upper == "S";
}

// A null value gives null. A missing or null mask becomes empty, which formatValue answers with
// the value's plain text. The currency symbol comes from the environment bound to the function.
void fnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::string mask = argc > 1 && !isNull(argv, 1) ? textOf(arg(argv, 1)) : std::string();
    std::string text = formatValue(arg(argv, 0), mask, environment(ctx).currencySymbol);
    // Only an all-digit result is converted, so FORMAT(d,'q') on a second-quarter date gives the
    // integer 2. Output with other characters, such as a non-date text passed through unchanged,
    // stays text.
    if (isBareDatePart(mask) && !text.empty() &&
        text.find_first_not_of("0123456789") == std::string::npos) {
        return sqlite3_result_int64(ctx, std::stoll(text));
    }
    resultText(ctx, text);
}

}  // namespace

// FORMAT is registered with one and with two arguments, both on the same handler.
std::span<const JetFunction> formatFunctions() {
    static const JetFunction functions[] = {
        {"FORMAT", 1, guarded<fnFormat>, true},
        {"FORMAT", 2, guarded<fnFormat>, true},
    };
    return functions;
}

}  // namespace taliv::dao::detail
