/*
 * Machine implementations of the clock interface, and conversions between a system_clock instant
 * and a local DateTime; both directions follow the C library's time-zone rules.
 */
#include "platform/clock.h"

#include <ctime>

namespace taliv {

std::chrono::steady_clock::time_point SystemClock::monotonicNow() {
    return std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point SystemClock::wallNow() {
    return std::chrono::system_clock::now();
}

DateTime SystemClock::localNow() {
    return localDateTime(wallNow());
}

Clock& systemClock() {
    // A single function-local static, built on the first call and returned by every later one.
    static SystemClock clock;
    return clock;
}

DateTime localDateTime(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    // localtime_r is the reentrant form, so conversions on other threads do not share the C
    // library's static result.
    localtime_r(&seconds, &local);
    return DateTime::fromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec);
}

std::chrono::system_clock::time_point instantOf(const DateTime& local) {
    std::tm parts{};
    parts.tm_year = local.year() - 1900;
    parts.tm_mon = local.month() - 1;
    parts.tm_mday = local.day();
    parts.tm_hour = local.hour();
    parts.tm_min = local.minute();
    parts.tm_sec = local.second();
    // tm_isdst -1 lets mktime decide whether daylight saving applies to that local time, instead
    // of assuming either way.
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

}  // namespace taliv
