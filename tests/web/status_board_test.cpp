// The board the console's window thread publishes into, and the metrics text read from it: a
// roster over several ticks, scans in the histogram's buckets, the Prometheus lines.
#include "web/status_board.h"

#include <gtest/gtest.h>

#include "tests/support/manual_clock.h"
#include "web/status_metrics.h"

namespace taliv::web {
namespace {

using namespace std::chrono_literals;

TEST(StatusBoard, RosterTicksKeepConnectedSinceAndMarkDepartures) {
    tests::ManualClock clock{"2026-03-01 12:00:00.000"};
    StatusBoard board(clock);
    const TimePoint first = clock.wallNow();
    // The second argument is a running total taken as it stands, not summed: after 0, 4 and 5 the
    // dropped count is 5, not 9.
    board.publishRoster({"10.0.0.10", "10.0.0.9"}, 0);
    clock.advance(1s);
    board.publishRoster({"10.0.0.10"}, 4);
    clock.advance(1s);
    board.publishRoster({"10.0.0.10", "10.0.0.9"}, 5);

    const StatusSnapshot s = board.snapshot();
    ASSERT_EQ(s.terminals.size(), 2u);
    EXPECT_EQ(s.terminals[0].address, "10.0.0.9") << "numeric address order";
    EXPECT_EQ(s.terminals[0].connectedSince, clock.wallNow())
        << "back after a departure: a new start";
    EXPECT_EQ(s.terminals[1].connectedSince, first) << "listed every tick: the first tick";
    EXPECT_EQ(s.terminals[1].lastKeepAlive, clock.wallNow());
    EXPECT_EQ(s.connectedCount(), 2u);
    // Keep-alives add one per listed terminal per tick: 2 + 1 + 2 = 5.
    EXPECT_EQ(s.counters.keepAlivesSent, 5u);
    EXPECT_EQ(s.counters.journalDropped, 5u);

    // An empty roster marks every terminal departed.
    board.publishRoster({}, 5);
    const StatusSnapshot gone = board.snapshot();
    EXPECT_EQ(gone.connectedCount(), 0u);
    EXPECT_EQ(gone.terminals.size(), 2u) << "a departed terminal stays listed, disconnected";
}

// Addresses arrive in slot order, with repeats across ticks and once in a text that is not an IPv4
// address.
TEST(StatusBoard, ARosterInSlotOrderIsKeptInAddressOrderOnceEach) {
    tests::ManualClock clock{"2026-03-01 12:00:00.000"};
    StatusBoard board(clock);
    const std::vector<std::string> ticks[] = {
        {"10.0.0.200", "10.0.0.3", "192.168.1.1", "10.0.0.30"},
        {"10.0.0.3", "9.255.255.255", "10.0.0.200", "10.0.0.30", "192.168.1.1"},
        {"10.0.0.30", "terminal-x", "10.0.0.4", "10.0.0.3"},  // a text that is no IPv4 address
        {"10.0.0.200", "10.0.0.3", "terminal-x", "10.0.0.5"},
    };
    for (const auto& tick : ticks) {
        board.publishRoster(tick, 0);
        clock.advance(1s);
    }
    std::vector<std::string> order;
    for (const TerminalStatus& terminal : board.snapshot().terminals)
        order.push_back(terminal.address);
    EXPECT_EQ(order,
              (std::vector<std::string>{"9.255.255.255", "10.0.0.3", "10.0.0.4", "10.0.0.5",
                                        "10.0.0.30", "10.0.0.200", "192.168.1.1", "terminal-x"}));
    // Only the last tick's four addresses count as connected.
    EXPECT_EQ(board.snapshot().connectedCount(), 4u);
}

TEST(StatusBoard, AThousandDepartedTerminalsAreForgottenOldestFirst) {
    tests::ManualClock clock{"2026-03-01 12:00:00.000"};
    StatusBoard board(clock);
    for (int i = 0; i < 1100; ++i) {
        board.publishRoster({"10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250)}, 0);
        clock.advance(1s);
    }
    const StatusSnapshot s = board.snapshot();
    EXPECT_EQ(s.terminals.size(), 1024u);
    EXPECT_EQ(s.connectedCount(), 1u);
    EXPECT_EQ(s.terminals.front().address, "10.1.0.76") << "the first 76 departed are gone";
}

// The 500 µs scan falls in the 0.0005 bucket, so bucket bounds are inclusive; the -5 µs scan lands
// in the lowest bucket and adds 0 to the sum: 400 + 500 + 501 + 2,000,000 = 2,001,401 µs.
TEST(StatusMetrics, ScansFallInTheirBucketsAndTheTextIsCumulative) {
    StatusBoard board;
    const struct {
        journal::Outcome outcome;
        int64_t microseconds;
    } scans[] = {{journal::Outcome::Found, 400},
                 {journal::Outcome::Found, 500},
                 {journal::Outcome::NotFound, 501},
                 {journal::Outcome::Error, 2'000'000},
                 {journal::Outcome::NotFound, -5}};
    for (const auto& scan : scans)
        board.countScan(scan.outcome, scan.microseconds);
    // One dropped reply shows as taliv_replies_dropped_total 1.
    board.countDroppedReply();
    board.setLinkServer(true, {});
    // A one-address roster gives one keep-alive, and 7 is passed through as the journal's dropped
    // records.
    board.publishRoster({"10.0.0.1"}, 7);

    const std::string text = prometheusText(board.snapshot());
    // Bucket counts are cumulative: le 0.001 holds the three scans below 0.0005 plus the 501 µs
    // one, and only +Inf holds the 2-second scan.
    for (const char* line : {
             "taliv_terminals_connected 1\n",
             "taliv_terminal_server_up 1\n",
             "taliv_scans_total{outcome=\"found\"} 2\n",
             "taliv_scans_total{outcome=\"not_found\"} 2\n",
             "taliv_scans_total{outcome=\"error\"} 1\n",
             "taliv_scan_service_seconds_bucket{le=\"0.0005\"} 3\n",  // -5, 400 and 500 us
             "taliv_scan_service_seconds_bucket{le=\"0.001\"} 4\n",
             "taliv_scan_service_seconds_bucket{le=\"1\"} 4\n",
             "taliv_scan_service_seconds_bucket{le=\"+Inf\"} 5\n",
             "taliv_scan_service_seconds_sum 2.001401\n",
             "taliv_scan_service_seconds_count 5\n",
             "taliv_keepalives_sent_total 1\n",
             "taliv_replies_dropped_total 1\n",
             "taliv_journal_records_dropped_total 7\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

}  // namespace
}  // namespace taliv::web
