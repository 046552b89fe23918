/*
 * Implements DateTime as a signed count of seconds from 1899-12-30 00:00. The calendar fields are
 * derived on each call through the days-from-civil and civil-from-days algorithms on a proleptic
 * Gregorian calendar. Parsing validates the text first and then builds the value through
 * fromParts. The serial form is whole days since 1899-12-30 plus the elapsed fraction of the day.
 */
#include "platform/date_time.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace taliv {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counting January and February as the end of the previous year puts the leap day last, so the
    // day-of-year formula needs no leap test.
    y -= m <= 2;
    // Floor division by 400 years that also holds for negative years, e.g. year -1 falls in era
    // -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The final constant shifts the count so that 1970-01-01 gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Subtracting this from a civil day count gives the serial day, e.g. daysFromCivil(1899,12,31)
// minus it is 1.
const int64_t kEpochOffsetDays = daysFromCivil(1899, 12, 30);

// Rounds toward negative infinity, e.g. floorDiv(-1, 86400) is -1, so an instant one second before
// day zero belongs to the previous day.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool validDate(int y, int m, int d) {
    // Years outside 100..9999 are rejected before the month is used as a table index.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int limit = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    return d <= limit;
}

}  // namespace

DateTime DateTime::fromParts(int year, int month, int day, int hour, int minute, int second) {
    int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                   kEpochOffsetDays;
    // There is no range check here: parseIso validates before calling, and other callers must pass
    // valid parts.
    return DateTime(days * kSecondsPerDay + hour * 3600 + minute * 60 + second);
}

std::optional<DateTime> DateTime::parseIso(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int consumed = 0;
    // %n records how many characters were consumed; requiring exactly 10 rejects a date written
    // with a one-digit month or day.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) != 3 || consumed != 10) {
        return std::nullopt;
    }
    if (text.size() > 10) {
        int more = 0;
        if (std::sscanf(text.c_str() + 10, "%c%2d:%2d:%2d%n", &sep, &h, &mi, &s, &more) != 4 ||
            (sep != ' ' && sep != 'T')) {
            return std::nullopt;
        }
        size_t end = 10 + static_cast<size_t>(more);
        // Fractions of a second, as some engines write them, are dropped.
        if (end < text.size() && text[end] == '.') {
            // Fraction digits after '.' are skipped; any other trailing character makes the parse
            // fail below.
            ++end;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        }
        if (end != text.size()) return std::nullopt;
    }
    // Ranges are checked after scanning, because %2d accepts values such as 99 or a leading minus.
    if (!validDate(y, mo, d) || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
        return std::nullopt;
    }
    return fromParts(y, mo, d, h, mi, s);
}

// Floor division keeps secondOfDay within 0..86399 even for instants before day zero.
int64_t DateTime::daysSinceEpoch() const { return floorDiv(seconds_, kSecondsPerDay); }
int64_t DateTime::secondOfDay() const { return seconds_ - daysSinceEpoch() * kSecondsPerDay; }

int DateTime::year() const { return civilFromDays(daysSinceEpoch() + kEpochOffsetDays).year; }
int DateTime::month() const { return civilFromDays(daysSinceEpoch() + kEpochOffsetDays).month; }
int DateTime::day() const { return civilFromDays(daysSinceEpoch() + kEpochOffsetDays).day; }

int DateTime::weekday() const {
    // 1899-12-30 was a Saturday (7).
    int64_t w = (daysSinceEpoch() + 6) % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

DateTime DateTime::dateOnly() const { return DateTime(daysSinceEpoch() * kSecondsPerDay); }

std::string DateTime::toIso() const {
    char buffer[32];
    if (hasTimeOfDay()) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year(), month(), day(),
                      hour(), minute(), second());
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year(), month(), day());
    }
    return buffer;
}

double DateTime::toSerial() const {
    return static_cast<double>(daysSinceEpoch()) +
           static_cast<double>(secondOfDay()) / kSecondsPerDay;
}

DateTime DateTime::fromSerial(double serial) {
    // Flooring keeps negative serials on the earlier day: -0.25 becomes day -1 plus fraction 0.75,
    // i.e. 18:00 on 1899-12-29.
    double days = std::floor(serial);
    double fraction = serial - days;
    // The fraction is rounded to the nearest second, so any sub-second part of a serial is lost.
    return DateTime(static_cast<int64_t>(days) * kSecondsPerDay +
                    static_cast<int64_t>(std::llround(fraction * kSecondsPerDay)));
}

}  // namespace taliv
