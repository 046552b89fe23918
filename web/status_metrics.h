// /metrics in the Prometheus text format (version 0.0.4): terminals connected, scans by outcome,
// the service-time histogram, keep-alives sent, replies dropped, journal records dropped and
// whether the terminal server runs. Counters run from the console's start.
#pragma once

#include <string>

#include "web/status_board.h"

namespace taliv::web {

std::string prometheusText(const StatusSnapshot& now);

}  // namespace taliv::web
