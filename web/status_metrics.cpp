#include "web/status_metrics.h"

#include <cstdio>

namespace taliv::web {
namespace {

void family(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void sample(std::string& out, const std::string& name, uint64_t value) {
    out += name + " " + std::to_string(value) + "\n";
}

}  // namespace

std::string prometheusText(const StatusSnapshot& now) {
    const StatusCounters& c = now.counters;
    std::string out;
    family(out, "taliv_terminals_connected", "gauge", "Terminals listed by the last roster tick.");
    sample(out, "taliv_terminals_connected", now.connectedCount());
    family(out, "taliv_terminal_server_up", "gauge", "1 while the terminal server runs.");
    sample(out, "taliv_terminal_server_up", now.linkServerUp ? 1 : 0);
    family(out, "taliv_scans_total", "counter", "Scans answered, by outcome.");
    sample(out, "taliv_scans_total{outcome=\"found\"}", c.scansFound);
    sample(out, "taliv_scans_total{outcome=\"not_found\"}", c.scansNotFound);
    sample(out, "taliv_scans_total{outcome=\"error\"}", c.scansError);

    family(out, "taliv_scan_service_seconds", "histogram",
           "Time from taking a scanned code to the last record of its answer.");
    uint64_t cumulative = 0;
    char bound[32];
    for (std::size_t i = 0; i < kServiceBuckets.size(); ++i) {
        cumulative += c.serviceBuckets[i];
        std::snprintf(bound, sizeof bound, "%g", kServiceBuckets[i]);
        sample(out, std::string("taliv_scan_service_seconds_bucket{le=\"") + bound + "\"}",
               cumulative);
    }
    cumulative += c.serviceBuckets.back();
    sample(out, "taliv_scan_service_seconds_bucket{le=\"+Inf\"}", cumulative);
    char sum[64];
    std::snprintf(sum, sizeof sum, "%.6f", static_cast<double>(c.serviceMicrosecondsSum) / 1e6);
    out += std::string("taliv_scan_service_seconds_sum ") + sum + "\n";
    sample(out, "taliv_scan_service_seconds_count", cumulative);

    family(out, "taliv_keepalives_sent_total", "counter", "Keep-alives sent to terminals.");
    sample(out, "taliv_keepalives_sent_total", c.keepAlivesSent);
    family(out, "taliv_replies_dropped_total", "counter",
           "Terminal replies the console took and could not use.");
    sample(out, "taliv_replies_dropped_total", c.repliesDropped);
    family(out, "taliv_journal_records_dropped_total", "counter",
           "Scan journal records dropped (full queue or failed write).");
    sample(out, "taliv_journal_records_dropped_total", c.journalDropped);
    return out;
}

}  // namespace taliv::web
