/*
 * Converts instants to and from the journal's stored text, always in UTC with whole milliseconds,
 * so that stored times sort as text and read back to the same millisecond.
 */
#include "journal/journal_time.h"

#include <cstdio>
#include <ctime>

namespace taliv::journal {

std::string utcText(TimePoint at) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
    auto seconds = static_cast<time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    // Before the epoch the remainder is negative: -1 ms gives seconds 0 and millis -1, which
    // become second -1 and 999, so 23:59:59.999 of the day before.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  millis);
    return text;
}

std::optional<TimePoint> parseUtcText(const std::string& text) {
    std::tm parts{};
    int millis = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed) != 6)
        return std::nullopt;
    const std::string rest = text.substr(static_cast<size_t>(consumed));
    // Anything after the seconds must be exactly a dot and three digits, so ".5" or other trailing
    // text fails.
    if (!rest.empty()) {
        int extra = 0;
        if (rest.size() != 4 || std::sscanf(rest.c_str(), ".%3d%n", &millis, &extra) != 1 ||
            extra != 4)
            return std::nullopt;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // timegm reads the fields as UTC, as gmtime_r wrote them.
    const time_t seconds = timegm(&parts);
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(millis);
}

}  // namespace taliv::journal
