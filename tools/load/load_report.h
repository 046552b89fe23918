// What a load run found and the one line it ends with:
//   answered=A lost=L wrong=W p50_ms=.. p99_ms=.. max_ms=.. rate=..
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tc506m::load {

struct LoadTotals {
    std::int64_t answered = 0;  // right answers, on the terminal that scanned, in its order
    std::int64_t lost = 0;      // scans with no answer
    std::int64_t wrong = 0;     // answers that were not the one due, cut short, or unasked for
    std::vector<double> latenciesMs;  // of the right answers: scan sent to last record received
    double seconds = 0;               // first scan sent to last answer received

    bool passed() const { return lost == 0 && wrong == 0; }
};

// Nearest-rank percentile (0 < p <= 1); 0 for no values.
double percentile(std::vector<double> values, double p);
std::string reportLine(const LoadTotals& totals);

}  // namespace tc506m::load
