// The shared state behind the C operations: ids in slot order, the table layout, one slot per
// address, replies taken only for outstanding requests, scans served in turn, and the bounds on
// queued scans and queued output.
#include <gtest/gtest.h>
#include <poll.h>

#include <functional>
#include <string>
#include <vector>

#include "link_limits.h"
#include "terminal_registry.h"

namespace sc504 {
namespace {

std::uint32_t addr(std::uint8_t last) {
    return 127u | std::uint32_t{last} << 24;
}

// Dereferences connect's result without checking it, so every caller relies on the address getting
// a slot.
SlotRef connect(TerminalRegistry& registry, std::uint8_t last) {
    return registry.connect(addr(last))->ref;
}

// The code's characters go in as raw bytes, so the string popScan returns later should equal
// `code`.
void scan(TerminalRegistry& registry, SlotRef ref, const std::string& code) {
    registry.pushScan(ref, std::vector<std::uint8_t>(code.begin(), code.end()));
}

// Three terminals take slots 0 to 2 and ids 1 to 3. Ids count only occupied slots, so releasing
// slot 1 makes id 2 name slot 2 and leaves no id 3. Ids 0 and -1 never name a slot.
TEST(TerminalRegistry, IdsFollowSlotOrderAndCloseUpWhenOneLeaves) {
    TerminalRegistry registry;
    std::vector<SlotRef> refs;
    for (std::uint8_t i = 2; i <= 4; ++i)
        refs.push_back(connect(registry, i));

    registry.release(refs[1]);
    EXPECT_EQ(registry.slotForId(1)->slot, 0);
    EXPECT_EQ(registry.slotForId(2)->slot, 2) << "id 2 now names the terminal of slot 2";
    EXPECT_FALSE(registry.slotForId(3));
    EXPECT_FALSE(registry.slotForId(0));
    EXPECT_FALSE(registry.slotForId(-1));

    // The new address fills freed slot 1 rather than slot 3. Its generation differs, so the
    // released SlotRef cannot reach the new session.
    const SlotRef reused = connect(registry, 5);
    EXPECT_EQ(reused.slot, 1) << "the lowest free slot is taken first";
    EXPECT_NE(reused.generation, refs[1].generation);
}

TEST(TerminalRegistry, AHelloFromAListedAddressReplacesItsSessionInTheSameSlot) {
    TerminalRegistry registry;
    connect(registry, 2);
    const SlotRef old = connect(registry, 3);
    scan(registry, old, "before reboot");
    ASSERT_TRUE(registry.expectReply(old, 179));

    const auto again = registry.connect(addr(3));
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->replaced);
    EXPECT_EQ(again->replaced->generation, old.generation);
    EXPECT_EQ(again->ref.slot, old.slot) << "the terminal keeps its place in the roster";
    EXPECT_EQ(registry.connectedCount(), 2);
    EXPECT_EQ(registry.slotWithAddress(addr(3))->generation, again->ref.generation);

    // The scan and the outstanding request belonged to the old generation, so neither survives
    // into the new session.
    std::int32_t id = 0;
    std::string code;
    EXPECT_FALSE(registry.popScan(id, code)) << "the stale session's scans went with it";
    EXPECT_EQ(registry.pushReply(again->ref, 179), Intake::Unrequested)
        << "requests to the stale session are not carried over";
    // The slot now holds a newer generation, so releasing the old ref must leave it occupied.
    registry.release(old);
    EXPECT_EQ(registry.connectedCount(), 2) << "closing the stale session frees nothing";
}

// After `a` is released, only slot 1 holds an address. fillTable writes its four bytes at offset
// 4100 and must overwrite every other byte of the 0xEE fill with zero.
TEST(TerminalRegistry, TableHoldsAddressesAtTheirSlotsAndZerosElsewhere) {
    TerminalRegistry registry;
    const SlotRef a = registry.connect(0x0200007F)->ref;  // 127.0.0.2
    registry.connect(0x0300007F);
    registry.release(a);

    std::vector<std::uint8_t> table(8196, 0xEE);
    registry.fillTable(table.data());
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i >= 4100 && i < 4104)
            continue;
        ASSERT_EQ(table[i], 0) << "byte " << i;
    }
    EXPECT_EQ(table[4100], 127);
    EXPECT_EQ(table[4101], 0);
    EXPECT_EQ(table[4102], 0);
    EXPECT_EQ(table[4103], 3);
}

// Events queued before a release are delivered with the terminal's current id, not the id it had
// when they were queued.
TEST(TerminalRegistry, EventsCarryTheCurrentIdAndLeaveWithTheirTerminal) {
    TerminalRegistry registry;
    const SlotRef first = connect(registry, 2);
    const SlotRef second = connect(registry, 3);
    scan(registry, second, "1");
    scan(registry, first, "2");
    ASSERT_TRUE(registry.expectReply(second, 179));
    EXPECT_EQ(registry.storeSetting(second, Setting::Volume, 40, 179), Intake::Accepted);

    // Releasing the first terminal drops its pending scan "2" and moves the second terminal from
    // id 2 to id 1.
    registry.release(first);
    std::int32_t id = 0;
    std::string code;
    ASSERT_TRUE(registry.popScan(id, code));
    EXPECT_EQ(code, "1");
    EXPECT_EQ(id, 1) << "the terminal moved up to id 1";
    EXPECT_FALSE(registry.popScan(id, code)) << "the scan of the terminal that left is gone";

    // The reply accepted before the release is still delivered. The stored volume of 40 is then
    // read back through the new id 1.
    std::uint8_t reply = 0;
    ASSERT_TRUE(registry.popReply(id, reply));
    EXPECT_EQ(reply, 179);
    EXPECT_EQ(registry.setting(1, Setting::Volume), 40);
}

// Every reply kind: refused (and its value not kept) unless the console asked for it; one
// request lets exactly one reply through; an expectation ends with its window.
TEST(TerminalRegistry, RepliesPassOnlyForOutstandingRequests) {
    // The registry reads time through the given function. The lambda captures `now` by reference,
    // so the test moves time forward by assigning to it instead of waiting.
    auto now = TerminalRegistry::Clock::time_point{};
    TerminalRegistry registry([&] { return now; });
    const SlotRef ref = connect(registry, 2);
    const SlotRef other = connect(registry, 3);
    const std::vector<std::uint8_t> list = {'I', 'N', 'T'};
    // Each case pairs a reply code with the call that delivers it. Kinds that carry a value also
    // get a check of whether that value was stored. Plain replies have no check.
    const struct {
        std::uint8_t code;
        std::function<Intake()> deliver;
        std::function<bool()> valueKept;
    } cases[] = {
        {179, [&] { return registry.storeSetting(ref, Setting::Volume, 77, 179); },
         [&] { return registry.setting(1, Setting::Volume) == 77; }},
        {183, [&] { return registry.storeSetting(ref, Setting::Brightness, 77, 183); },
         [&] { return registry.setting(1, Setting::Brightness) == 77; }},
        {175, [&] { return registry.storeSetting(ref, Setting::Audio, 77, 175); },
         [&] { return registry.setting(1, Setting::Audio) == 77; }},
        {171, [&] { return registry.storeSetting(ref, Setting::Sensor, 77, 171); },
         [&] { return registry.setting(1, Setting::Sensor) == 77; }},
        {98, [&] { return registry.storeMediaList(ref, list, 98); },
         [&] {
             std::vector<std::uint8_t> out;
             return registry.mediaList(1, out) && out == list;
         }},
        {167, [&] { return registry.pushReply(ref, 167); }, nullptr},
        {185, [&] { return registry.pushReply(ref, 185); }, nullptr},
        {187, [&] { return registry.pushReply(ref, 187); }, nullptr},
    };
    // Counts each refusal the loop expects, four per case and thirty-two for the eight cases. The
    // total must match the registry's own unrequestedReplies counter.
    std::size_t refused = 0;
    for (const auto& c : cases) {
        const int code = c.code;
        EXPECT_EQ(c.deliver(), Intake::Unrequested) << code;
        ++refused;
        if (c.valueKept) {
            EXPECT_FALSE(c.valueKept()) << code << ": an unrequested value is not kept";
        }
        // An expectation held by `other` must not let a reply from `ref` through, because
        // expectations belong to one terminal as well as one kind.
        ASSERT_TRUE(registry.expectReply(other, c.code));
        EXPECT_EQ(c.deliver(), Intake::Unrequested) << code << ": asked of another terminal";
        ++refused;

        ASSERT_TRUE(registry.expectReply(ref, c.code));
        EXPECT_EQ(c.deliver(), Intake::Accepted) << code;
        if (c.valueKept) {
            EXPECT_TRUE(c.valueKept()) << code;
        }
        // The accepted reply used up the single expectation, so an immediate second delivery is
        // refused.
        EXPECT_EQ(c.deliver(), Intake::Unrequested) << code << ": one request, one reply";
        ++refused;

        // A delivery exactly kReplyWindow after the request already counts as lapsed. Time keeps
        // moving forward, so each later case starts at a later `now`.
        ASSERT_TRUE(registry.expectReply(ref, c.code));
        now += kReplyWindow;
        EXPECT_EQ(c.deliver(), Intake::Unrequested) << code << ": the request has lapsed";
        ++refused;
    }
    EXPECT_EQ(registry.unrequestedReplies(), refused);

    std::int32_t id = 0;
    std::uint8_t code = 0;
    std::vector<int> delivered;
    // Only the eight accepted replies were queued, one per case in case order. All carry id 1
    // because `ref` holds the first slot.
    while (registry.popReply(id, code)) {
        EXPECT_EQ(id, 1);
        delivered.push_back(code);
    }
    EXPECT_EQ(delivered, (std::vector<int>{179, 183, 175, 171, 98, 167, 185, 187}));
}

// A terminal may hold kMaxOutstandingPerKind expectations of one code. The next one of that code
// is refused, while a different code still has room.
TEST(TerminalRegistry, OutstandingRequestsAreBoundedAndAWithdrawnOneLetsNoReplyIn) {
    TerminalRegistry registry;
    const SlotRef ref = connect(registry, 2);
    for (std::size_t i = 0; i < kMaxOutstandingPerKind; ++i)
        ASSERT_TRUE(registry.expectReply(ref, 187));
    EXPECT_FALSE(registry.expectReply(ref, 187));
    EXPECT_TRUE(registry.expectReply(ref, 185)) << "the bound is per kind";
    // After its only 185 expectation is withdrawn, a 185 reply counts as unrequested.
    registry.withdrawExpectation(ref, 185);
    EXPECT_EQ(registry.pushReply(ref, 185), Intake::Unrequested);
}

// popScan takes one scan from each terminal in turn, and each terminal's own scans keep their
// order. So a's three scans come out first, fourth and sixth, after the other queues have run dry.
TEST(TerminalRegistry, ScansAreServedInTurnAcrossTerminalsInTheirOwnOrder) {
    TerminalRegistry registry;
    const SlotRef a = connect(registry, 2);
    const SlotRef b = connect(registry, 3);
    const SlotRef c = connect(registry, 4);
    for (const char* code : {"a1", "a2", "a3"})
        scan(registry, a, code);
    scan(registry, b, "b1");
    scan(registry, c, "c1");
    scan(registry, c, "c2");

    std::vector<std::string> order;
    std::int32_t id = 0;
    std::string code;
    while (registry.popScan(id, code))
        order.push_back(code + "@" + std::to_string(id));
    EXPECT_EQ(order, (std::vector<std::string>{"a1@1", "b1@2", "c1@3", "a2@1", "c2@3", "a3@1"}));
}

// The noisy terminal keeps at most kMaxWaitingScansPerTerminal scans, so the ten extra are dropped
// and counted. The quiet terminal still gets the second turn.
TEST(TerminalRegistry, AFloodingTerminalKeepsOnlyAFewScansAndSilencesNoOne) {
    TerminalRegistry registry;
    const SlotRef noisy = connect(registry, 2);
    const SlotRef quiet = connect(registry, 3);
    for (std::size_t i = 0; i < kMaxWaitingScansPerTerminal + 10; ++i)
        scan(registry, noisy, "n");
    scan(registry, quiet, "q1");
    EXPECT_EQ(registry.droppedScans(), 10u);

    std::int32_t id = 0;
    std::string code;
    ASSERT_TRUE(registry.popScan(id, code));
    EXPECT_EQ(code, "n");
    ASSERT_TRUE(registry.popScan(id, code));
    EXPECT_EQ(code, "q1") << "the quiet terminal's scan is second, not after the flood";
    // The flood goes on; the shopper's next scan still comes before the backlog.
    scan(registry, noisy, "n");
    scan(registry, quiet, "q2");
    ASSERT_TRUE(registry.popScan(id, code));
    EXPECT_EQ(code, "q2");
    // Starts at one for the noisy scan already taken. A total of kMaxWaitingScansPerTerminal + 1
    // means the scan pushed after one was taken fitted into the freed place and was not dropped.
    std::size_t fromNoisy = 1;
    while (registry.popScan(id, code))
        fromNoisy += code == "n";
    EXPECT_EQ(fromNoisy, kMaxWaitingScansPerTerminal + 1);
}

// Charges of the terminal's own backlog, and of file transfers.
OutputCharge ordinary(std::size_t bytes) {
    // Ordinary output counts against the terminal's own backlog bound. FileTransfer output counts
    // against a separate transfer allowance.
    return {bytes, Backlog::Ordinary};
}
OutputCharge transfer(std::size_t bytes) {
    return {bytes, Backlog::FileTransfer};
}

// Filling the ordinary backlog to its bound is accepted. Returning 100 bytes with outputSent makes
// room for exactly 100 more.
TEST(TerminalRegistry, OutputChargesAreBoundedPerTerminalAndReturnedWhenSent) {
    TerminalRegistry registry;
    const SlotRef ref = connect(registry, 2);
    EXPECT_TRUE(registry.chargeOutput(ref, ordinary(kMaxPendingOutputPerTerminal)).accepted);
    registry.outputSent(ref, ordinary(100));
    EXPECT_TRUE(registry.chargeOutput(ref, ordinary(100)).accepted);
    // The transfer charge is accepted even though the ordinary backlog is at its bound.
    EXPECT_TRUE(registry.chargeOutput(ref, transfer(kMaxTransferFileBytes)).accepted)
        << "a file transfer has its own allowance";
    registry.release(ref);
    // After the release the ref is stale, so any charge against it is refused.
    EXPECT_FALSE(registry.chargeOutput(ref, ordinary(10)).accepted)
        << "nothing is sent to a terminal that left";
    // Reconnecting the same address gives a slot whose ordinary backlog starts at zero, so a full
    // bound is accepted again.
    const SlotRef next = connect(registry, 2);
    EXPECT_TRUE(registry.chargeOutput(next, ordinary(kMaxPendingOutputPerTerminal)).accepted)
        << "a released slot gives its charge back";
}

// One byte past the per-terminal bound refuses the charge and names the terminal in `released`,
// for the caller to close. The registry keeps the terminal listed until release is called.
TEST(TerminalRegistry, ATerminalPastItsOwnBoundIsLetGoAndTheOthersKeepTheirRoom) {
    TerminalRegistry registry;
    const SlotRef stalled = connect(registry, 2);
    const SlotRef reader = connect(registry, 3);
    ASSERT_TRUE(
        registry.chargeOutput(stalled, ordinary(kMaxPendingOutputPerTerminal - 10)).accepted);
    const ChargeResult over = registry.chargeOutput(stalled, ordinary(11));
    EXPECT_FALSE(over.accepted);
    ASSERT_EQ(over.released.size(), 1u);
    EXPECT_EQ(over.released[0].slot, stalled.slot);
    EXPECT_EQ(over.released[0].generation, stalled.generation);
    EXPECT_EQ(registry.connectedCount(), 2) << "listed, with its id, until its link is closed";
    // A terminal named in `released` refuses every later charge, even one byte.
    EXPECT_FALSE(registry.chargeOutput(stalled, ordinary(1)).accepted) << "it takes no more";
    const ChargeResult answer =
        registry.chargeOutput(reader, ordinary(kMaxPendingOutputPerTerminal));
    EXPECT_TRUE(answer.accepted);
    EXPECT_TRUE(answer.released.empty());
    registry.release(stalled);
    EXPECT_EQ(registry.connectedCount(), 1);
}

// Transfers are bounded per terminal and in total. Refusing a transfer never puts any terminal in
// `released`.
TEST(TerminalRegistry, FileTransfersPastTheirAllowanceAreRefusedAndCloseNoOne) {
    TerminalRegistry registry;
    const SlotRef a = connect(registry, 2);
    const SlotRef b = connect(registry, 3);
    const SlotRef c = connect(registry, 4);
    const OutputCharge file = transfer(kMaxPendingTransferPerTerminal);
    ASSERT_TRUE(registry.chargeOutput(a, file).accepted);
    const ChargeResult second = registry.chargeOutput(a, transfer(1));
    EXPECT_FALSE(second.accepted) << "one largest file per terminal";
    EXPECT_TRUE(second.released.empty());
    // The total holds one full per-terminal transfer but not two. So b's full-size file is refused
    // while a's is still pending.
    ASSERT_EQ(kMaxPendingTransferTotal / kMaxPendingTransferPerTerminal, 1u);
    const ChargeResult past = registry.chargeOutput(b, file);
    EXPECT_FALSE(past.accepted) << "past the transfers' total";
    EXPECT_TRUE(past.released.empty());
    // b can still take the rest of the total, which is the total minus a's file.
    EXPECT_TRUE(registry.chargeOutput(b, transfer(kMaxPendingTransferTotal - file.bytes)).accepted);
    // Sending a's file returns its bytes to the total, which makes room for c's full-size
    // transfer.
    registry.outputSent(a, file);
    EXPECT_TRUE(registry.chargeOutput(c, file).accepted) << "a transfer sent gives its room back";
    EXPECT_EQ(registry.connectedCount(), 3);
}

// The total only binds when hundreds of terminals each let their backlog grow to near their
// bound; then the largest backlogs go, one at a time, and a terminal that reads is answered.
TEST(TerminalRegistry, AFullTotalLetsTheLargestBacklogGoFirstNeverTheReader) {
    TerminalRegistry registry;
    // Each stalled terminal is filled to its bound or one byte short of it. If the total is a
    // whole multiple of the per-terminal bound, kStalled - 1 bytes of the total are left. The
    // assertion below checks the reader's charge exceeds that.
    constexpr std::size_t kStalled = kMaxPendingOutputTotal / kMaxPendingOutputPerTerminal;
    std::vector<SlotRef> stalled;
    for (std::size_t i = 0; i < kStalled; ++i) {
        // Consecutive addresses give every stalled terminal its own slot instead of replacing one
        // session.
        stalled.push_back(registry.connect(0x0A000001u + static_cast<std::uint32_t>(i))->ref);
        // All full to one byte short of their bound, but the 7th, which is full.
        const std::size_t backlog = kMaxPendingOutputPerTerminal - (i == 7 ? 0 : 1);
        ASSERT_TRUE(registry.chargeOutput(stalled.back(), ordinary(backlog)).accepted) << i;
    }
    const SlotRef reader = connect(registry, 2);
    const std::size_t answer = 3 * (170 + 5 + kFrameOverheadCharge);
    ASSERT_GT(answer, kStalled - 1) << "the answer does not fit in what is left of the total";

    // The reader's charge is accepted by letting go of the one largest backlog, the terminal at
    // index 7 that is full to its bound. The reader is not refused.
    const ChargeResult first = registry.chargeOutput(reader, ordinary(answer));
    EXPECT_TRUE(first.accepted);
    ASSERT_EQ(first.released.size(), 1u);
    EXPECT_EQ(first.released[0].slot, stalled[7].slot) << "the largest backlog";
    EXPECT_EQ(first.released[0].generation, stalled[7].generation);
    // Releasing a whole per-terminal backlog freed much more than one answer, so the second charge
    // fits without releasing anyone.
    const ChargeResult second = registry.chargeOutput(reader, ordinary(answer));
    EXPECT_TRUE(second.accepted);
    EXPECT_TRUE(second.released.empty()) << "the room made is enough for a while";
    // The released terminal takes nothing more. Terminal 8 still has its one spare byte below its
    // bound.
    EXPECT_FALSE(registry.chargeOutput(stalled[7], ordinary(1)).accepted);
    EXPECT_TRUE(registry.chargeOutput(stalled[8], ordinary(1)).accepted)
        << "the others keep their place";
}

}  // namespace
}  // namespace sc504

namespace sc504 {
namespace {

// A zero timeout makes poll report the descriptor's current state without blocking.
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// The wake-up descriptor is readable exactly while a reply or a scanned code waits, whichever
// way the last one leaves: taken by the console or dropped with its terminal.
TEST(TerminalRegistry, WakeUpDescriptorIsReadableExactlyWhileEventsWait) {
    TerminalRegistry registry;
    const int fd = registry.readyDescriptor();
    ASSERT_GE(fd, 0);
    const SlotRef a = connect(registry, 2);
    const SlotRef b = connect(registry, 3);
    // Connecting queues no event, so the descriptor starts unreadable.
    EXPECT_FALSE(readable(fd));

    const std::uint8_t code[] = {'1'};
    registry.pushScan(a, code);
    ASSERT_TRUE(registry.expectReply(b, 179));
    registry.pushReply(b, 179);
    EXPECT_TRUE(readable(fd));
    std::int32_t id = 0;
    std::string scanned;
    ASSERT_TRUE(registry.popScan(id, scanned));
    // Readability lasts until every waiting event is taken, not just the first.
    EXPECT_TRUE(readable(fd)) << "a reply still waits";
    std::uint8_t reply = 0;
    ASSERT_TRUE(registry.popReply(id, reply));
    EXPECT_FALSE(readable(fd));

    // Dropping the only waiting event by releasing its terminal must clear readability, just as
    // popScan does.
    registry.pushScan(b, code);
    EXPECT_TRUE(readable(fd));
    registry.release(b);
    EXPECT_FALSE(readable(fd)) << "the scan left with its terminal";
}

}  // namespace
}  // namespace sc504
