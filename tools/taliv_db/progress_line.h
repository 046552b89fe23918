// "12345 linhas, 40%" on one line of a terminal, rewritten in place, once an import has taken
// more than a second; nothing when standard error is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace taliv::tools {

class ProgressLine {
  public:
    // total: what 100% is (bytes of a file, rows of a database); 0 when unknown.
    ProgressLine(std::ostream& err, int64_t total);

    void operator()(int64_t rows, int64_t done);
    // Ends the line when one was shown.
    void finish();

  private:
    std::ostream& err_;
    int64_t total_;
    bool onTerminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace taliv::tools
