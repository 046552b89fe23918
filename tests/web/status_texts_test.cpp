// What the pages and the metrics write for the store manager and for Prometheus: per-terminal
// series with escaped labels, "há ..." texts, the availability strip drawn from its slots, and
// names escaped on the pages.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/manual_clock.h"
#include "web/status_json.h"
#include "web/status_metrics.h"
#include "web/status_pages.h"

namespace taliv::web {
namespace {

using namespace std::chrono_literals;

// The second roster, 90 s after the first, drops 10.0.0.2. That address is therefore down, and its
// last-seen time is the first roster's.
TEST(StatusTexts, EachTerminalIsASeriesLabelledByItsNameEscaped) {
    tests::ManualClock clock{"2026-03-01 12:00:00.000"};
    StatusBoard board(clock);
    board.publishRoster({"10.0.0.1", "10.0.0.2", "10.0.0.3"}, 0);
    clock.advance(90s);
    board.publishRoster({"10.0.0.1", "10.0.0.3"}, 0);
    TerminalNames names;
    names.set("10.0.0.1", "Corredor 3");
    names.set("10.0.0.2", "Caixa \"A\" \\ 2");
    names.set("10.0.0.9", "Açougue");  // named, not seen since the start
    // 10 not-found scans out of 40 give the ratio 0.2500, written with four decimals.
    const std::string text = prometheusText(board.snapshot(), names, RecentScanCounts{40, 10});
    for (const char* line : {
             "taliv_terminal_up{terminal=\"Corredor 3\",address=\"10.0.0.1\"} 1\n",
             "taliv_terminal_up{terminal=\"Caixa \\\"A\\\" \\\\ 2\",address=\"10.0.0.2\"} 0\n",
             "taliv_terminal_up{terminal=\"10.0.0.3\",address=\"10.0.0.3\"} 1\n",
             "taliv_terminal_up{terminal=\"Açougue\",address=\"10.0.0.9\"} 0\n",
             "taliv_terminal_last_seen_timestamp_seconds{terminal=\"Corredor 3\","
             "address=\"10.0.0.1\"} 1772366490.000\n",
             "taliv_terminal_last_seen_timestamp_seconds{terminal=\"Caixa \\\"A\\\" \\\\ 2\","
             "address=\"10.0.0.2\"} 1772366400.000\n",
             "# TYPE taliv_build_info gauge\n",
             "taliv_journal_hour_scans 40\n",
             "taliv_journal_hour_not_found_ratio 0.2500\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // Never seen, it has no time it was last seen.
    EXPECT_EQ(text.find("last_seen_timestamp_seconds{terminal=\"Açougue\""), std::string::npos)
        << text;
    EXPECT_EQ(labelValue("a\nb"), "a\\nb");
    // Without a journal its metrics are left out rather than shown as zero.
    EXPECT_EQ(prometheusText(board.snapshot(), names).find("taliv_journal_hour"),
              std::string::npos);
}

TEST(StatusTexts, HowLongAgoInWordsAndSharesWithADecimalComma) {
    // Minutes and hours are truncated, not rounded: 3599 s gives 59 min, and 7500 s is 2 h plus
    // 300 s, so "2 h 5 min". A zero smaller unit is left out, as in 3600 s giving "1 h". Days take
    // the plural from two on.
    const TimePoint now = *journal::parseUtcText("2026-03-01 12:00:00");
    static const struct {
        std::chrono::seconds ago;
        const char* text;
    } cases[] = {
        {0s, "há 0 s"},
        {59s, "há 59 s"},
        {60s, "há 1 min"},
        {3599s, "há 59 min"},
        {3600s, "há 1 h"},
        {7500s, "há 2 h 5 min"},
        {86399s, "há 23 h 59 min"},
        {86400s, "há 1 dia"},
        {90000s, "há 1 dia 1 h"},
        {3 * 86400s, "há 3 dias"},
        {-5s, "há 0 s"},  // a clock set back: never negative
    };
    for (const auto& c : cases)
        EXPECT_EQ(agoText(now - c.ago, now), c.text) << c.ago.count();
    // One decimal, a decimal comma and " %". 0.0004 is 0.04 % and shows as "0,0 %".
    EXPECT_EQ(percentText(0.975), "97,5 %");
    EXPECT_EQ(percentText(1.0), "100,0 %");
    EXPECT_EQ(percentText(0.0004), "0,0 %");
    TerminalLine line;
    line.connected = false;
    EXPECT_EQ(stateText(line, now), "desconectado") << "never seen: no time to tell";
    line.lastSeen = now - 7200s;
    EXPECT_EQ(stateText(line, now), "desconectado há 2 h");
    // A connected line is timed from connectedSince, not from lastSeen, which here is still two
    // hours back.
    line.connected = true;
    line.connectedSince = now - 300s;
    EXPECT_EQ(stateText(line, now), "conectado há 5 min");
}

TEST(StatusTexts, TheStripDrawsOneRectangleForEachRunOfSlotsAlike) {
    journal::PresenceStrip day;
    // Per slot: fully connected gives c, half and half gives i, fully out gives f, nothing
    // recorded gives -. A slot partly connected with no outage, 0.2 here, still gives c.
    day.connected = {1, 1, 0.5, 0, 0, 0.2};
    day.out = {0, 0, 0.5, 1, 0, 0};
    day.availability = 0.7;
    day.outages = 1;
    EXPECT_EQ(stripSlots(day), "ccif-c");
    const std::string svg = availabilityStrip(day);
    // The viewBox is as wide as the slot count, 6, and 4 high. The leading run cc becomes one
    // rectangle 2 wide at x 0. The label reads 0.7 as "70,0 %" and counts 1 outage as "1 queda".
    EXPECT_EQ(svg,
              "<svg class=\"faixa\" viewBox=\"0 0 6 4\" preserveAspectRatio=\"none\" role=\"img\" "
              "aria-label=\"Últimas 24 horas: conectado 70,0 % do tempo, 1 queda\" "
              "data-faixa=\"ccif-c\"><title>Últimas 24 horas: conectado 70,0 % do tempo, 1 queda"
              "</title><rect class=\"f-c\" x=\"0\" width=\"2\" height=\"4\"/><rect class=\"f-i\" "
              "x=\"2\" width=\"1\" height=\"4\"/><rect class=\"f-f\" x=\"3\" width=\"1\" "
              "height=\"4\"/><rect class=\"f--\" x=\"4\" width=\"1\" height=\"4\"/><rect "
              "class=\"f-c\" x=\"5\" width=\"1\" height=\"4\"/></svg>");
    journal::PresenceStrip unknown;
    unknown.connected.assign(3, 0.0);
    unknown.out.assign(3, 0.0);
    // A strip with nothing recorded in any slot says "sem registro".
    EXPECT_NE(availabilityStrip(unknown).find("sem registro"), std::string::npos);
}

TEST(StatusTexts, NamesAreEscapedOnThePagesAndKeptAsTextInTheJson) {
    tests::ManualClock clock{"2026-03-01 12:00:00.000"};
    StatusBoard board(clock);
    board.publishRoster({"10.0.0.1", "10.0.0.2"}, 0);
    TerminalNames names;
    names.set("10.0.0.1", "<script>alert(\"x\")</script> & 'y'");
    const StatusSnapshot now = board.snapshot();
    // Page and JSON are built from the same snapshot, taken at the roster's instant, so the
    // connected time is 0 s.
    const std::string page = terminalsPage(now, std::nullopt, std::nullopt, names);
    // On the page, <, >, ", & and ' become &lt;, &gt;, &quot;, &amp; and &#39;.
    EXPECT_NE(page.find("<span class=\"nome\">&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; "
                        "&amp; &#39;y&#39;</span> <small class=\"endereco\">10.0.0.1</small>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"nome\">10.0.0.2</span></h3>"), std::string::npos)
        << "an address without a name shows the address, once";
    // The page holds no "refresh" anywhere.
    EXPECT_EQ(page.find("refresh"), std::string::npos);
    // The JSON keeps the name as raw text, and its terminals follow the roster's order.
    const auto json = nlohmann::json::parse(terminalsJson(now, std::nullopt, names));
    EXPECT_EQ(json["terminais"][0]["nome"], "<script>alert(\"x\")</script> & 'y'");
    EXPECT_EQ(json["terminais"][1]["nome"], "10.0.0.2");
    EXPECT_EQ(json["terminais"][0]["situacao"], "conectado há 0 s");
}

}  // namespace
}  // namespace taliv::web
