/*
 * Rewrites one progress line in place with '\r' on the given stream. It writes only when standard
 * error is a terminal and at least a second has passed since construction. finish() closes the
 * line with a newline only if something was shown.
 */
#include "tools/taliv_db/progress_line.h"

#include <unistd.h>

#include <algorithm>

#include "platform/clock.h"

namespace taliv::tools {

ProgressLine::ProgressLine(std::ostream& err, int64_t total)
    : err_(err),
      total_(total),
      onTerminal_(isatty(STDERR_FILENO) == 1),
      start_(systemClock().monotonicNow()) {}

void ProgressLine::operator()(int64_t rows, int64_t done) {
    if (!onTerminal_ || systemClock().monotonicNow() - start_ < std::chrono::seconds(1))
        return;
    err_ << "\r" << rows << " linhas";
    if (total_ > 0)
        err_ << ", " << std::min<int64_t>(100, done * 100 / total_) << "%";
    err_ << std::flush;
    shown_ = true;
}

void ProgressLine::finish() {
    if (shown_)
        err_ << "\n";
    shown_ = false;
}

}  // namespace taliv::tools
