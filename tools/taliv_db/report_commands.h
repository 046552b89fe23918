// taliv-db report not-found|scans|terminals: the manager's reports from the scan journal in the
// current folder, as aligned columns or CSV. `now` is the end of the period.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "journal/journal_reports.h"
#include "journal/journal_time.h"
#include "tools/taliv_db/commands.h"

namespace taliv::tools {

extern const char* const kReportUsage;
extern const char* const kReportSummary;

int runReport(const std::vector<std::string>& args, ToolContext& context);
// The same, with the clock's time as the end of the period (tests).
int runReportAt(const std::vector<std::string>& args, ToolContext& context, journal::TimePoint now);

using journal::parseSince;

}  // namespace taliv::tools
