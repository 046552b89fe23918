// A terminal over WebSocket against the servidor-tc506m process and the demo database: for every
// code of the table, the frames it receives are exactly those the virtual terminal receives over
// TCP for the same code, in the same order; and the roster lists it by its address.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console_with_websocket.h"
#include "display_commands.h"
#include "frame.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_console.h"
#include "websocket_peer.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;
using sc504::protocol::Kind;
using sc504::testing::WebSocketPeer;
using tests::builtProgram;
using tests::ChildProcess;
using tests::waitUntil;
using namespace std::chrono_literals;

// The line the virtual terminal prints for a display frame.
std::string lineOf(const sc504::protocol::Frame& frame) {
    if (frame.kind == Kind::ClearDisplay)
        return tc506m::clearLine(sc504::protocol::readInt32(frame.payload));
    if (frame.kind == Kind::Text)
        return tc506m::textLine(tc506m::decodeTextCommand(frame.payload));
    return "kind " + std::to_string(static_cast<int>(frame.kind));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class WebSocketTerminal : public tests::InstalledConsoleTest {
  protected:
    WebSocketTerminal() : InstalledConsoleTest("e2e-ws") {
        setVariable("SC504_WS_PORT_FILE", webSocketPortFile_.string());
    }

    const fs::path webSocketPortFile_ = folder_ / "sc504-ws.port";
};

TEST_F(WebSocketTerminal, ReceivesExactlyTheFramesATcpTerminalReceivesForTheSameCode) {
    ASSERT_EQ(talivDb({"demo", "--file", "TALIV.MDB"}).status, 0);
    std::string log;
    std::uint16_t webSocketPort = 0;
    auto started = tests::startConsoleWithWebSocket(options, webSocketPort, log);
    ASSERT_TRUE(started) << log;
    ChildProcess& console = *started;
    const std::string server = linkAddress();

    EXPECT_EQ(tests::portNamedIn(webSocketPortFile_), webSocketPort)
        << "the port file names the WebSocket port";
    WebSocketPeer browser(webSocketPort, "127.0.0.3");
    ASSERT_TRUE(browser.upgraded());
    ASSERT_TRUE(browser.hello());
    EXPECT_TRUE(waitUntil([&] {
        log += console.takeOutput();
        return log.find("\n127.0.0.3\n") != std::string::npos;
    })) << "the roster lists the WebSocket terminal by its address\n"
        << log;

    const char* const codes[] = {"1001",          "123",     "7891000053508", "17891000053505",
                                 "123001M",       "123002g", "TAP150200045",  "SER000123",
                                 "2004200012502", "3001",    "0000000000000"};
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        const auto tcp = tests::runProgram(
            builtProgram("tc506m-terminal"),
            {"--server", server, "--bind", "127.0.0.2", "--answers", "1", "--scan", code}, options);
        ASSERT_EQ(tcp.status, 0) << tcp.err;
        const auto expected = linesOf(tcp.out);
        ASSERT_GE(expected.size(), 2u) << tcp.out;

        ASSERT_TRUE(browser.scan(code));
        std::vector<std::string> got;
        while (got.size() < expected.size()) {
            const auto frame = browser.readCommand(10s);
            if (!frame)
                break;
            got.push_back(lineOf(*frame));
        }
        EXPECT_EQ(got, expected);
    }
    // Nothing beyond the answers (keep-alives aside).
    EXPECT_FALSE(browser.readCommand(500ms));

    EXPECT_EQ(tests::stopConsole(console), 0);
}

// The console tells the library its status page's port (here the system's choice) and the
// origins of [Web] Origens: those pages' scripts, and terminals that are no page, are let in.
TEST_F(WebSocketTerminal, OnlyTheConsolesOwnPagesAndTheListedOnesOpenALink) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    writeSettings("[Web]\nPorta=0\nOrigens=https://loja.example, http://caixa.example:8080\n");
    std::string log;
    std::uint16_t webSocketPort = 0;
    auto console = tests::startConsoleWithWebSocket(options, webSocketPort, log);
    ASSERT_TRUE(console) << log;
    std::smatch page;
    const std::regex where(R"(Página de status: http://127\.0\.0\.1:(\d+)/)");
    ASSERT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return std::regex_search(log, page, where);
    })) << log;
    const std::string pagePort = page[1].str();

    const struct {
        std::string origin;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:" + pagePort, true},
        {"", true},
        {"https://loja.example", true},
        {"http://caixa.example:8080", true},
        {"https://127.0.0.1:" + pagePort, false},
        {"http://127.0.0.1:" + std::to_string(webSocketPort), false},
        {"http://golpe.example:" + pagePort, false},
    };
    for (const auto& c : cases) {
        WebSocketPeer peer(webSocketPort, "127.0.0.3", true, "/", c.origin);
        EXPECT_EQ(peer.upgraded(), c.allowed) << c.origin << ": " << peer.answer();
        if (!c.allowed) {
            EXPECT_EQ(peer.answer().rfind("HTTP/1.1 403 ", 0), 0u) << c.origin;
        }
    }

    EXPECT_EQ(tests::stopConsole(*console), 0);
}

}  // namespace
}  // namespace taliv
