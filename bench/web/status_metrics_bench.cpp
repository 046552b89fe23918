// bench_status_metrics: how many /metrics requests per second the status page answers. The real
// StatusServer (its acceptor and worker pool) serves a board holding N connected terminals and
// some scans; C client threads, each on one kept-alive connection, ask for /metrics for S seconds.
//
//   bench_status_metrics [--terminals N] [--clients C] [--seconds S] [--path /metrics]
// Prints one Markdown table row: path, terminals, clients, requests, requests per second, and
// the p50 and p99 of a request's time in milliseconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/status_board.h"
#include "web/status_page.h"

namespace {

using Clock = std::chrono::steady_clock;

double percentile(std::vector<double>& values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[rank];
}

}  // namespace

int main(int argc, char** argv) {
    int terminals = 100;
    int clients = 4;
    double seconds = 5;
    std::string path = "/metrics";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--terminals")
            terminals = std::atoi(argv[i + 1]);
        else if (name == "--clients")
            clients = std::atoi(argv[i + 1]);
        else if (name == "--seconds")
            seconds = std::atof(argv[i + 1]);
        else if (name == "--path")
            path = argv[i + 1];
    }

    taliv::web::StatusBoard board;
    std::vector<std::string> listed;
    for (int t = 0; t < terminals; ++t)
        listed.push_back("10.0." + std::to_string(t / 250) + "." + std::to_string(t % 250 + 1));
    board.publishRoster(listed, 0);
    for (int s = 0; s < 1000; ++s)
        board.countScan(s % 7 ? taliv::journal::Outcome::Found : taliv::journal::Outcome::NotFound,
                        300 + s);

    taliv::InstallationSettings settings;
    settings.webPort = 0;
    std::string line;
    auto page = taliv::web::startStatusPage(settings, board, {}, line);
    if (!page) {
        std::fprintf(stderr, "%s\n", line.c_str());
        return 1;
    }
    const int port = page->server().port();

    std::atomic<bool> running{true};
    std::mutex mutex;
    std::vector<double> times;
    int failures = 0;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            httplib::Client http("127.0.0.1", port);
            http.set_keep_alive(true);
            std::vector<double> mine;
            int failed = 0;
            while (running.load()) {
                const auto before = Clock::now();
                auto answer = http.Get(path);
                if (!answer || answer->status != 200) {
                    ++failed;
                    continue;
                }
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            }
            std::lock_guard lock(mutex);
            times.insert(times.end(), mine.begin(), mine.end());
            failures += failed;
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    running = false;
    for (std::thread& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("| %s | %d | %d | %zu | %.0f | %.3f | %.3f |\n", path.c_str(), terminals, clients,
                times.size(), static_cast<double>(times.size()) / elapsed, percentile(times, 0.50),
                percentile(times, 0.99));
    if (failures)
        std::fprintf(stderr, "%d requests failed\n", failures);
    return failures ? 1 : 0;
}
