#include "platform/clock.h"

#include <ctime>

namespace taliv {

std::chrono::steady_clock::time_point SystemClock::monotonicNow() {
    return std::chrono::steady_clock::now();
}

DateTime SystemClock::localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return DateTime::fromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec);
}

}  // namespace taliv
