// The standard process metrics of Prometheus' client libraries, read from /proc for this
// process: CPU time, resident and virtual memory, open and maximum file descriptors, and the
// start time. A file that cannot be read leaves its metrics out.
#pragma once

#include <string>

namespace taliv::web {

std::string processMetricsText();

}  // namespace taliv::web
