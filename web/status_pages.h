// The status page's HTML, in Portuguese, rendered on the server (the pages work without
// scripts; "Consultas" adds a small script that keeps its table current). Every text from the
// journal or the network is escaped, its control characters shown as \r, \n, \xNN.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "web/status_data.h"

namespace taliv::web {

// Text for HTML content and attribute values.
std::string escapeHtml(const std::string& text);

std::string terminalsPage(const StatusSnapshot& now,
                          const std::optional<std::vector<TerminalLine>>& terminals,
                          const std::optional<std::vector<HourCount>>& hours);
// The first codes of the report; when there are more, says how many it shows of how many and
// points to the CSV, which has them all.
std::string notFoundPage(const StatusSnapshot& now, const std::string& since,
                         const journal::Period& period, const std::optional<NotFoundList>& list);
std::string scansPage(const StatusSnapshot& now,
                      const std::optional<std::vector<journal::RecentScan>>& scans);
// The page for a "desde" the server cannot read.
std::string badPeriodPage(const StatusSnapshot& now, const std::string& since);

// A bar chart of the day's scans per hour, inline SVG.
std::string hourChart(const std::vector<HourCount>& hours);

// "Encontrado", "Não encontrado", "Erro".
std::string outcomeText(const std::string& outcome);

}  // namespace taliv::web
