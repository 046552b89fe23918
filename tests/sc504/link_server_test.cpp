// The library's C operations over real TCP on loopback, with raw protocol peers standing in
// for terminals so a test can also send what no terminal should.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "SC504.h"
#include "link_limits.h"
#include "link_test_support.h"
#include "program_library.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace sc504::testing {
namespace {

using protocol::Kind;
using taliv::tests::waitUntil;

// The fixture starts the library once per test on free loopback ports; every test reaches it
// through the process-wide C functions, so the terminal table begins empty in each test.
class LinkServerTest : public ::testing::Test {
  protected:
    // Every test talks to the library's listening port, so a failed start must stop the test
    // before any peer connects.
    void SetUp() override { ASSERT_TRUE(library.started()); }

    // A peer from `source` that has said hello and shows in the table.
    std::unique_ptr<RawPeer> terminal(const char* source, int expectedCount) {
        auto peer = std::make_unique<RawPeer>(library.port(), source);
        EXPECT_TRUE(peer->connected()) << source;
        EXPECT_TRUE(peer->hello());
        // The peer only counts once it appears in the connected-terminal table, so this waits for
        // the table rather than for the hello to be sent; `expectedCount` must be the total after
        // this peer joins.
        EXPECT_TRUE(waitUntil([&] { return connectedCount() == expectedCount; })) << source;
        return peer;
    }

    RunningLibrary library;
};

TEST_F(LinkServerTest, TerminalShowsInSlotZeroWithItsAddressOnlyAfterHello) {
    RawPeer peer(library.port(), "127.0.0.1");
    ASSERT_TRUE(peer.connected());
    // A keep-alive sent before any hello must make the server drop the link without ever giving
    // the peer a slot.
    peer.sendBytes(protocol::encode(Kind::Alive));
    EXPECT_TRUE(peer.closedByServer()) << "the first frame must be the hello";

    auto t = terminal("127.0.0.1", 1);
    const auto table = tableAddresses();
    EXPECT_EQ(table[0], ipv4("127.0.0.1"));
    EXPECT_EQ(table[0] & 0xff, 127u) << "first octet in the lowest byte";
}

TEST_F(LinkServerTest, TerminalsFillSlotsInOrderAndIdsFollowWhenOneLeaves) {
    auto a = terminal("127.0.0.2", 1);
    auto b = terminal("127.0.0.3", 2);
    auto c = terminal("127.0.0.4", 3);
    auto table = tableAddresses();
    EXPECT_EQ(table[0], ipv4("127.0.0.2"));
    EXPECT_EQ(table[1], ipv4("127.0.0.3"));
    EXPECT_EQ(table[2], ipv4("127.0.0.4"));

    b->close();
    ASSERT_TRUE(waitUntil([] { return connectedCount() == 2; }));
    table = tableAddresses();
    EXPECT_EQ(table[1], 0u) << "the slot is free, the others keep theirs";
    EXPECT_EQ(table[2], ipv4("127.0.0.4"));

    // Ids number the connected terminals in slot order and skip free slots: slots 0 and 2 are
    // taken, so id 2 reaches c even though c sits in slot 2.
    ASSERT_EQ(ClearDisplay(2, 271), 1);
    const auto frame = c->readCommand();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, Kind::ClearDisplay) << "id 2 now names the third terminal";
    EXPECT_EQ(protocol::readInt32(frame->payload), 271);
    EXPECT_EQ(ClearDisplay(3, 271), 0) << "no third terminal any more";

    // Slot 1 is the lowest free slot; d fills it and becomes the third connected terminal.
    auto d = terminal("127.0.0.5", 3);
    EXPECT_EQ(tableAddresses()[1], ipv4("127.0.0.5")) << "a newcomer takes the lowest free slot";
}

TEST_F(LinkServerTest, MalformedOrOversizedFrameClosesOnlyThatPeer) {
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"unknown kind", {0, 0, 0, 0, 200}},
        {"oversized", {0xff, 0xff, 0x01, 0x00, 66}},
        {"command kind from a terminal", protocol::encodeInt32(Kind::SetVolume, 1)},
        {"second hello", protocol::encodeHello()},
        {"wrong size value", {3, 0, 0, 0, 179, 1, 2, 3}},
    };
    // The good peer stays connected through every case and shows that one peer's bad frame leaves
    // the others served.
    auto good = terminal("127.0.0.2", 1);
    for (const auto& c : cases) {
        // Each case gets a fresh bad peer from the same address; this only works because the
        // previous one was closed and left the table, so the count is back to 1.
        auto bad = terminal("127.0.0.3", 2);
        bad->sendBytes(c.bytes);
        EXPECT_TRUE(bad->closedByServer()) << c.what;
        EXPECT_TRUE(waitUntil([] { return connectedCount() == 1; })) << c.what;
        ASSERT_EQ(tc_sendlive(ipv4("127.0.0.2")), 1) << c.what;
        const auto frame = good->readFrame();
        ASSERT_TRUE(frame) << c.what;
        EXPECT_EQ(frame->kind, Kind::KeepAlive) << c.what;
    }
}

TEST_F(LinkServerTest, ScansArriveWithTheTerminalIdAndLongOnesAreCut) {
    auto a = terminal("127.0.0.2", 1);
    auto b = terminal("127.0.0.3", 2);
    b->sendBytes(protocol::encodeText(Kind::Scan, "7891234567895"));
    const std::string longCode(400, '9');
    a->sendBytes(protocol::encodeText(Kind::Scan, longCode));
    a->sendBytes(protocol::encodeText(Kind::Scan, "\xC0\r\n"));

    std::int32_t id = 0, ignored = 0;
    // The buffer is refilled with a nonzero byte before each call, so a terminating zero at index
    // 255 can only come from GetSerial.
    std::uint8_t buffer[SC504_SERIAL_SIZE];
    const auto next = [&] {
        std::fill(std::begin(buffer), std::end(buffer), 0xAA);
        // GetSerial returns 1 only when a scan is queued; `ignored` takes both outputs this test
        // does not check.
        return waitUntil([&] { return GetSerial(&id, &ignored, buffer, &ignored) == 1; });
    };
    std::vector<std::pair<std::int32_t, std::string>> got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(next());
        // The buffer is read as a C string, so a cut scan must be zero-terminated within
        // SC504_SERIAL_SIZE.
        got.emplace_back(id, reinterpret_cast<const char*>(buffer));
        if (got.back().second.size() == 255) {
            EXPECT_EQ(buffer[255], 0) << "cut and ended";
        }
    }
    // Scans from the two terminals may arrive in either order, so the pairs are sorted by id and
    // then by text before being compared.
    std::sort(got.begin(), got.end());
    // The 400-character code comes back as its first 255 characters.
    EXPECT_EQ(got[0], std::make_pair(1, std::string(255, '9')));
    EXPECT_EQ(got[1], std::make_pair(1, std::string("\xC0\r\n")));
    EXPECT_EQ(got[2], std::make_pair(2, std::string("7891234567895")));
    // Three scans were sent and three read, so the queue is empty now.
    EXPECT_EQ(GetSerial(&id, &ignored, buffer, &ignored), 0);
}

TEST_F(LinkServerTest, RepliesStoreValuesPerTerminalAndQueueTheirCodes) {
    auto a = terminal("127.0.0.2", 1);
    auto b = terminal("127.0.0.3", 2);
    // A request to a connected terminal returns SC504_REQUEST_SENT and sends it a command; an
    // unknown id returns 0 and sends nothing.
    EXPECT_EQ(tc_pedevolume(2), SC504_REQUEST_SENT);
    EXPECT_EQ(b->readCommand()->kind, Kind::RequestVolume);
    EXPECT_EQ(tc_pedesensorstatus(2), SC504_REQUEST_SENT);
    EXPECT_EQ(tc_pedeaudiostatus(1), SC504_REQUEST_SENT);
    EXPECT_EQ(tc_pedevolume(3), 0) << "no such terminal";

    b->sendBytes(protocol::encodeInt32(Kind::Volume, 40));
    b->sendBytes(protocol::encodeInt32(Kind::SensorStatus, 257));
    a->sendBytes(protocol::encodeInt32(Kind::AudioStatus, 2));
    std::int32_t id = 0, r1 = -1, r2 = -1;
    std::uint8_t code = 0;
    std::vector<std::pair<std::int32_t, int>> replies;
    // Replies from the two terminals can come in any order, so up to three are collected and then
    // sorted; if one never arrives, the loop ends and the comparison fails.
    while (replies.size() < 3 &&
           waitUntil([&] { return tc_TemResposta(&id, &code, &r1, &r2) == 1; })) {
        replies.emplace_back(id, code);
    }
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<std::pair<std::int32_t, int>>{{1, 175}, {2, 171}, {2, 179}}));
    // Each answered value is stored under the terminal that sent it and read back by id.
    EXPECT_EQ(tc_getvolume(2), 40);
    EXPECT_EQ(tc_getsensorstatus(2), 257);
    EXPECT_EQ(tc_getaudiostatus(1), 2);
    EXPECT_EQ(tc_getvolume(1), 0) << "values are kept per terminal";
    EXPECT_EQ(tc_getvolume(7), 0);
}

// Each reply kind reaches tc_TemResposta only as the answer to the console's request of that
// terminal; anything else is dropped in the library and counted.
TEST_F(LinkServerTest, UnrequestedRepliesAreDroppedAndRequestedOnesPass) {
    auto asked = terminal("127.0.0.2", 1);
    auto rogue = terminal("127.0.0.3", 2);
    // The registry's unrequested-reply counter is how the test sees the replies the library drops.
    const auto& registry = programLibrary().registry();
    const struct {
        Kind reply;
        std::function<std::int32_t()> ask;  // the console's request to terminal 1
        std::vector<std::uint8_t> frame;
    } cases[] = {
        {Kind::Volume, [] { return tc_pedevolume(1); }, protocol::encodeInt32(Kind::Volume, 9)},
        {Kind::Brightness, [] { return tc_pedebrightness(1); },
         protocol::encodeInt32(Kind::Brightness, 9)},
        {Kind::AudioStatus, [] { return tc_pedeaudiostatus(1); },
         protocol::encodeInt32(Kind::AudioStatus, 9)},
        {Kind::SensorStatus, [] { return tc_pedesensorstatus(1); },
         protocol::encodeInt32(Kind::SensorStatus, 9)},
        {Kind::MediaList, [] { return tc_pedeallmedias(1); },
         protocol::encodeText(Kind::MediaList, "")},
        {Kind::MediaShown, [] { return tc_ShowLocalMedia(1, "INT_MEM\\a.bmp"); },
         protocol::encode(Kind::MediaShown)},
        {Kind::MediaDeleted, [] { return tc_DeleteLocalMedia(1, "INT_MEM\\a.bmp"); },
         protocol::encode(Kind::MediaDeleted)},
        {Kind::MemoryCleared, [] { return tc_CleanInternalMem(1); },
         protocol::encode(Kind::MemoryCleared)},
    };
    std::int32_t id = 0, r1 = 0, r2 = 0;
    std::uint8_t code = 0;
    for (const auto& c : cases) {
        const char* name = protocol::kindName(c.reply);
        // Each case starts from the current counter value, since earlier cases have already raised
        // it.
        const std::size_t before = registry.unrequestedReplies();
        rogue->sendBytes(c.frame);
        asked->sendBytes(c.frame);
        // Nothing has been asked yet, so both copies are dropped: the counter rises by 2 and
        // nothing reaches tc_TemResposta.
        ASSERT_TRUE(waitUntil([&] { return registry.unrequestedReplies() == before + 2; })) << name;

        ASSERT_NE(c.ask(), 0) << name;
        // Reading the command makes sure the request reached terminal 1 before its reply is sent,
        // so the reply counts as an answer.
        ASSERT_TRUE(asked->readCommand()) << name;
        rogue->sendBytes(c.frame);  // asked of terminal 1, not of this one
        asked->sendBytes(c.frame);
        ASSERT_TRUE(waitUntil([&] { return tc_TemResposta(&id, &code, &r1, &r2) == 1; })) << name;
        EXPECT_EQ(id, 1) << name;
        // The reply code that tc_TemResposta hands out is the numeric value of the reply's kind.
        EXPECT_EQ(code, static_cast<std::uint8_t>(c.reply)) << name;
        // Only the rogue's copy is dropped this time, so the total reaches before + 3, and the
        // queue then holds nothing more.
        ASSERT_TRUE(waitUntil([&] { return registry.unrequestedReplies() == before + 3; })) << name;
        EXPECT_EQ(tc_TemResposta(&id, &code, &r1, &r2), 0) << name;
    }
    // Terminal 2 sent a volume several times without being asked, and none of those values was
    // stored.
    EXPECT_EQ(tc_getvolume(2), 0) << "an unrequested value is not kept";
}

TEST_F(LinkServerTest, AReconnectFromTheSameAddressReplacesTheStaleSession) {
    auto other = terminal("127.0.0.2", 1);
    auto stale = terminal("127.0.0.3", 2);
    auto fresh = terminal("127.0.0.3", 2);
    EXPECT_TRUE(stale->closedByServer()) << "the older session of the address is closed";
    EXPECT_EQ(tableAddresses()[1], ipv4("127.0.0.3")) << "in the same slot";

    // However often an address reconnects, it holds one session and gets one keep-alive a call.
    std::unique_ptr<RawPeer> current = std::move(fresh);
    // Each reconnect sends its hello right away; the previous session's close is what confirms the
    // switch, since the table count would be 2 either way.
    for (int i = 0; i < 20; ++i) {
        auto next = std::make_unique<RawPeer>(library.port(), "127.0.0.3");
        ASSERT_TRUE(next->hello());
        EXPECT_TRUE(current->closedByServer()) << i;
        current = std::move(next);
    }
    EXPECT_EQ(connectedCount(), 2);
    ASSERT_EQ(tc_sendlive(ipv4("127.0.0.3")), 1);
    ASSERT_EQ(ClearDisplay(2, 256), 1);
    // The first frame must be the keep-alive, and the next one must not be a second keep-alive, so
    // one tc_sendlive reached one session only.
    auto first = current->readFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, Kind::KeepAlive);
    auto second = current->readFrame();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->kind, Kind::ClearDisplay) << "exactly one keep-alive came before";
}

TEST_F(LinkServerTest, ConnectionsWithoutHelloHoldNoSlotAndAreBounded) {
    std::vector<std::unique_ptr<RawPeer>> mute;
    // Three hundred connections from one address send no hello; each must connect, yet none may
    // take a table slot.
    for (int i = 0; i < 300; ++i) {
        mute.push_back(std::make_unique<RawPeer>(library.port(), "127.0.0.4"));
        ASSERT_TRUE(mute.back()->connected()) << i;
    }
    auto newcomer = terminal("127.0.0.2", 1);
    EXPECT_EQ(tableAddresses()[0], ipv4("127.0.0.2")) << "the first slot was free for it";
    ASSERT_EQ(tc_sendlive(ipv4("127.0.0.2")), 1);
    EXPECT_TRUE(newcomer->readFrame());

    // Only the newest few handshakes of an address stay; all are closed by the hello time-out.
    std::size_t closedEarly = 0;
    // Only the oldest `mute.size() - kMaxHandshakesPerAddress` peers are checked for an early
    // close; writing the bound as `i + k < size` keeps the unsigned subtraction from wrapping if
    // the limit is larger than the count.
    for (std::size_t i = 0; i + kMaxHandshakesPerAddress < mute.size(); ++i)
        closedEarly += mute[i]->closedByServer(1s);
    EXPECT_EQ(closedEarly, mute.size() - kMaxHandshakesPerAddress);
    // The newest kMaxHandshakesPerAddress peers are kept until the hello time-out, so each gets up
    // to 10 s.
    for (std::size_t i = mute.size() - kMaxHandshakesPerAddress; i < mute.size(); ++i)
        EXPECT_TRUE(mute[i]->closedByServer(10s)) << "hello time-out";
    EXPECT_EQ(connectedCount(), 1);
}

TEST_F(LinkServerTest, SetCallsAnswerElevenOnlyForAConnectedTerminal) {
    auto a = terminal("127.0.0.2", 1);
    const struct {
        std::int32_t (*call)(std::int32_t, std::int32_t);
        Kind kind;
    } cases[] = {{tc_setvolume, Kind::SetVolume},
                 {tc_setbrightness, Kind::SetBrightness},
                 {tc_setaudio, Kind::SetAudio},
                 {tc_setsensor, Kind::SetSensor}};
    for (const auto& c : cases) {
        // Each set call sends its kind with the given value to terminal 1; id 2 is not connected,
        // and ids start at 1, so ids 2 and 0 both get 0.
        EXPECT_EQ(c.call(1, 33), SC504_SETTING_ACCEPTED) << protocol::kindName(c.kind);
        const auto frame = a->readCommand();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->kind, c.kind);
        EXPECT_EQ(protocol::readInt32(frame->payload), 33);
        EXPECT_EQ(c.call(2, 33), 0) << protocol::kindName(c.kind);
        EXPECT_EQ(c.call(0, 33), 0) << protocol::kindName(c.kind);
    }
}

TEST_F(LinkServerTest, SilentPeerIsDroppedAfterThePeerTimeOut) {
    // The fixture's server is stopped so it can be started again with a short peer time-out; the
    // variable is set only around the start and removed right after, so later starts do not
    // inherit it.
    tc_finishserver();
    setenv("SC504_PEER_TIMEOUT_S", "1", 1);
    std::int32_t handle = 0;
    ASSERT_EQ(tc_startserver(&handle, 0, 0), 1);
    unsetenv("SC504_PEER_TIMEOUT_S");
    auto silent = terminal("127.0.0.2", 1);
    // Two kinds of peer are covered: one that has said hello and then stays silent, and one that
    // never says hello; both must be closed within the time-out.
    RawPeer mute(library.port(), "127.0.0.3");  // never says hello
    EXPECT_TRUE(silent->closedByServer(10s));
    EXPECT_TRUE(mute.closedByServer(10s));
    EXPECT_EQ(connectedCount(), 0);
}

TEST_F(LinkServerTest, PeerThatStopsReadingCannotMakeTheServerQueueWithoutBound) {
    auto reader = terminal("127.0.0.2", 1);
    auto stuck = terminal("127.0.0.3", 2);
    const taliv::tests::TempFolder folder("sc504-big");
    const std::string file = folder.file("big.bin");
    {
        // Builds a 16 MiB file, 16 blocks of 1 MiB, which each tc_sendfileStatus call queues for
        // terminal 2.
        std::FILE* f = std::fopen(file.c_str(), "wb");
        const std::vector<char> block(1024 * 1024, 'm');
        for (int i = 0; i < 16; ++i)
            std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    // Whatever the kernel's socket buffers absorb (at most some tens of MiB), the library's
    // own queue for the peer stops at its bound: a transfer is refused before 4 × 16 MiB.
    int accepted = 0;
    // At most four transfers are tried; `stuck` never reads, so the loop ends at the first refused
    // call or after the fourth accepted one.
    while (accepted < 4 && tc_sendfileStatus(2, file.c_str(), "INT_MEM\\big.bin", 0) == 1) {
        ++accepted;
    }
    EXPECT_GE(accepted, 1);
    EXPECT_LT(accepted, 4) << "a peer that reads nothing is not queued for without bound";
    EXPECT_EQ(ClearDisplay(1, 256), 1) << "other terminals are still served";
    EXPECT_EQ(reader->readCommand()->kind, Kind::ClearDisplay);
}

TEST_F(LinkServerTest, AStalledTerminalIsClosedAtItsBoundAndTheOthersAreAnswered) {
    auto reader = terminal("127.0.0.2", 1);
    auto stalled = terminal("127.0.0.3", 2);
    // Whatever the kernel's socket buffers absorb, the backlog the library keeps for a terminal
    // that reads nothing stops at its bound: the call that would pass it fails and closes it.
    RegistroTexto record{};
    int given = 0;
    // Sends empty text records until a call fails; the cap of a million only keeps the loop finite
    // if no bound is ever reached.
    while (given < 1000000 && tc_sendtext(2, &record) == 1)
        ++given;
    EXPECT_LT(given, 1000000) << "a terminal that reads nothing is not queued for without bound";
    // A failing call also closes the terminal, so it leaves the table and only the reader remains.
    EXPECT_TRUE(stalled->closedByServer());
    EXPECT_TRUE(waitUntil([] { return connectedCount() == 1; }));
    EXPECT_EQ(ClearDisplay(1, 256), 1) << "the other terminal is still answered";
    EXPECT_EQ(reader->readCommand()->kind, Kind::ClearDisplay);
}

TEST_F(LinkServerTest, AnswersKeepTheirPlaceAmongQueuedFramesWhenTheSocketIsFull) {
    // The answers (texts) leave from the caller's thread when nothing waits; keep-alives go
    // through the I/O thread. First the peer reads nothing, so the socket fills and the rest of a
    // text waits behind; then it reads while texts and keep-alives alternate. Every frame must
    // arrive whole and in the order given; the sender keeps within the terminal's bound.
    auto t = terminal("127.0.0.2", 1);
    const auto& registry = programLibrary().registry();
    constexpr int kSends = 60000;
    // A keep-alive goes by address through tc_sendlive, and a text goes by id with its index in
    // PosX as a sequence stamp; for example i = 40000 casts to -25536, which matches the check
    // below because both sides cast the same way.
    const auto give = [&](int i, bool keepAlive) {
        if (keepAlive)
            return tc_sendlive(ipv4("127.0.0.2"));
        RegistroTexto record{};
        record.PosX = static_cast<std::int16_t>(i);
        return tc_sendtext(1, &record);
    };
    // Until the socket takes no more and texts wait in the library, then a few more.
    int unread = 0;
    // Texts are sent without any reading until the library holds a backlog for terminal 1, which
    // means the socket took no more; the half-of-kSends cap keeps this finite.
    while (registry.backlog(1) == 0 && unread < kSends / 2) {
        ASSERT_EQ(give(unread, false), 1) << unread;
        ++unread;
    }
    ASSERT_GT(registry.backlog(1), 0u) << "the socket never filled";
    for (const int end = unread + 50; unread < end; ++unread)
        ASSERT_EQ(give(unread, false), 1) << unread;
    // Keep-alives come only after the unread phase, one at every index that is a multiple of 5, so
    // the check below can tell from the index alone which kind should arrive.
    const auto keepAlive = [&](int i) { return i >= unread && i % 5 == 0; };

    std::vector<std::optional<protocol::Frame>> received;
    // The reader thread alone fills `received` until join, and it stops at the first missing frame
    // so that a closed link cannot make it wait 5 s for each of the remaining frames.
    std::thread reader([&] {
        for (int i = 0; i < kSends; ++i) {
            received.push_back(t->readFrame());
            if (!received.back())
                return;
        }
    });
    for (int i = unread; i < kSends; ++i) {
        // A reader that falls behind by a whole bound would be closed as a stalled terminal.
        waitUntil([&] { return registry.backlog(1) < kMaxPendingOutputPerTerminal / 2; });
        EXPECT_EQ(give(i, keepAlive(i)), 1) << i;
    }
    reader.join();

    // All kSends frames must arrive, with no missing frame and none cut off.
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kSends));
    for (int i = 0; i < kSends; ++i) {
        const auto& frame = received[static_cast<std::size_t>(i)];
        ASSERT_TRUE(frame) << i;
        if (keepAlive(i)) {
            ASSERT_EQ(frame->kind, Kind::KeepAlive) << i;
            continue;
        }
        ASSERT_EQ(frame->kind, Kind::Text) << i;
        ASSERT_EQ(frame->payload.size(), sizeof(RegistroTexto)) << i;
        std::int16_t posX = 0;
        std::memcpy(&posX, frame->payload.data(), sizeof posX);
        ASSERT_EQ(posX, static_cast<std::int16_t>(i)) << i;
    }
}

TEST_F(LinkServerTest, TextsInOnePieceArriveInOrderAndRefusedCallsSendNothing) {
    auto t = terminal("127.0.0.2", 1);
    RegistroTexto records[3]{};
    for (int i = 0; i < 3; ++i)
        records[i].PosX = static_cast<std::int16_t>(10 + i);
    // Refused calls: a null array, a count of zero, a negative count, a count above
    // SC504_TEXTS_PER_CALL, or a terminal that is not connected.
    EXPECT_EQ(tc_sendtexts(1, nullptr, 1), 0);
    EXPECT_EQ(tc_sendtexts(1, records, 0), 0);
    EXPECT_EQ(tc_sendtexts(1, records, -1), 0);
    EXPECT_EQ(tc_sendtexts(1, records, SC504_TEXTS_PER_CALL + 1), 0);
    EXPECT_EQ(tc_sendtexts(2, records, 3), 0) << "no second terminal";

    ASSERT_EQ(tc_sendtexts(1, records, 3), 1);
    // The ClearDisplay marks the end of the sent frames: if any refused call had sent texts, they
    // would show up before it.
    ASSERT_EQ(ClearDisplay(1, 5), 1);
    for (int i = 0; i < 3; ++i) {
        const auto frame = t->readCommand();
        ASSERT_TRUE(frame) << i;
        ASSERT_EQ(frame->kind, Kind::Text) << i;
        std::int16_t posX = 0;
        std::memcpy(&posX, frame->payload.data(), sizeof posX);
        EXPECT_EQ(posX, 10 + i);
    }
    const auto last = t->readCommand();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kind, Kind::ClearDisplay) << "the refused calls sent nothing";
}

TEST(LinkServerLife, StartFailsOnAPortInUseAndStopIsIdempotent) {
    // A listener bound to loopback port 0 gets a free port from the kernel, and getsockname reads
    // that port back, so the library's start must fail on it.
    const int blocker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(blocker, 1), 0);
    socklen_t len = sizeof a;
    getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &len);

    setenv("SC504_BIND", "127.0.0.1", 1);
    setenv("SC504_PORT", std::to_string(ntohs(a.sin_port)).c_str(), 1);
    std::int32_t handle = 0;
    const auto reason = [] {
        char text[256];
        // tc_lasterror returns the full length of the reason; with a buffer that is large enough,
        // this equals the length of the copied text.
        const std::int32_t n = tc_lasterror(text, sizeof text);
        EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(text));
        return std::string(text);
    };
    EXPECT_EQ(tc_startserver(&handle, 0, 0), 0) << "port in use";
    const std::string port = std::to_string(ntohs(a.sin_port));
    EXPECT_EQ(reason(), "porta TCP 127.0.0.1:" + port + ": Address already in use");
    char tiny[8];
    // An 8-byte buffer receives 7 characters and the terminating zero, while the return value
    // still gives the whole length.
    EXPECT_GT(tc_lasterror(tiny, sizeof tiny), 7) << "the whole length, the text cut";
    EXPECT_EQ(std::string(tiny), "porta T");
    close(blocker);
    // Port 0 is restored so the later starts in this test take a free port, and only the bind
    // address is wrong here.
    setenv("SC504_PORT", "0", 1);
    setenv("SC504_BIND", "not-an-address", 1);
    EXPECT_EQ(tc_startserver(&handle, 0, 0), 0) << "bad bind address";
    EXPECT_NE(reason().find("SC504_BIND=not-an-address: "), std::string::npos) << reason();
    setenv("SC504_BIND", "127.0.0.1", 1);

    // The stop is called while no server runs, after the failed starts, and it still returns 1.
    EXPECT_EQ(tc_finishserver(), 1);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(tc_startserver(&handle, 0, 0), 1) << "round " << round;
        EXPECT_EQ(reason(), "") << "no reason after a success";
        RawPeer peer(libraryPort(), "127.0.0.2");
        peer.hello();
        EXPECT_TRUE(waitUntil([] { return connectedCount() == 1; }));
        // Stopping twice returns 1 both times, and the second call finds nothing left to stop.
        EXPECT_EQ(tc_finishserver(), 1);
        EXPECT_EQ(tc_finishserver(), 1);
        EXPECT_EQ(connectedCount(), 0) << "a stopped server lists nobody";
        EXPECT_TRUE(peer.closedByServer());
    }
}

TEST(LinkServerLife, The1025thConnectionIsClosed) {
    RunningLibrary library;
    ASSERT_TRUE(library.started());
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < SC504_MAX_TERMINALS; ++i) {
        const std::string source =
            "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        peers.push_back(std::make_unique<RawPeer>(library.port(), source.c_str()));
        ASSERT_TRUE(peers.back()->connected()) << i;
        peers.back()->hello();
    }
    // Connecting every terminal can take a while, so the wait here is raised to 30 s.
    ASSERT_TRUE(waitUntil([] { return connectedCount() == SC504_MAX_TERMINALS; }, 30s));
    // The table is full, so this peer is closed even after a valid hello, and the count stays at
    // the maximum.
    RawPeer extra(library.port(), "127.0.0.1");
    extra.hello();
    EXPECT_TRUE(extra.closedByServer());
    EXPECT_EQ(connectedCount(), SC504_MAX_TERMINALS);

    // Peers connected in order, so peers[10] holds slot 10, and the late peer must take that freed
    // slot.
    peers[10]->close();
    ASSERT_TRUE(waitUntil([] { return connectedCount() == SC504_MAX_TERMINALS - 1; }));
    RawPeer late(library.port(), "127.0.0.9");
    late.hello();
    ASSERT_TRUE(waitUntil([] { return connectedCount() == SC504_MAX_TERMINALS; }));
    EXPECT_EQ(tableAddresses()[10], ipv4("127.0.0.9"));
}

}  // namespace
}  // namespace sc504::testing
