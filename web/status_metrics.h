// /metrics in the Prometheus text format (version 0.0.4): the build, terminals connected and
// each terminal's state, scans by outcome, the service-time histogram, keep-alives sent,
// replies dropped, journal records dropped, the journal's share of not-found scans in the last
// hour, and whether the terminal server runs. Counters run from the console's start.
#pragma once

#include <optional>
#include <string>

#include "settings/terminal_names.h"
#include "web/status_board.h"
#include "web/status_data.h"

namespace taliv::web {

// A label value as the text format writes it: backslash, double quote and line feed escaped.
std::string labelValue(const std::string& text);

// `lastHour`: the journal's scans of the last hour; nullopt without a journal (its metrics are
// then left out).
std::string prometheusText(const StatusSnapshot& now, const TerminalNames& names = {},
                           const std::optional<RecentScanCounts>& lastHour = std::nullopt);

}  // namespace taliv::web
