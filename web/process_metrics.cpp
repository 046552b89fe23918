/*
 * Builds Prometheus-style process metrics text from /proc and getrlimit: CPU time, memory sizes
 * and start time from /proc/self/stat, open descriptors by counting /proc/self/fd, and the
 * descriptor limit. A metric is written only when its source reads cleanly, so a missing or odd
 * source leaves that metric out instead of failing the whole text.
 */
#include "web/process_metrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace taliv::web {
namespace {

// Appends one metric with its HELP and TYPE lines; %.17g prints enough digits for the double to be
// read back exactly.
void metric(std::string& out, const char* name, const char* type, const char* help, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" +
           name + " " + text + "\n";
}

// The fields of /proc/self/stat after the command name (which may hold blanks and parentheses):
// fields[0] is the state, field 3 of proc(5).
std::vector<std::string> statFields() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line))
        return {};
    // The last ')' ends the command name, so a name like "a) b" does not shift the fields that
    // follow.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream rest(line.substr(close + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// The boot time, in seconds since the epoch.
std::optional<double> bootTime() {
    std::ifstream in("/proc/stat");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("btime ", 0) == 0)
            return std::stod(line.substr(6));
    }
    return std::nullopt;
}

}  // namespace

std::string processMetricsText() {
    std::string out;
    const std::vector<std::string> fields = statFields();
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    // proc(5): utime 14, stime 15, starttime 22, vsize 23, rss 24; fields[0] is field 3.
    if (fields.size() >= 22 && ticks > 0) {
        try {
            // fields[11] and fields[12] are utime and stime in clock ticks: 250 + 50 ticks at 100
            // ticks per second give 3 seconds.
            const double cpu = (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
            metric(out, "process_cpu_seconds_total", "counter",
                   "Total user and system CPU time spent in seconds.", cpu);
            metric(out, "process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.",
                   std::stod(fields[20]));
            metric(out, "process_resident_memory_bytes", "gauge", "Resident memory size in bytes.",
                   std::stod(fields[21]) * static_cast<double>(sysconf(_SC_PAGESIZE)));
            if (const auto boot = bootTime()) {
                // starttime is ticks after boot, so boot 1000 plus 500 ticks at 100 per second
                // gives 1005.
                metric(out, "process_start_time_seconds", "gauge",
                       "Start time of the process since unix epoch in seconds.",
                       *boot + std::stod(fields[19]) / ticks);
            }
        } catch (const std::exception&) {
            // A field that is no number: these metrics are left out.
        }
    }
    std::error_code error;
    double open = 0;
    for (std::filesystem::directory_iterator fd("/proc/self/fd", error), end; !error && fd != end;
         fd.increment(error))
        ++open;
    // A listing error midway drops the metric instead of reporting a partial count.
    if (!error) {
        metric(out, "process_open_fds", "gauge", "Number of open file descriptors.", open);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        metric(out, "process_max_fds", "gauge", "Maximum number of open file descriptors.",
               limit.rlim_cur == RLIM_INFINITY ? -1.0 : static_cast<double>(limit.rlim_cur));
    }
    return out;
}

}  // namespace taliv::web
