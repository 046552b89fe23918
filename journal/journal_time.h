// The journal's times: UTC wall-clock instants (a Clock's wallNow), stored as sortable text with
// milliseconds ("2026-12-13 14:05:09.042").
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace taliv::journal {

using TimePoint = std::chrono::system_clock::time_point;

// "YYYY-MM-DD HH:MM:SS.mmm" in UTC.
std::string utcText(TimePoint at);
// The reverse; the milliseconds are optional. Empty on anything else.
std::optional<TimePoint> parseUtcText(const std::string& text);

}  // namespace taliv::journal
