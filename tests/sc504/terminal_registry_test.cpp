// The shared state behind the C operations: ids in slot order, the table layout, and the bounds
// on queued events and queued output.
#include <gtest/gtest.h>
#include <poll.h>

#include <vector>

#include "terminal_registry.h"

namespace sc504 {
namespace {

std::uint32_t addr(std::uint8_t last) {
    return 127u | std::uint32_t{last} << 24;
}

TEST(TerminalRegistry, IdsFollowSlotOrderAndCloseUpWhenOneLeaves) {
    TerminalRegistry registry;
    std::vector<SlotRef> refs;
    for (std::uint8_t i = 2; i <= 4; ++i) {
        refs.push_back(*registry.reserveSlot());
        registry.markConnected(refs.back(), 127u | std::uint32_t{i} << 24);
    }
    const SlotRef notYetConnected = *registry.reserveSlot();
    EXPECT_EQ(notYetConnected.slot, 3);
    EXPECT_FALSE(registry.slotForId(4)) << "a slot without hello has no id";

    registry.release(refs[1]);
    EXPECT_EQ(registry.slotForId(1)->slot, 0);
    EXPECT_EQ(registry.slotForId(2)->slot, 2) << "id 2 now names the terminal of slot 2";
    EXPECT_FALSE(registry.slotForId(3));
    EXPECT_FALSE(registry.slotForId(0));
    EXPECT_FALSE(registry.slotForId(-1));

    const SlotRef reused = *registry.reserveSlot();
    EXPECT_EQ(reused.slot, 1) << "the lowest free slot is taken first";
    EXPECT_NE(reused.generation, refs[1].generation);
}

TEST(TerminalRegistry, TableHoldsAddressesAtTheirSlotsAndZerosElsewhere) {
    TerminalRegistry registry;
    const SlotRef a = *registry.reserveSlot();
    const SlotRef b = *registry.reserveSlot();
    registry.markConnected(a, 0x0200007F);  // 127.0.0.2
    registry.markConnected(b, 0x0300007F);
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

TEST(TerminalRegistry, EventsCarryTheCurrentIdAndLeaveWithTheirTerminal) {
    TerminalRegistry registry;
    const SlotRef first = *registry.reserveSlot();
    const SlotRef second = *registry.reserveSlot();
    registry.markConnected(first, addr(2));
    registry.markConnected(second, addr(3));
    registry.pushScan(second, std::vector<std::uint8_t>{'1'});
    registry.pushScan(first, std::vector<std::uint8_t>{'2'});
    registry.storeSetting(second, Setting::Volume, 40, 179);

    registry.release(first);
    std::int32_t id = 0;
    std::string code;
    ASSERT_TRUE(registry.popScan(id, code));
    EXPECT_EQ(code, "1");
    EXPECT_EQ(id, 1) << "the terminal moved up to id 1";
    EXPECT_FALSE(registry.popScan(id, code)) << "the scan of the terminal that left is gone";

    std::uint8_t reply = 0;
    ASSERT_TRUE(registry.popReply(id, reply));
    EXPECT_EQ(reply, 179);
    EXPECT_EQ(registry.setting(1, Setting::Volume), 40);
}

TEST(TerminalRegistry, DropsNewEventsPastThePerTerminalBound) {
    TerminalRegistry registry;
    const SlotRef noisy = *registry.reserveSlot();
    const SlotRef quiet = *registry.reserveSlot();
    registry.markConnected(noisy, addr(2));
    registry.markConnected(quiet, addr(3));
    for (std::size_t i = 0; i < kMaxQueuedEventsPerTerminal + 10; ++i) {
        registry.pushScan(noisy, std::vector<std::uint8_t>{'n'});
    }
    registry.pushScan(quiet, std::vector<std::uint8_t>{'q'});
    EXPECT_EQ(registry.droppedEvents(), 10u);

    std::int32_t id = 0;
    std::string code;
    std::size_t fromNoisy = 0;
    bool quietArrived = false;
    while (registry.popScan(id, code)) {
        fromNoisy += code == "n";
        quietArrived |= code == "q";
    }
    EXPECT_EQ(fromNoisy, kMaxQueuedEventsPerTerminal);
    EXPECT_TRUE(quietArrived) << "one noisy terminal does not silence the others";
}

TEST(TerminalRegistry, OutputChargesAreBoundedPerTerminalAndReturnedWhenSent) {
    TerminalRegistry registry;
    const SlotRef ref = *registry.reserveSlot();
    EXPECT_FALSE(registry.chargeOutput(ref, 10)) << "nothing is sent before the hello";
    registry.markConnected(ref, addr(2));
    EXPECT_TRUE(registry.chargeOutput(ref, kMaxPendingOutputPerTerminal));
    EXPECT_FALSE(registry.chargeOutput(ref, 1));
    registry.outputSent(ref, 100);
    EXPECT_TRUE(registry.chargeOutput(ref, 100));
    registry.release(ref);
    const SlotRef next = *registry.reserveSlot();
    registry.markConnected(next, addr(2));
    EXPECT_TRUE(registry.chargeOutput(next, kMaxPendingOutputPerTerminal))
        << "a released slot gives its charge back";
}

}  // namespace
}  // namespace sc504

namespace sc504 {
namespace {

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
    const SlotRef a = *registry.reserveSlot();
    registry.markConnected(a, addr(2));
    const SlotRef b = *registry.reserveSlot();
    registry.markConnected(b, addr(3));
    EXPECT_FALSE(readable(fd));

    const std::uint8_t code[] = {'1'};
    registry.pushScan(a, code);
    registry.pushReply(b, 179);
    EXPECT_TRUE(readable(fd));
    std::int32_t id = 0;
    std::string scanned;
    ASSERT_TRUE(registry.popScan(id, scanned));
    EXPECT_TRUE(readable(fd)) << "a reply still waits";
    std::uint8_t reply = 0;
    ASSERT_TRUE(registry.popReply(id, reply));
    EXPECT_FALSE(readable(fd));

    registry.pushScan(b, code);
    EXPECT_TRUE(readable(fd));
    registry.release(b);
    EXPECT_FALSE(readable(fd)) << "the scan left with its terminal";
}

}  // namespace
}  // namespace sc504
