/*
 * Turns a run's totals into its one report line: reportLine takes the largest latency directly,
 * the median and 99th percentile through percentile, and the rate as right answers per second over
 * the run's measured seconds.
 */
#include "load_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tc506m::load {

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    // Nearest rank, e.g. 4 values at p 0.5: rank ceil(2.0) = 2, index 1, the second smallest; the
    // clamp keeps a tiny p from giving rank 0 and index -1.
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
    const auto index = std::clamp<std::size_t>(rank, 1, values.size()) - 1;
    // values is a by-value copy, so reordering it with nth_element leaves the caller's latencies
    // untouched.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                     values.end());
    return values[index];
}

std::string reportLine(const LoadTotals& t) {
    const double max =
        t.latenciesMs.empty() ? 0 : *std::max_element(t.latenciesMs.begin(), t.latenciesMs.end());
    // seconds stays 0 when no answer was right, and the rate is then reported as 0 rather than
    // divided by zero.
    const double rate = t.seconds > 0 ? static_cast<double>(t.answered) / t.seconds : 0;
    char line[256];
    std::snprintf(line, sizeof line,
                  "answered=%lld lost=%lld wrong=%lld p50_ms=%.3f p99_ms=%.3f max_ms=%.3f "
                  "rate=%.1f",
                  static_cast<long long>(t.answered), static_cast<long long>(t.lost),
                  static_cast<long long>(t.wrong), percentile(t.latenciesMs, 0.50),
                  percentile(t.latenciesMs, 0.99), max, rate);
    return line;
}

}  // namespace tc506m::load
