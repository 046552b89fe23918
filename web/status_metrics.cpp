/*
 * Builds the /metrics body by appending to one string: family writes a HELP and TYPE header,
 * sample a series line, and labelValue escapes every label value taken from text. The per-terminal
 * series are built in their own strings first, then each is appended right after its family's
 * header so its samples stay grouped under it. The histogram turns the board's per-bucket counts
 * into the cumulative buckets the format requires.
 */
#include "web/status_metrics.h"

#include <cstdio>
#include <set>

namespace taliv::web {
namespace {

void family(std::string& out, const char* name, const char* type, const char* help) {
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

void sample(std::string& out, const std::string& name, uint64_t value) {
    out += name + " " + std::to_string(value) + "\n";
}

std::string seconds(TimePoint at) {
    char text[48];
    // Seconds since the epoch with three decimals, from the time point cut to whole milliseconds:
    // 1.5 s gives "1.500".
    std::snprintf(
        text, sizeof text, "%.3f",
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count()) /
            1000.0);
    return text;
}

// A terminal's series labels: its name (or address) and its address.
std::string terminalLabels(const std::string& name, const std::string& address) {
    return "{terminal=\"" + labelValue(name) + "\",address=\"" + labelValue(address) + "\"}";
}

}  // namespace

std::string labelValue(const std::string& text) {
    std::string out;
    // Backslash and double quote get a backslash in front and are kept; a line feed becomes the
    // two characters \n. For example a"b becomes a\"b.
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string prometheusText(const StatusSnapshot& now, const TerminalNames& names,
                           const std::optional<RecentScanCounts>& lastHour) {
    const StatusCounters& c = now.counters;
    std::string out;
    family(out, "taliv_build_info", "gauge", "The console's version; always 1.");
    // The version comes from the TALIV_VERSION macro and is escaped like any label value.
    out += std::string("taliv_build_info{version=\"") + labelValue(TALIV_VERSION) + "\"} 1\n";
    family(out, "taliv_terminals_connected", "gauge", "Terminals listed by the last roster tick.");
    sample(out, "taliv_terminals_connected", now.connectedCount());
    family(out, "taliv_terminal_server_up", "gauge", "1 while the terminal server runs.");
    sample(out, "taliv_terminal_server_up", now.linkServerUp ? 1 : 0);
    // One series per terminal listed since the start: as many as the board remembers (1024);
    // and one for each terminal the store named that has not been listed since the start, down
    // (it was expected and is not there: a terminal off while the console restarted).
    std::string terminalUp;
    std::string lastSeen;
    // Addresses the board remembers, so that named terminals missing from it can get a series of
    // their own.
    std::set<std::string> listed;
    for (const TerminalStatus& t : now.terminals) {
        listed.insert(t.address);
        const std::string labels = terminalLabels(names.shown(t.address), t.address);
        // A remembered terminal that has left reports 0 rather than dropping out.
        terminalUp += "taliv_terminal_up" + labels + (t.connected ? " 1\n" : " 0\n");
        // Only terminals with a lastSeen get a timestamp series.
        if (t.lastSeen) {
            lastSeen += "taliv_terminal_last_seen_timestamp_seconds" + labels + " " +
                        seconds(*t.lastSeen) + "\n";
        }
    }
    for (const auto& [address, name] : names.all()) {
        // Named but not listed since the start: reported down, labelled with its stored name.
        if (!listed.count(address)) {
            terminalUp += "taliv_terminal_up" + terminalLabels(name, address) + " 0\n";
        }
    }
    family(out, "taliv_terminal_up", "gauge",
           "1 while the terminal is connected, 0 once it left or, named, while not yet seen; by "
           "name and address.");
    out += terminalUp;
    family(out, "taliv_terminal_last_seen_timestamp_seconds", "gauge",
           "When the roster last listed the terminal, in seconds since the epoch.");
    out += lastSeen;
    family(out, "taliv_scans_total", "counter", "Scans answered, by outcome.");
    sample(out, "taliv_scans_total{outcome=\"found\"}", c.scansFound);
    sample(out, "taliv_scans_total{outcome=\"not_found\"}", c.scansNotFound);
    sample(out, "taliv_scans_total{outcome=\"error\"}", c.scansError);

    family(out, "taliv_scan_service_seconds", "histogram",
           "Time from taking a scanned code to the last record of its answer.");
    uint64_t cumulative = 0;
    char bound[32];
    // Counts become cumulative: per-bucket 2, 3, 0 give 2, 5, 5. %g writes 0.0005 as 0.0005 and
    // 1.0 as 1.
    for (std::size_t i = 0; i < kServiceBuckets.size(); ++i) {
        cumulative += c.serviceBuckets[i];
        std::snprintf(bound, sizeof bound, "%g", kServiceBuckets[i]);
        sample(out, std::string("taliv_scan_service_seconds_bucket{le=\"") + bound + "\"}",
               cumulative);
    }
    // Adding the overflow bucket makes +Inf the count of every scan, which is reused for _count.
    cumulative += c.serviceBuckets.back();
    sample(out, "taliv_scan_service_seconds_bucket{le=\"+Inf\"}", cumulative);
    char sum[64];
    // The sum is in seconds with six decimals, the microsecond resolution of the counter.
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
    // Without a journal both hour families are left out, headers included.
    if (lastHour) {
        family(out, "taliv_journal_hour_scans", "gauge",
               "Scans the journal recorded in the last hour.");
        sample(out, "taliv_journal_hour_scans", static_cast<uint64_t>(lastHour->scans));
        family(out, "taliv_journal_hour_not_found_ratio", "gauge",
               "Share of the last hour's journaled scans that were not found (0 without scans).");
        char ratio[32];
        // 3 not found of 40 scans print 0.0750; zero scans print 0.0000 instead of dividing by
        // zero.
        std::snprintf(ratio, sizeof ratio, "%.4f",
                      lastHour->scans > 0 ? static_cast<double>(lastHour->notFound) /
                                                static_cast<double>(lastHour->scans)
                                          : 0.0);
        out += std::string("taliv_journal_hour_not_found_ratio ") + ratio + "\n";
    }
    return out;
}

}  // namespace taliv::web
