// The status page's data as JSON, for /api/: the same fields the pages show, times as local
// text "YYYY-MM-DD HH:MM:SS", texts from the network as received (invalid UTF-8 replaced).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "web/status_data.h"

namespace taliv::web {

// Each terminal with its address and its name ([Terminais], or the address), the texts the page
// shows ("conectado há 5 min", "97,5 %") and the slots of its availability strip.
std::string terminalsJson(const StatusSnapshot& now,
                          const std::optional<std::vector<TerminalLine>>& terminals,
                          const TerminalNames& names = {});
std::string scansJson(const std::optional<std::vector<journal::RecentScan>>& scans,
                      const TerminalNames& names = {});
// The whole not-found report, written row by row as it is read (nothing held); without a
// journal, "diario": false and no codes.
void writeNotFoundJson(std::ostream& out, const journal::Period& period,
                       journal::SqliteConnection* journal, const TerminalNames& names = {});
std::string hoursJson(const std::optional<std::vector<HourCount>>& hours);
std::string countersJson(const StatusSnapshot& now);

}  // namespace taliv::web
