// Terminals over WebSocket against the library's C operations on loopback: the same slots, the
// same frames and every rule against hostile peers, whatever carries the frames.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SC504.h"
#include "link_limits.h"
#include "link_test_support.h"
#include "program_library.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"
#include "websocket_peer.h"

namespace sc504::testing {
namespace {

using protocol::Kind;
using taliv::tests::waitUntil;

// SetUp stops a test unless the library started with a WebSocket port other than zero. Each test
// gets a fresh RunningLibrary as a fixture member.
class WebSocketLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(library.started());
        ASSERT_NE(library.webSocketPort(), 0);
    }

    // A WebSocket terminal from `source` that has said hello and shows in the table.
    std::unique_ptr<WebSocketPeer> terminal(const char* source, int expectedCount) {
        // The helper checks the upgrade, the hello and that connectedCount reaches expectedCount.
        // Those checks are EXPECTs, so the peer is returned even when one of them fails.
        auto peer = std::make_unique<WebSocketPeer>(library.webSocketPort(), source);
        EXPECT_TRUE(peer->upgraded()) << source;
        EXPECT_TRUE(peer->hello());
        EXPECT_TRUE(waitUntil([&] { return connectedCount() == expectedCount; })) << source;
        return peer;
    }

    RunningLibrary library;
};

// A plain TCP peer takes id 1 first, so the WebSocket peer becomes id 2 and table entry 1. The
// rest checks that its scans, commands and replies behave as they do over TCP.
TEST_F(WebSocketLinkTest, ATerminalOverWebSocketIsATerminalLikeAnyOther) {
    RawPeer tcp(library.port(), "127.0.0.2");
    ASSERT_TRUE(tcp.hello());
    ASSERT_TRUE(waitUntil([] { return connectedCount() == 1; }));
    auto ws = terminal("127.0.0.3", 2);
    EXPECT_EQ(tableAddresses()[1], ipv4("127.0.0.3")) << "listed by its address";

    // Its scans come with its id.
    ASSERT_TRUE(ws->scan("7891000100103"));
    std::int32_t id = 0, ignored = 0;
    std::uint8_t code[SC504_SERIAL_SIZE] = {};
    // GetSerial is polled until it returns 1. The scan arrives with id 2 and the code as a
    // NUL-terminated string.
    ASSERT_TRUE(waitUntil([&] { return GetSerial(&id, &ignored, code, &ignored) == 1; }));
    EXPECT_EQ(id, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(code), "7891000100103");

    // Keep-alive, display commands and a text record arrive one frame per message, in order.
    ASSERT_EQ(tc_sendlive(ipv4("127.0.0.3")), 1);
    ASSERT_EQ(ClearDisplay(2, 271), 1);
    RegistroTexto record{};
    record.PosX = 65;
    record.Tamanho = 26;
    ASSERT_EQ(tc_sendtext(2, &record), 1);
    // Each of the three calls must come out as exactly one message, read back in the order they
    // were made.
    for (Kind expected : {Kind::KeepAlive, Kind::ClearDisplay, Kind::Text}) {
        const auto frame = ws->readFrame();
        ASSERT_TRUE(frame) << static_cast<int>(expected);
        EXPECT_EQ(frame->kind, expected);
    }

    // A requested setting is answered and stored; an unrequested one is dropped.
    ASSERT_TRUE(ws->sendMessage(protocol::encodeInt32(Kind::Brightness, 33)));
    ASSERT_EQ(tc_pedevolume(2), SC504_REQUEST_SENT);
    ASSERT_EQ(ws->readCommand()->kind, Kind::RequestVolume);
    ASSERT_TRUE(ws->sendMessage(protocol::encodeInt32(Kind::Volume, 70)));
    std::uint8_t reply = 0;
    ASSERT_TRUE(waitUntil([&] { return tc_TemResposta(&id, &reply, nullptr, nullptr) == 1; }));
    EXPECT_EQ(reply, SC504_REPLY_VOLUME);
    EXPECT_EQ(tc_getvolume(2), 70);
    EXPECT_EQ(tc_getbrightness(2), 0) << "never asked for";

    // Destroying the peer closes its connection. The library must notice and count only the TCP
    // terminal.
    ws.reset();
    EXPECT_TRUE(waitUntil([] { return connectedCount() == 1; })) << "leaving frees the slot";
}

// A hello from an already listed address replaces that address's session, whatever transport
// either side uses. The WebSocket hello closes the TCP session, a later TCP hello closes the
// WebSocket one, and the count stays at 1.
TEST_F(WebSocketLinkTest, OneSessionPerAddressWhicheverWayItConnects) {
    RawPeer tcp(library.port(), "127.0.0.4");
    ASSERT_TRUE(tcp.hello());
    ASSERT_TRUE(waitUntil([] { return connectedCount() == 1; }));
    auto ws = terminal("127.0.0.4", 1);
    EXPECT_TRUE(tcp.closedByServer()) << "the older session of the address is stale";
    ASSERT_EQ(tc_sendlive(ipv4("127.0.0.4")), 1);
    const auto frame = ws->readFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, Kind::KeepAlive);

    RawPeer again(library.port(), "127.0.0.4");
    ASSERT_TRUE(again.hello());
    EXPECT_TRUE(ws->closedByServer());
    EXPECT_EQ(connectedCount(), 1);
}

// Each case is something the library must answer by closing the connection. The cases cover wrong
// message types, messages that do not hold exactly one whole link frame, an unmasked client frame,
// an unfinished fragment, and peers that never finish or never start the upgrade.
TEST_F(WebSocketLinkTest, HostilePeersAreClosedAndTheOthersServed) {
    const auto bytes = [](std::initializer_list<std::uint8_t> b) {
        return std::vector<std::uint8_t>(b);
    };
    std::vector<std::uint8_t> twoFrames = protocol::encodeHello();
    const auto alive = protocol::encode(Kind::Alive);
    twoFrames.insert(twoFrames.end(), alive.begin(), alive.end());
    std::vector<std::uint8_t> oversized = protocol::encode(Kind::Scan);
    // Pads a scan frame to one byte more than a header plus the largest payload.
    oversized.resize(protocol::kHeaderSize + protocol::kMaxPayload + 1);
    const auto hello = protocol::encodeHello();
    // Takes the first three bytes of a hello, which is less than one whole frame.
    const std::vector<std::uint8_t> halfHello(hello.begin(), hello.begin() + 3);
    // A hand-built frame whose first byte is FIN with the binary opcode, with no mask bit in the
    // length byte and the hello as payload. The one-byte length only holds if the hello is shorter
    // than 126 bytes.
    std::vector<std::uint8_t> unmasked = bytes({0x82, static_cast<std::uint8_t>(hello.size())});
    unmasked.insert(unmasked.end(), hello.begin(), hello.end());

    const struct {
        const char* what;
        bool upgrade;
        std::function<void(WebSocketPeer&)> attack;
    } cases[] = {
        {"hello in a text message", true,
         [&](WebSocketPeer& p) { p.sendMessage(hello, WebSocketPeer::Text); }},
        {"text message after the hello", true,
         [&](WebSocketPeer& p) {
             p.hello();
             p.sendMessage(bytes({'1', '0', '0', '1'}), WebSocketPeer::Text);
         }},
        {"message larger than the largest frame", true,
         [&](WebSocketPeer& p) {
             p.hello();
             p.sendMessage(oversized);
         }},
        {"two frames in one message", true, [&](WebSocketPeer& p) { p.sendMessage(twoFrames); }},
        {"half a frame in a message", true, [&](WebSocketPeer& p) { p.sendMessage(halfHello); }},
        {"empty message", true, [&](WebSocketPeer& p) { p.sendMessage({}); }},
        {"unmasked client frame", true, [&](WebSocketPeer& p) { p.sendBytes(unmasked); }},
        {"reserved opcode", true,
         [&](WebSocketPeer& p) { p.sendMessage(hello, static_cast<WebSocketPeer::Opcode>(3)); }},
        {"fragment never finished", true,
         [&](WebSocketPeer& p) { p.sendMessage(hello, WebSocketPeer::Binary, false); }},
        {"link frames without the upgrade", false, [&](WebSocketPeer& p) { p.sendBytes(hello); }},
        {"upgrade request that never ends", false,
         [&](WebSocketPeer& p) {
             const std::string start = "GET /terminal HTTP/1.1\r\nHost: x\r\n";
             p.sendBytes(bytesOf(start));
         }},
        {"silence after the connect", false, [](WebSocketPeer&) {}},
    };
    // After each hostile peer is closed, the good terminal must still get its scan delivered and
    // its command sent. One bad connection must disturb no other.
    auto good = terminal("127.0.0.2", 1);
    for (const auto& c : cases) {
        WebSocketPeer bad(library.webSocketPort(), "127.0.0.5", c.upgrade);
        ASSERT_EQ(bad.upgraded(), c.upgrade) << c.what;
        c.attack(bad);
        // The long wait allows for peers that are only closed when a timeout expires, such as the
        // silent one and the unfinished upgrade.
        EXPECT_TRUE(bad.closedByServer(10s)) << c.what;
        EXPECT_TRUE(waitUntil([] { return connectedCount() == 1; })) << c.what;
        ASSERT_TRUE(good->scan(c.what));
        std::int32_t id = 0, ignored = 0;
        std::uint8_t code[SC504_SERIAL_SIZE] = {};
        ASSERT_TRUE(waitUntil([&] { return GetSerial(&id, &ignored, code, &ignored) == 1; }))
            << c.what;
        EXPECT_STREQ(reinterpret_cast<const char*>(code), c.what);
        ASSERT_EQ(ClearDisplay(1, 256), 1);
        const auto frame = good->readCommand();
        ASSERT_TRUE(frame) << c.what;
        EXPECT_EQ(frame->kind, Kind::ClearDisplay) << c.what;
    }
}

// Upgraded peers that never say hello count against kMaxHandshakesPerAddress for their address.
// Each one past the bound pushes out the oldest, so the first three of kMaxHandshakesPerAddress +
// 3 are closed. A real terminal from the same address can still join afterwards.
TEST_F(WebSocketLinkTest, HandshakesCountAgainstTheBoundsOfTheirAddress) {
    // Upgraded but silent: each waits among the handshakes, the oldest leaving for the newest.
    std::vector<std::unique_ptr<WebSocketPeer>> mute;
    for (std::size_t i = 0; i < kMaxHandshakesPerAddress + 3; ++i) {
        mute.push_back(std::make_unique<WebSocketPeer>(library.webSocketPort(), "127.0.0.6"));
        ASSERT_TRUE(mute.back()->upgraded()) << i;
    }
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(mute[i]->closedByServer(1s)) << i;
    EXPECT_EQ(connectedCount(), 0);
    auto late = terminal("127.0.0.6", 1);
}

// A ping must be answered with a pong, opcode 10, carrying the same payload, even from the peer
// that goes on to stall.
TEST_F(WebSocketLinkTest, PingsAreAnsweredAndAStalledPeerIsClosedAtItsBound) {
    auto reader = terminal("127.0.0.2", 1);
    auto stalled = terminal("127.0.0.3", 2);
    const std::vector<std::uint8_t> payload = {'p', 'i', 'n', 'g'};
    ASSERT_TRUE(stalled->sendMessage(payload, WebSocketPeer::Ping));
    const auto pong = stalled->readMessage(5s);
    ASSERT_TRUE(pong);
    EXPECT_EQ(pong->opcode, 10);
    EXPECT_EQ(pong->payload, payload);

    // It reads no more: the frames wait in the library, not inside websocketpp, up to the
    // terminal's bound; the call that would pass it fails and closes that peer only.
    RegistroTexto record{};
    // Sends text until tc_sendtext fails, capped at a million so the loop ends even if no bound
    // applies.
    int given = 0;
    while (given < 1000000 && tc_sendtext(2, &record) == 1)
        ++given;
    EXPECT_LT(given, 1000000) << "a peer that reads nothing is not queued for without bound";
    EXPECT_TRUE(stalled->closedByServer());
    EXPECT_TRUE(waitUntil([] { return connectedCount() == 1; }));
    ASSERT_EQ(ClearDisplay(1, 256), 1);
    const auto frame = reader->readCommand();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, Kind::ClearDisplay);
}

TEST(WebSocketLinkLife, OnlyThePagesAllowedAndNativeTerminalsOpenALink) {
    setenv("SC504_WS_PAGE_PORT", "7580", 1);
    setenv("SC504_WS_ORIGINS", "https://loja.example", 1);
    RunningLibrary library;
    unsetenv("SC504_WS_PAGE_PORT");
    unsetenv("SC504_WS_ORIGINS");
    ASSERT_TRUE(library.started());
    const struct {
        const char* origin;
        bool allowed;
    } cases[] = {
        {"", true},  // a native terminal sends no Origin
        {"http://127.0.0.1:7580", true},
        {"https://loja.example", true},
        {"http://evil.example", false},
        {"http://127.0.0.1:8080", false},
        {"http://localhost:7580", false},  // the upgrade was addressed to 127.0.0.1
    };
    for (const auto& c : cases) {
        auto peer = std::make_unique<WebSocketPeer>(library.webSocketPort(), "127.0.0.4", true, "/",
                                                    c.origin);
        if (!c.allowed) {
            // rfind with position 0 tests that the answer begins with the 403 status line.
            EXPECT_EQ(peer->answer().rfind("HTTP/1.1 403", 0), 0u) << c.origin << peer->answer();
            EXPECT_TRUE(peer->closedByServer()) << c.origin;
            continue;
        }
        ASSERT_TRUE(peer->upgraded()) << c.origin << peer->answer();
        ASSERT_TRUE(peer->hello());
        EXPECT_TRUE(waitUntil([] { return connectedCount() == 1; })) << c.origin;
        ASSERT_EQ(ClearDisplay(1, 256), 1);
        EXPECT_TRUE(peer->readCommand()) << c.origin;
        peer.reset();
        EXPECT_TRUE(waitUntil([] { return connectedCount() == 0; })) << c.origin;
    }
}

// With SC504_PORT at 0 the TCP listener still gets a port, but SC504_WS_PORT at 0 opens no
// WebSocket listener.
TEST(WebSocketLinkLife, PortZeroListensNowhereAndABusyPortFailsTheStartSayingWhy) {
    setenv("SC504_BIND", "127.0.0.1", 1);
    setenv("SC504_PORT", "0", 1);
    setenv("SC504_WS_PORT", "0", 1);
    std::int32_t handle = 0;
    ASSERT_EQ(tc_startserver(&handle, 0, 0), 1);
    EXPECT_NE(libraryPort(), 0);
    EXPECT_EQ(programLibrary().webSocketPort(), 0);
    tc_finishserver();

    // Binding to port 0 lets the system pick a free loopback port. getsockname reads that port
    // back so it can be handed to the library already in use.
    const int holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string busy = std::to_string(ntohs(address.sin_port));
    setenv("SC504_WS_PORT", busy.c_str(), 1);
    // The start must fail, and the error must begin with the WebSocket address and port. No TCP
    // listener may be left behind.
    EXPECT_EQ(tc_startserver(&handle, 0, 0), 0);
    char why[256] = {};
    tc_lasterror(why, sizeof why);
    EXPECT_EQ(std::string(why).rfind("porta WebSocket 127.0.0.1:" + busy + ": ", 0), 0) << why;
    EXPECT_EQ(libraryPort(), 0) << "nothing left listening";
    close(holder);
    // Restores port 0 so later starts do not try the port that was held busy.
    setenv("SC504_WS_PORT", "0", 1);
}

// A missing certificate and a file that is not PEM must each fail the start. The error begins with
// the SC504_WS_CERTIFICATE setting and the file it names.
TEST(WebSocketLinkLife, TlsFilesThatCannotBeUsedFailTheStartNamingTheFile) {
    taliv::tests::TempFolder folder;
    const std::string notPem = folder.file("not-a-certificate.pem");
    std::ofstream(notPem) << "not a certificate\n";
    const struct {
        const char* certificate;
        const char* key;
        std::string expected;
    } cases[] = {
        {"/nonexistent/cert.pem", "/nonexistent/key.pem",
         "SC504_WS_CERTIFICATE=/nonexistent/cert.pem: "},
        {notPem.c_str(), notPem.c_str(), "SC504_WS_CERTIFICATE=" + notPem + ": "},
    };
    setenv("SC504_BIND", "127.0.0.1", 1);
    setenv("SC504_PORT", "0", 1);
    for (const auto& c : cases) {
        // Each case gets a fresh free port, so the start can only fail because of the TLS files.
        setenv("SC504_WS_PORT", std::to_string(freeLoopbackPort()).c_str(), 1);
        setenv("SC504_WS_CERTIFICATE", c.certificate, 1);
        setenv("SC504_WS_KEY", c.key, 1);
        std::int32_t handle = 0;
        EXPECT_EQ(tc_startserver(&handle, 0, 0), 0) << c.certificate;
        char why[512] = {};
        tc_lasterror(why, sizeof why);
        EXPECT_EQ(std::string(why).rfind(c.expected, 0), 0) << why;
        EXPECT_EQ(libraryPort(), 0) << "nothing left listening";
    }
    unsetenv("SC504_WS_CERTIFICATE");
    unsetenv("SC504_WS_KEY");
    setenv("SC504_WS_PORT", "0", 1);
}

}  // namespace
}  // namespace sc504::testing
