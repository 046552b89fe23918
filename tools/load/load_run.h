// A whole load run: opens the terminals, learns the answer to each code from one terminal
// scanning them one at a time, then lets every terminal scan at the asked pace and checks each
// answer against the one learned for the code it answers. Single-threaded (one io_context).
#pragma once

#include <iosfwd>

#include "load_options.h"
#include "load_report.h"

namespace tc506m::load {

// Exit codes of the tool.
inline constexpr int kExitPassed = 0;
inline constexpr int kExitFailed = 1;        // something lost or wrong
inline constexpr int kExitNoConnection = 2;  // the server could not be reached

struct LoadResult {
    int exitCode = kExitPassed;
    LoadTotals totals;
    bool ran = false;  // false when the run stopped before scanning (messages on `status`)
};

// Messages for the operator go to `status` (standard error in the tool).
LoadResult runLoad(const LoadOptions& options, std::ostream& status);

}  // namespace tc506m::load
