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

// `terminals`: with the journal; without it (nullopt) the live state alone, by `names`.
std::string terminalsPage(const StatusSnapshot& now,
                          const std::optional<std::vector<TerminalLine>>& terminals,
                          const std::optional<std::vector<HourCount>>& hours,
                          const TerminalNames& names = {});
// The first codes of the report; when there are more, says how many it shows of how many and
// points to the CSV, which has them all.
std::string notFoundPage(const StatusSnapshot& now, const std::string& since,
                         const journal::Period& period, const std::optional<NotFoundList>& list,
                         const TerminalNames& names = {});
std::string scansPage(const StatusSnapshot& now,
                      const std::optional<std::vector<journal::RecentScan>>& scans,
                      const TerminalNames& names = {});
// The page for a "desde" the server cannot read.
std::string badPeriodPage(const StatusSnapshot& now, const std::string& since);

// A bar chart of the day's scans per hour, inline SVG.
std::string hourChart(const std::vector<HourCount>& hours);

// A terminal's presence over the last day as a strip of its slots, inline SVG: connected, out,
// both within the slot, or unknown.
std::string availabilityStrip(const journal::PresenceStrip& day);
// The slots of a strip as letters: 'c' connected, 'f' out, 'i' both, '-' unknown.
std::string stripSlots(const journal::PresenceStrip& day);
// "há 45 s", "há 12 min", "há 2 h 5 min", "há 3 dias 4 h".
std::string agoText(TimePoint from, TimePoint now);
// "conectado há 5 min", "desconectado há 2 h", or "desconectado" when it is not known since when.
std::string stateText(const TerminalLine& line, TimePoint now);
// A share 0..1 as the pages show it: "97,5 %".
std::string percentText(double share);

// "Encontrado", "Não encontrado", "Erro".
std::string outcomeText(const std::string& outcome);

}  // namespace taliv::web
