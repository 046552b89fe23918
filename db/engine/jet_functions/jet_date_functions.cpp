// The date functions: NOW, DATE, CVDATE, CDATE, DateValue, DATEADD, DATEDIFF, DATEPART, ISDATE,
// and the calendar behind them (intervals "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s").
#include <sqlite3.h>

#include <algorithm>

#include "db/engine/detail/jet_function_support.h"
#include "platform/text.h"

namespace taliv::dao::detail {

// Day number within the year, with 1 for January 1, found by subtracting the two day counts.
// February 1 gives 32.
int dayOfYear(const DateTime& d) {
    return static_cast<int>(d.daysSinceEpoch() -
                            DateTime::fromParts(d.year(), 1, 1).daysSinceEpoch()) +
           1;
}

// The weekday of January 1 shifts the count, so a week boundary falls wherever weekday() wraps. If
// January 1 has weekday 7, January 2 gives (2-1+7-1)/7+1 = 2.
int weekOfYear(const DateTime& d) {
    int firstWeekday = DateTime::fromParts(d.year(), 1, 1).weekday();
    return (dayOfYear(d) - 1 + firstWeekday - 1) / 7 + 1;
}

int quarterOf(const DateTime& d) {
    return (d.month() - 1) / 3 + 1;
}

namespace {

// Gregorian leap rule: 1900 is not a leap year, but 2000 is. month must be 1 to 12, since it
// indexes the table.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Works on a single month count, year*12 plus the zero-based month, so division carries across
// years. The day is clamped to the target month's length, so January 31 plus one month lands on
// February 28 or 29. A resulting year outside 100..9999 raises invalid call before daysInMonth is
// reached.
DateTime addMonths(const DateTime& d, int64_t months) {
    int64_t total = static_cast<int64_t>(d.year()) * 12 + (d.month() - 1) + months;
    int year = static_cast<int>(total / 12);
    int month = static_cast<int>(total % 12) + 1;
    if (year < 100 || year > 9999)
        raise(err::kInvalidCall);
    int day = std::min(d.day(), daysInMonth(year, month));
    return DateTime::fromParts(year, month, day, d.hour(), d.minute(), d.second());
}

// The interval is trimmed and upper-cased, so " yyyy " is accepted as "YYYY". Any text outside the
// list raises invalid call.
std::string intervalOf(const Variant& v) {
    std::string interval = upperAscii(trimmed(textOf(v)));
    static const char* known[] = {"YYYY", "Q", "M", "Y", "D", "W", "WW", "H", "N", "S"};
    for (const char* k : known) {
        if (interval == k)
            return interval;
    }
    raise(err::kInvalidCall);
}

DateTime dateAdd(const std::string& interval, int64_t n, const DateTime& d) {
    if (interval == "YYYY")
        return addMonths(d, n * 12);
    if (interval == "Q")
        return addMonths(d, n * 3);
    if (interval == "M")
        return addMonths(d, n);
    // Intervals shorter than a month are added as seconds. "WW" is seven days, while "D", "Y" and
    // "W" all add single days, so DateAdd("w", 3, d) moves three days, not three weeks.
    int64_t seconds = interval == "WW"  ? n * 7 * 86400
                      : interval == "H" ? n * 3600
                      : interval == "N" ? n * 60
                      : interval == "S" ? n
                                        : n * 86400;  // D, Y, W
    return DateTime::fromTotalSeconds(d.totalSeconds() + seconds);
}

// Division rounding toward negative infinity. floorDiv(-1, 7) is -1 where plain division gives 0,
// so counts stay even across the epoch.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Years, quarters and months count calendar boundaries crossed, not elapsed time. December 31 to
// January 1 gives 1 year although they are one day apart.
int64_t dateDiff(const std::string& interval, const DateTime& a, const DateTime& b) {
    if (interval == "YYYY")
        return b.year() - a.year();
    if (interval == "Q")
        return (b.year() * 4 + quarterOf(b)) - (a.year() * 4 + quarterOf(a));
    if (interval == "M")
        return (b.year() * 12 + b.month()) - (a.year() * 12 + a.month());
    int64_t days = b.daysSinceEpoch() - a.daysSinceEpoch();
    if (interval == "D" || interval == "Y")
        return days;
    // "W" counts whole seven-day spans truncated toward zero, so 13 days gives 1 and -13 days
    // gives -1.
    if (interval == "W")
        return days / 7;
    if (interval == "WW") {
        // Sundays crossed: 1899-12-31 was a Sunday (day 1 of the epoch).
        return floorDiv(b.daysSinceEpoch() - 1, 7) - floorDiv(a.daysSinceEpoch() - 1, 7);
    }
    // Hours, minutes and seconds count the unit boundaries crossed by flooring each instant's
    // total seconds. 10:59:59 to 11:00:00 gives 1 hour.
    int64_t unit = interval == "H" ? 3600 : interval == "N" ? 60 : 1;
    return floorDiv(b.totalSeconds(), unit) - floorDiv(a.totalSeconds(), unit);
}

// Only intervals accepted by intervalOf arrive here, so the final return serves "S".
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
    return d.second();
}

// NOW returns the ISO text of the environment's clock rather than a serial number.
void fnNow(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, now(ctx).toIso());
}

void fnDate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultDate(ctx, now(ctx).dateOnly());
}

// CVDATE passes a null through as null, while CDATE lets dateOf raise invalid use of null.
void fnCvdate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    resultDate(ctx, dateOf(arg(argv, 0)));
}

void fnCdate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultDate(ctx, dateOf(arg(argv, 0)));
}

void fnDateValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv, 0))
        return sqlite3_result_null(ctx);
    resultDate(ctx, dateOf(arg(argv, 0)).dateOnly());
}

// The interval is checked first, so a bad interval raises even when the other arguments are null.
// A null count raises, while a null date gives null. The count is made whole by wholeOf.
void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string interval = intervalOf(arg(argv, 0));
    if (isNull(argv, 1))
        raise(err::kInvalidUseOfNull);
    if (isNull(argv, 2))
        return sqlite3_result_null(ctx);
    resultDate(ctx, dateAdd(interval, wholeOf(arg(argv, 1)), dateOf(arg(argv, 2))));
}

// When called with four arguments, the fourth is never read.
void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string interval = intervalOf(arg(argv, 0));
    if (isNull(argv, 1) || isNull(argv, 2))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, dateDiff(interval, dateOf(arg(argv, 1)), dateOf(arg(argv, 2))));
}

// When called with three arguments, the third is never read.
void fnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string interval = intervalOf(arg(argv, 0));
    if (isNull(argv, 1))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, datePart(interval, dateOf(arg(argv, 1))));
}

void fnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultBool(ctx, readsAsDate(arg(argv, 0)));
}

}  // namespace

// DATEDIFF and DATEPART are registered twice, so calls with an extra argument reach the same
// handler. NOW and DATE carry false in the last flag, and every other entry carries true.
std::span<const JetFunction> dateFunctions() {
    static const JetFunction functions[] = {
        {"NOW", 0, guarded<fnNow>, false},
        {"DATE", 0, guarded<fnDate>, false},
        {"CVDATE", 1, guarded<fnCvdate>, true},
        {"CDATE", 1, guarded<fnCdate>, true},
        {"DATEVALUE", 1, guarded<fnDateValue>, true},
        {"DATEADD", 3, guarded<fnDateAdd>, true},
        {"DATEDIFF", 3, guarded<fnDateDiff>, true},
        {"DATEDIFF", 4, guarded<fnDateDiff>, true},
        {"DATEPART", 2, guarded<fnDatePart>, true},
        {"DATEPART", 3, guarded<fnDatePart>, true},
        {"ISDATE", 1, guarded<fnIsDate>, true},
    };
    return functions;
}

}  // namespace taliv::dao::detail
