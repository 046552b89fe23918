/*
 * Registers Jet-style scalar functions (text, number, date, FORMAT, conversions) on an SQLite
 * connection. Each fn body reads its sqlite3_value arguments through arg and isNull, converts them
 * with the Variant and DateTime helpers, and sets the result through the result helpers; dates go
 * back as ISO text. Text is decoded from UTF-8 into code points so that lengths and positions
 * count characters. Every body is wrapped by guarded, which turns a thrown RuntimeError into the
 * statement's error text "JET#number#description". registerJetFunctions stores the
 * SqlEnvironment's address as each function's user data, from which NOW, DATE and FORMAT read the
 * clock and currency symbol.
 */
#include "db/engine/detail/jet_functions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "db/engine/detail/column_types.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/number_format.h"
#include "platform/runtime_error.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace taliv::dao::detail {
namespace {

// ---- Text as code points (the file holds UTF-8; Jet counted characters, not bytes) ----

std::u32string decode(const std::string& text) {
    // The loop has no increment of its own: decodeUtf8 moves i past what it read. A byte that
    // decodes to nothing keeps its value as a code point, so a lone 0xE9 becomes U+00E9.
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const std::optional<char32_t> cp = decodeUtf8(text, i);
        // A stray byte is taken as Latin-1.
        out += cp ? *cp : static_cast<char32_t>(static_cast<unsigned char>(text[start]));
    }
    return out;
}

std::string encode(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text)
        appendUtf8(out, cp);
    return out;
}

// The code is cut to one byte before the lookup; callers check or reduce it to 0..255 first.
char32_t fromCp1252(int code) {
    return cp1252ToUnicode(static_cast<uint8_t>(code));
}

int toCp1252(char32_t cp) {
    // A code point with no Windows-1252 byte gives '?' (63), so Asc of such a character returns
    // 63.
    return unicodeToCp1252(cp).value_or('?');
}

// ---- Arguments and results ----

[[noreturn]] void raise(int32_t number) {
    // Being [[noreturn]] lets helpers such as intervalOf end on a raise without a return; guarded
    // catches the exception and reports its number to SQLite.
    throw RuntimeError(number, "SQL");
}

Variant arg(sqlite3_value** argv, int i) {
    return argumentValue(argv[i]);
}

bool isNull(sqlite3_value** argv, int i) {
    // Tests SQLite's storage class directly, so an empty text is not null.
    return sqlite3_value_type(argv[i]) == SQLITE_NULL;
}

std::string textOf(const Variant& v) {
    if (const std::string* s = v.asString())
        return *s;
    return v.toText();
}

// A date argument: ISO text as the file stores it, a regional date text, or a serial number.
DateTime dateOf(const Variant& v) {
    // Order matters: null raises invalid use of null, then a text is tried as ISO, then as a
    // regional date, then as a serial number; a text that is none of these raises type mismatch.
    // Non-text values go to Variant::toDate.
    if (v.isNull())
        raise(err::kInvalidUseOfNull);
    if (const std::string* s = v.asString()) {
        std::string t(trimmed(*s));
        if (auto iso = DateTime::parseIso(t))
            return *iso;
        if (auto regional = parseRegionalDate(t))
            return *regional;
        double serial;
        try {
            serial = Variant(t).toDouble();
        } catch (const RuntimeError&) {
            raise(err::kTypeMismatch);
        }
        return DateTime::fromSerial(serial);
    }
    return v.toDate();
}

bool readsAsDate(const Variant& v) {
    // Only text can read as a date here, so IsDate(5) gives false while IsDate("2024-01-31") gives
    // true.
    const std::string* s = v.asString();
    if (!s)
        return false;
    std::string t(trimmed(*s));
    return DateTime::parseIso(t) || parseRegionalDate(t);
}

// A number argument; an ISO date text counts as its serial number, as a Date did.
double numberOf(const Variant& v) {
    if (const std::string* s = v.asString()) {
        if (auto iso = DateTime::parseIso(std::string(trimmed(*s))))
            return iso->toSerial();
    }
    return v.toDouble();
}

int64_t wholeOf(const Variant& v) {
    // Passing the number through Variant::toInt64 applies Variant's rounding and range rules to
    // every count and position argument.
    return Variant(numberOf(v)).toInt64();
}

void resultText(sqlite3_context* ctx, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the callers pass
    // temporaries; the explicit size keeps embedded zero bytes.
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void resultDate(sqlite3_context* ctx, const DateTime& date) {
    resultText(ctx, date.toIso());
}

void resultBool(sqlite3_context* ctx, bool value) {
    sqlite3_result_int(ctx, value ? 1 : 0);
}

// A whole double comes back as an integer when it fits, as Int(2.5) gives 2.
void resultNumber(sqlite3_context* ctx, double value) {
    // 9e15 keeps the value below 2^53, where every whole double is exact and fits int64: 3.0 goes
    // back as INTEGER 3, 2.5 and 1e16 as REAL.
    if (std::floor(value) == value && std::fabs(value) < 9.0e15) {
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(value));
    } else {
        sqlite3_result_double(ctx, value);
    }
}

// ---- Dates ----

const SqlEnvironment& environment(sqlite3_context* ctx) {
    // The user data is the SqlEnvironment pointer handed to sqlite3_create_function_v2 in
    // registerJetFunctions.
    return *static_cast<const SqlEnvironment*>(sqlite3_user_data(ctx));
}

DateTime now(sqlite3_context* ctx) {
    return environment(ctx).clock->localNow();
}

// month is 1..12. Example: February 1900 has 28 days (divisible by 100, not by 400), February 2000
// has 29.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

int dayOfYear(const DateTime& d) {
    // Counts from 1 January as day 1: 1 February gives 32.
    return static_cast<int>(d.daysSinceEpoch() -
                            DateTime::fromParts(d.year(), 1, 1).daysSinceEpoch()) +
           1;
}

// Week of the year: week 1 holds 1 January, weeks start on Sunday.
int weekOfYear(const DateTime& d) {
    // weekday() is 1 for Sunday here, as kDayNames shows. Example: a year starting on a Wednesday
    // (4): 1 January gives (0 + 3) / 7 + 1 = 1, Sunday 5 January gives (4 + 3) / 7 + 1 = 2.
    int firstWeekday = DateTime::fromParts(d.year(), 1, 1).weekday();
    return (dayOfYear(d) - 1 + firstWeekday - 1) / 7 + 1;
}

int quarterOf(const DateTime& d) {
    return (d.month() - 1) / 3 + 1;
}

DateTime addMonths(const DateTime& d, int64_t months) {
    // Months are counted from year 0 so a carry into the next or previous year falls out of / and
    // %. Example: 31 January 2024 plus 1 gives total 2024*12 + 1, so February 2024, and the day is
    // clamped to 29.
    int64_t total = static_cast<int64_t>(d.year()) * 12 + (d.month() - 1) + months;
    int year = static_cast<int>(total / 12);
    int month = static_cast<int>(total % 12) + 1;
    // Results outside years 100..9999 raise invalid procedure call instead of building an
    // out-of-range date.
    if (year < 100 || year > 9999)
        raise(err::kInvalidCall);
    int day = std::min(d.day(), daysInMonth(year, month));
    return DateTime::fromParts(year, month, day, d.hour(), d.minute(), d.second());
}

std::string intervalOf(const Variant& v) {
    // The interval is trimmed and upper-cased, so " yyyy " is accepted as "YYYY"; any text outside
    // the list, such as "YY", raises invalid procedure call.
    std::string interval = upperAscii(trimmed(textOf(v)));
    static const char* known[] = {"YYYY", "Q", "M", "Y", "D", "W", "WW", "H", "N", "S"};
    for (const char* k : known) {
        if (interval == k)
            return interval;
    }
    raise(err::kInvalidCall);
}

DateTime dateAdd(const std::string& interval, int64_t n, const DateTime& d) {
    // Year, quarter and month steps go through addMonths and so clamp the day; every other
    // interval adds a fixed number of seconds to the timestamp.
    if (interval == "YYYY")
        return addMonths(d, n * 12);
    if (interval == "Q")
        return addMonths(d, n * 3);
    if (interval == "M")
        return addMonths(d, n);
    int64_t seconds = interval == "WW"  ? n * 7 * 86400
                      : interval == "H" ? n * 3600
                      : interval == "N" ? n * 60
                      : interval == "S" ? n
                                        : n * 86400;  // D, Y, W
    return DateTime::fromTotalSeconds(d.totalSeconds() + seconds);
}

int64_t floorDiv(int64_t a, int64_t b) {
    // Rounds toward negative infinity where / truncates toward zero: floorDiv(-1, 7) is 0 - 1 =
    // -1, because the remainder is not zero and the signs differ.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int64_t dateDiff(const std::string& interval, const DateTime& a, const DateTime& b) {
    if (interval == "YYYY")
        return b.year() - a.year();
    if (interval == "Q")
        return (b.year() * 4 + quarterOf(b)) - (a.year() * 4 + quarterOf(a));
    if (interval == "M")
        return (b.year() * 12 + b.month()) - (a.year() * 12 + a.month());
    // Whole-day numbers only, so the time of day is ignored for D, Y, W and WW.
    int64_t days = b.daysSinceEpoch() - a.daysSinceEpoch();
    if (interval == "D" || interval == "Y")
        return days;
    if (interval == "W")
        return days / 7;
    if (interval == "WW") {
        // Sundays crossed: 1899-12-31 was a Sunday (day 1 of the epoch).
        return floorDiv(b.daysSinceEpoch() - 1, 7) - floorDiv(a.daysSinceEpoch() - 1, 7);
    }
    // Boundaries crossed, not elapsed units: 10:59:59 to 11:00:00 gives 1 for "H".
    int64_t unit = interval == "H" ? 3600 : interval == "N" ? 60 : 1;
    return floorDiv(b.totalSeconds(), unit) - floorDiv(a.totalSeconds(), unit);
}

int64_t datePart(const std::string& interval, const DateTime& d) {
    if (interval == "YYYY")
        return d.year();
    if (interval == "Q")
        return quarterOf(d);
    if (interval == "M")
        return d.month();
    if (interval == "Y")
        return dayOfYear(d);
    if (interval == "D")
        return d.day();
    if (interval == "W")
        return d.weekday();
    if (interval == "WW")
        return weekOfYear(d);
    if (interval == "H")
        return d.hour();
    if (interval == "N")
        return d.minute();
    // After intervalOf only "S" reaches here.
    return d.second();
}

// ---- FORMAT ----

const char* const kMonthNames[] = {"janeiro",  "fevereiro", "março",    "abril",
                                   "maio",     "junho",     "julho",    "agosto",
                                   "setembro", "outubro",   "novembro", "dezembro"};
const char* const kDayNames[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira",   "sábado"};

std::string twoDigits(int n) {
    // Pads a single digit with a zero: 5 gives "05".
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

std::string prefix(const std::string& text, size_t chars) {
    // Cuts by code points so accented names keep whole characters: "março" gives "mar", "sábado"
    // gives "sáb".
    return encode(decode(text).substr(0, chars));
}

// Format(date, mask) with the letters of Jet's format function: d dd ddd dddd, w ww, m mm mmm
// mmmm (minutes right after an hour), q, y yy yyyy, h hh, n nn, s ss; other characters stand.
std::string formatDate(const DateTime& d, const std::string& mask) {
    // Letters are matched case-insensitively and each run of one letter is consumed at once.
    // afterHour is set only by h and kept by other characters, so in "hh:mm" the mm is minutes
    // while in "dd/mm/yyyy" it is the month.
    std::string out;
    bool afterHour = false;
    size_t i = 0;
    auto run = [&](char letter) {
        size_t n = 0;
        while (i + n < mask.size() && lowerAscii(mask[i + n]) == letter) {
            ++n;
        }
        return n;
    };
    while (i < mask.size()) {
        char c = lowerAscii(mask[i]);
        // Only the date letters have a run length; every other character leaves n at 0 and
        // advances by its own case below.
        size_t n = std::string("dwmqyhns").find(c) != std::string::npos ? run(c) : 0;
        switch (c) {
            case 'd':
                // d gives the day, dd two digits, ddd the first three letters of the weekday name
                // and dddd or longer the whole name.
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
                // A single y gives the day of the year, yy the last two year digits (2024 gives
                // "24") and three or more y the whole year.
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
            case '"': {
                // Text between double quotes is copied without them; an unclosed quote copies the
                // rest of the mask.
                size_t close = mask.find('"', i + 1);
                out += mask.substr(i + 1,
                                   close == std::string::npos ? std::string::npos : close - i - 1);
                i = close == std::string::npos ? mask.size() : close + 1;
                continue;
            }
            case '\\':
                // A backslash copies the next character as written; a backslash at the end copies
                // nothing.
                if (i + 1 < mask.size())
                    out += mask[i + 1];
                i += 2;
                continue;
            default:
                out += mask[i];  // separators stand, and ':' keeps the hour context
                i += 1;
                continue;
        }
        i += n;
    }
    return out;
}

std::string formatValue(const Variant& value, const std::string& mask,
                        const std::string& currencySymbol) {
    // Named formats are matched trimmed and upper-cased. Non-text values count as numbers, text
    // only when Variant reads it as one.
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
            std::string digits = formatNumber(std::fabs(number), "###,##0.00");
            // The sign goes before the currency symbol and the digits come from the absolute
            // value, so a negative amount reads "-" + symbol + digits.
            return number < 0 ? "-" + currencySymbol + digits : currencySymbol + digits;
        }
        if (named == "STANDARD")
            return formatNumber(number, "###,##0.00");
        if (named == "FIXED")
            return formatNumber(number, "0.00");
        // Percent multiplies by 100 first: 0.125 is formatted as 12.5 with "0.00", then "%" is
        // appended.
        return formatNumber(number * 100, "0.00") + "%";
    }
    if (named == "SHORT DATE")
        return formatDate(dateOf(value), "dd/mm/yyyy");
    if (named == "LONG TIME")
        return formatDate(dateOf(value), "hh:nn:ss");
    // A custom mask containing 0 or # is a number mask; text that is not numeric is returned
    // unchanged instead.
    if (mask.find_first_of("0#") != std::string::npos) {
        if (!numericValue)
            return textOf(value);
        return formatNumber(numberOf(value), mask);
    }
    if (value.type() == Variant::Type::String && !readsAsDate(value) && !value.isNumeric()) {
        return textOf(value);  // neither a date nor a number: Jet shows it as it is
    }
    // Everything left is a date mask, applied to a value read through dateOf.
    return formatDate(dateOf(value), mask);
}

// ---- VAL ----

double val(const std::string& text) {
    // After leading blanks, &H or &O reads hex or octal digits; otherwise digits, one point, a
    // sign at the start or after the exponent, and an exponent written e, E, d or D are collected,
    // blanks inside skipped, up to the first other character. Example: "  1 2.5abc" collects
    // "12.5", and "1d3" becomes "1e3", giving 1000.
    std::string digits;
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
            ++i;
        }
    };
    skipBlanks();
    if (i + 1 < text.size() && text[i] == '&' &&
        (text[i + 1] == 'H' || text[i + 1] == 'h' || text[i + 1] == 'O' || text[i + 1] == 'o')) {
        int base = upperAscii(text[i + 1]) == 'H' ? 16 : 8;
        std::string number;
        for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
            number += text[i];
        }
        // "&H" with no digits after it gives 0; "&HFF" gives 255.
        return number.empty() ? 0.0 : static_cast<double>(std::stoll(number, nullptr, base));
    }
    bool seenPoint = false, seenExponent = false, seenDigit = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;  // Val skips blanks
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
            seenDigit = true;
        } else if ((c == '+' || c == '-') && (digits.empty() || digits.back() == 'e')) {
            digits += c;
        } else if (c == '.' && !seenPoint && !seenExponent) {
            digits += c;
            seenPoint = true;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && seenDigit && !seenExponent) {
            digits += 'e';
            seenExponent = true;
        } else {
            break;
        }
    }
    // Text with no digit, such as "abc" or "-", gives 0 rather than an error.
    if (!seenDigit)
        return 0.0;
    return std::strtod(digits.c_str(), nullptr);
}

// ---- The functions ----

using Body = void (*)(sqlite3_context*, int, sqlite3_value**);

void fnUcase(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Null in, null out; the other text functions below keep the same rule for a null text.
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, 0)));
    for (char32_t& c : text)
        c = upperCase(c);
    resultText(ctx, encode(text));
}

void fnLcase(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, 0)));
    for (char32_t& c : text)
        c = lowerCase(c);
    resultText(ctx, encode(text));
}

void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The numeric arguments are checked before the text's null test, so Mid(Null, 0) still raises
    // while Mid(Null, 2) gives null.
    if (isNull(argv, 1) || (argc > 2 && isNull(argv, 2)))
        raise(err::kInvalidUseOfNull);
    int64_t start = wholeOf(arg(argv, 1));
    // INT64_MAX marks "to the end" when no length is given and maps to npos below.
    int64_t length = argc > 2 ? wholeOf(arg(argv, 2)) : INT64_MAX;
    if (start < 1 || length < 0)
        raise(err::kInvalidCall);
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, 0)));
    // A start past the last character gives empty text: Mid("abc", 5) is "". Mid("abcdef", 2, 3)
    // gives "bcd".
    if (static_cast<size_t>(start) > text.size())
        return resultText(ctx, "");
    resultText(ctx, encode(text.substr(
                        static_cast<size_t>(start - 1),
                        length == INT64_MAX ? std::u32string::npos : static_cast<size_t>(length))));
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 1))
        raise(err::kInvalidUseOfNull);
    int64_t length = wholeOf(arg(argv, 1));
    if (length < 0)
        raise(err::kInvalidCall);
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    // substr clamps a length beyond the text, so Left("abc", 5) gives "abc".
    resultText(ctx, encode(decode(textOf(arg(argv, 0))).substr(0, static_cast<size_t>(length))));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 1))
        raise(err::kInvalidUseOfNull);
    int64_t length = wholeOf(arg(argv, 1));
    if (length < 0)
        raise(err::kInvalidCall);
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, 0)));
    // The kept count is clamped to the text so Right("abc", 5) gives "abc" instead of reaching
    // before its start.
    size_t keep = std::min(text.size(), static_cast<size_t>(length));
    resultText(ctx, encode(text.substr(text.size() - keep)));
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    // Counts code points, not bytes: Len("ação") is 4 although its UTF-8 takes 6 bytes.
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(decode(textOf(arg(argv, 0))).size()));
}

// INSTR([start,] text, sought[, compare]): 1-based position, 0 when absent; compare 1 = any case.
void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // With three or four arguments argv[0] is the start and the texts shift by one; with two, the
    // search starts at 1. The compare argument is read only in the four-argument form, and a null
    // one leaves the search case-sensitive.
    int first = 0;
    int64_t start = 1;
    bool anyCase = false;
    if (argc >= 3) {
        if (isNull(argv, 0))
            raise(err::kInvalidUseOfNull);
        start = wholeOf(arg(argv, 0));
        if (start < 1)
            raise(err::kInvalidCall);
        first = 1;
        if (argc == 4 && !isNull(argv, 3))
            anyCase = wholeOf(arg(argv, 3)) == 1;
    }
    if (isNull(argv, first) || isNull(argv, first + 1))
        return sqlite3_result_null(ctx);
    std::u32string text = decode(textOf(arg(argv, first)));
    std::u32string sought = decode(textOf(arg(argv, first + 1)));
    if (anyCase) {
        for (char32_t& c : text)
            c = upperCase(c);
        for (char32_t& c : sought)
            c = upperCase(c);
    }
    // An empty sought text may match one past the end: Instr(4, "abc", "") gives 4 while Instr(5,
    // "abc", "") gives 0.
    if (static_cast<size_t>(start) > text.size() + (sought.empty() ? 1 : 0)) {
        return sqlite3_result_int(ctx, 0);
    }
    size_t at = text.find(sought, static_cast<size_t>(start - 1));
    sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<sqlite3_int64>(at) + 1);
}

void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    int type = sqlite3_value_type(argv[0]);
    // INTEGER and REAL arguments go back unchanged; only text is scanned by val.
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        return sqlite3_result_value(ctx, argv[0]);
    }
    resultNumber(ctx, val(textOf(arg(argv, 0))));
}

// INTEGER passes through and REAL stays REAL (Int(2.5) on a REAL gives 2.0); text is converted and
// goes back through resultNumber, so Int("2.5") gives INTEGER 2.
void roundWith(sqlite3_context* ctx, sqlite3_value** argv, double (*rounding)(double)) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        return sqlite3_result_value(ctx, argv[0]);
    double number = numberOf(arg(argv, 0));
    double rounded = rounding(number);
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT)
        return sqlite3_result_double(ctx, rounded);
    resultNumber(ctx, rounded);
}

void fnInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    roundWith(ctx, argv, [](double v) { return std::floor(v); });
}

void fnFix(sqlite3_context* ctx, int, sqlite3_value** argv) {
    roundWith(ctx, argv, [](double v) { return std::trunc(v); });
}

void fnNow(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, now(ctx).toIso());
}

void fnDate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultDate(ctx, now(ctx).dateOnly());
}

void fnIsNull(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultBool(ctx, isNull(argv, 0));
}

void fnCdbl(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_double(ctx, numberOf(arg(argv, 0)));
}

void fnClng(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Narrowing goes through Variant::toInt32 (and toInt16 for CINT), so its rounding and overflow
    // rules decide the result.
    sqlite3_result_int64(ctx, Variant(numberOf(arg(argv, 0))).toInt32());
}

void fnCint(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int64(ctx, Variant(numberOf(arg(argv, 0))).toInt16());
}

void fnCstr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Unlike the text functions above, CStr of Null raises instead of giving null.
    Variant v = arg(argv, 0);
    if (v.isNull())
        raise(err::kInvalidUseOfNull);
    resultText(ctx, textOf(v));
}

void fnCvdate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    resultDate(ctx, dateOf(arg(argv, 0)));
}

void fnCdate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // No null test here, unlike CVDATE: dateOf raises invalid use of null.
    resultDate(ctx, dateOf(arg(argv, 0)));
}

void fnDateValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    resultDate(ctx, dateOf(arg(argv, 0)).dateOnly());
}

// A one-letter date part ('Q', 'M', 'W', 'WW', 'D', 'Y', 'H', 'N', 'S') is handed back as a
// number: Jet compared the text "2" with the number 2 as numbers (IIF(FORMAT(d,'Q') <= 2, ...)),
// SQLite would not.
bool isBareDatePart(const std::string& mask) {
    std::string upper = upperAscii(trimmed(mask));
    return upper == "Q" || upper == "M" || upper == "W" || upper == "WW" || upper == "D" ||
           upper == "Y" || upper == "H" || upper == "N" || upper == "S";
}

void fnFormat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    // A missing or null mask becomes empty, which formatValue treats as a general format returning
    // the value as text.
    std::string mask = argc > 1 && !isNull(argv, 1) ? textOf(arg(argv, 1)) : std::string();
    std::string text = formatValue(arg(argv, 0), mask, environment(ctx).currencySymbol);
    // Only an all-digit result becomes a number, so FORMAT(d, 'Q') gives INTEGER 3 while a
    // non-date text formatted with 'Q' comes back unchanged as text.
    if (isBareDatePart(mask) && !text.empty() &&
        text.find_first_not_of("0123456789") == std::string::npos) {
        return sqlite3_result_int64(ctx, std::stoll(text));
    }
    resultText(ctx, text);
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The interval is checked first; a null count raises but a null date gives null.
    std::string interval = intervalOf(arg(argv, 0));
    if (isNull(argv, 1))
        raise(err::kInvalidUseOfNull);
    if (isNull(argv, 2))
        return sqlite3_result_null(ctx);
    resultDate(ctx, dateAdd(interval, wholeOf(arg(argv, 1)), dateOf(arg(argv, 2))));
}

void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The four-argument form is registered, and the fourth argument is not read; nor is DATEPART's
    // third.
    std::string interval = intervalOf(arg(argv, 0));
    if (isNull(argv, 1) || isNull(argv, 2))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, dateDiff(interval, dateOf(arg(argv, 1)), dateOf(arg(argv, 2))));
}

void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string interval = intervalOf(arg(argv, 0));
    if (isNull(argv, 1))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, datePart(interval, dateOf(arg(argv, 1))));
}

void fnChoose(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    // The index is truncated, not rounded: Choose(2.9, "a", "b", "c") gives "b"; an index below 1
    // or beyond the last option gives null.
    int64_t index = static_cast<int64_t>(std::trunc(numberOf(arg(argv, 0))));
    if (index < 1 || index >= argc)
        return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, argv[index]);
}

void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultBool(ctx, readsAsDate(arg(argv, 0)));
}

void fnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Variant v = arg(argv, 0);
    // Null counts as not numeric, so IsNumeric(Null) gives false.
    resultBool(ctx, !v.isNull() && v.isNumeric());
}

void fnAsc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    std::u32string text = decode(textOf(arg(argv, 0)));
    if (text.empty())
        raise(err::kInvalidCall);
    // Returns the first character's Windows-1252 byte: Asc("€") gives 128. Empty text raises
    // invalid procedure call.
    sqlite3_result_int(ctx, toCp1252(text[0]));
}

void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    int64_t code = wholeOf(arg(argv, 0));
    if (code < 0 || code > 255)
        raise(err::kInvalidCall);
    // Codes are Windows-1252 bytes, so Chr(128) gives "€"; anything outside 0..255 raises.
    resultText(ctx, encode(std::u32string(1, fromCp1252(static_cast<int>(code)))));
}

// STR: the number with '.' whatever the regional settings, a blank in front of a positive one.
void fnStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    double number = numberOf(arg(argv, 0));
    std::string text = formatGeneralNumber(number);
    // Only the regional decimal separator is replaced: if formatGeneralNumber gives "1,5", the
    // result is " 1.5", and -1.5 gives "-1.5" with no blank.
    for (char& c : text) {
        if (c == regionalSeparators().decimal)
            c = '.';
    }
    resultText(ctx, number >= 0 ? " " + text : text);
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    int64_t count = wholeOf(arg(argv, 0));
    // The count must be 0..65535; Space(0) gives empty text.
    if (count < 0 || count > 65535)
        raise(err::kInvalidCall);
    resultText(ctx, std::string(static_cast<size_t>(count), ' '));
}

void fnString(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        raise(err::kInvalidUseOfNull);
    // A null count raises before a null fill gives null, so String(Null, Null) raises.
    if (isNull(argv, 1))
        return sqlite3_result_null(ctx);
    int64_t count = wholeOf(arg(argv, 0));
    if (count < 0 || count > 65535)
        raise(err::kInvalidCall);
    char32_t fill;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        std::u32string text = decode(textOf(arg(argv, 1)));
        if (text.empty())
            raise(err::kInvalidCall);
        fill = text[0];
    } else {
        // A numeric fill is a Windows-1252 code reduced modulo 256: String(3, 65) gives "AAA", as
        // does String(3, "Abc") through the text branch.
        fill = fromCp1252(static_cast<int>(wholeOf(arg(argv, 1)) % 256));
    }
    resultText(ctx, encode(std::u32string(static_cast<size_t>(count), fill)));
}

void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A non-null value passes with its own type; for null the second argument is returned as
    // given, even when it is null, and without one the result is empty text.
    if (!isNull(argv, 0))
        return sqlite3_result_value(ctx, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(ctx, argv[1]);
    resultText(ctx, "");
}

// Runs a body; a run-time error of the conversions becomes the statement's failure, carried to
// Connection::raiseSqlite as "JET#number#description".
template <Body body>
void guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The body is a template argument so each wrapped function is its own plain function usable as
    // SQLite's C callback. Catching here keeps every exception from crossing SQLite's C frames;
    // any other std::exception (such as std::stoll out of range in Val or Format) is reported as
    // invalid procedure call. The text sent is errorDescription(number), not the exception's own
    // message.
    try {
        body(ctx, argc, argv);
    } catch (const RuntimeError& error) {
        std::string message =
            "JET#" + std::to_string(error.number()) + "#" + errorDescription(error.number());
        sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
    } catch (const std::exception&) {
        std::string message =
            "JET#" + std::to_string(err::kInvalidCall) + "#" + errorDescription(err::kInvalidCall);
        sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
    }
}

// One row per name and arity; a name with several arities (MID, INSTR, FORMAT, DATEDIFF, DATEPART,
// NZ) has one row for each.
struct JetFunction {
    const char* name;
    int arguments;  // -1: any number
    Body body;
    // SQLite may reuse a deterministic call's result for the same arguments; NOW and DATE read the
    // clock and are marked false.
    bool deterministic;
};

const JetFunction kFunctions[] = {
    {"UCASE", 1, guarded<fnUcase>, true},
    {"LCASE", 1, guarded<fnLcase>, true},
    {"MID", 2, guarded<fnMid>, true},
    {"MID", 3, guarded<fnMid>, true},
    {"JET_LEFT", 2, guarded<fnLeft>, true},
    {"JET_RIGHT", 2, guarded<fnRight>, true},
    {"LEN", 1, guarded<fnLen>, true},
    {"INSTR", 2, guarded<fnInstr>, true},
    {"INSTR", 3, guarded<fnInstr>, true},
    {"INSTR", 4, guarded<fnInstr>, true},
    {"VAL", 1, guarded<fnVal>, true},
    {"INT", 1, guarded<fnInt>, true},
    {"FIX", 1, guarded<fnFix>, true},
    {"NOW", 0, guarded<fnNow>, false},
    {"DATE", 0, guarded<fnDate>, false},
    {"JET_ISNULL", 1, guarded<fnIsNull>, true},
    {"CDBL", 1, guarded<fnCdbl>, true},
    {"CLNG", 1, guarded<fnClng>, true},
    {"CINT", 1, guarded<fnCint>, true},
    {"CSTR", 1, guarded<fnCstr>, true},
    {"CVDATE", 1, guarded<fnCvdate>, true},
    {"CDATE", 1, guarded<fnCdate>, true},
    {"DATEVALUE", 1, guarded<fnDateValue>, true},
    {"FORMAT", 1, guarded<fnFormat>, true},
    {"FORMAT", 2, guarded<fnFormat>, true},
    {"DATEADD", 3, guarded<fnDateAdd>, true},
    {"DATEDIFF", 3, guarded<fnDateDiff>, true},
    {"DATEDIFF", 4, guarded<fnDateDiff>, true},
    {"DATEPART", 2, guarded<fnDatePart>, true},
    {"DATEPART", 3, guarded<fnDatePart>, true},
    {"CHOOSE", -1, guarded<fnChoose>, true},
    {"ISDATE", 1, guarded<fnIsDate>, true},
    {"ISNUMERIC", 1, guarded<fnIsNumeric>, true},
    {"ASC", 1, guarded<fnAsc>, true},
    {"CHR", 1, guarded<fnChr>, true},
    {"STR", 1, guarded<fnStr>, true},
    {"SPACE", 1, guarded<fnSpace>, true},
    {"STRING", 2, guarded<fnString>, true},
    {"NZ", 1, guarded<fnNz>, true},
    {"NZ", 2, guarded<fnNz>, true},
};

}  // namespace

void registerJetFunctions(sqlite3* db, const SqlEnvironment& environment) {
    // The environment's address becomes each function's user data, so it must stay alive as long
    // as the connection can run these functions; the const_cast is needed only because the API
    // takes void*, and environment() reads it back as const.
    void* shared = const_cast<SqlEnvironment*>(&environment);
    for (const auto& f : kFunctions) {
        // SQLITE_UTF8 has SQLite hand text arguments as UTF-8, the form decode expects.
        int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, f.name, f.arguments, flags, shared, f.body, nullptr, nullptr,
                                   nullptr);
    }
}

}  // namespace taliv::dao::detail
