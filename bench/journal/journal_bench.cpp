// bench_journal: what the scan journal costs the window thread, and how many scans a second its
// writer keeps without dropping. A "window thread" (this main thread) hands in scan records
// shaped like the console's (a 13-digit code, two description lines, a price, the terminal's
// address) at a steady rate; each hand-in is timed: building the record and recordScan (what the
// journal adds to a scan), and recordScan alone. At the end the queue is flushed and the rows in
// the file are counted against the records handed in and the drops.
//
//   bench_journal --rate R --seconds S [--capacity N]
// Prints one Markdown table row: rate, scans, added cost p50 / p99 / max (µs), recordScan alone
// p50 / p99 (µs), dropped, rows written. Exit status 2 when anything was dropped.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_schema.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

taliv::journal::ScanRecord makeRecord(int i) {
    taliv::journal::ScanRecord record;
    char code[16];
    std::snprintf(code, sizeof code, "789%010d", i);
    record.code = code;
    record.terminal = "192.168.0." + std::to_string(20 + i % 50);
    record.outcome = i % 5 ? taliv::journal::Outcome::Found : taliv::journal::Outcome::NotFound;
    record.text1 = "LEITE INTEGRAL 1L ( x 12";
    record.text2 = "CAIXA COM DOZE UNIDADES";
    record.price = "R$ 30,00 / UN";
    record.serviceMicroseconds = 700 + i % 300;
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    double rate = 2000;
    double seconds = 10;
    size_t capacity = taliv::journal::JournalOptions{}.queueCapacity;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--rate")
            rate = std::atof(argv[i + 1]);
        else if (name == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (name == "--capacity")
            capacity = static_cast<size_t>(std::atol(argv[i + 1]));
    }

    const fs::path folder =
        fs::temp_directory_path() / ("bench_journal_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    taliv::journal::JournalOptions options;
    options.path = (folder / taliv::journal::kJournalFileName).string();
    options.queueCapacity = capacity;
    // The writer's own rate: every record written, none left out by the per-terminal bound.
    options.notFoundCodesPerMinute = 0;
    taliv::journal::Journal journal(options);
    if (!journal.available()) {
        std::fprintf(stderr, "journal not available\n");
        return 1;
    }

    const int scans = static_cast<int>(rate * seconds);
    std::vector<double> addedUs;  // building the record and handing it in
    std::vector<double> callUs;   // recordScan alone
    addedUs.reserve(scans);
    callUs.reserve(scans);
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    auto next = Clock::now();
    for (int i = 0; i < scans; ++i) {
        std::this_thread::sleep_until(next);
        next += period;
        const auto t0 = Clock::now();
        taliv::journal::ScanRecord record = makeRecord(i);
        const auto t1 = Clock::now();
        journal.recordScan(std::move(record));
        const auto t2 = Clock::now();
        addedUs.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
        callUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    journal.flush();
    const uint64_t dropped = journal.dropped();
    journal.close();

    auto reader = taliv::journal::openForReading(options.path);
    taliv::journal::Statement count(reader->handle(), "SELECT count(*) FROM scans");
    count.step();
    const long long rows = count.integer(0);

    std::printf("| %.0f/s | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %llu | %lld |\n", rate, scans,
                percentile(addedUs, 0.5), percentile(addedUs, 0.99), percentile(addedUs, 1.0),
                percentile(callUs, 0.5), percentile(callUs, 0.99),
                static_cast<unsigned long long>(dropped), rows);
    reader.reset();
    fs::remove_all(folder);
    return dropped == 0 && rows == scans ? 0 : 2;
}
