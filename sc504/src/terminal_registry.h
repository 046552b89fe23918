// The state shared between the console's thread (the C calls) and the I/O thread: the 1024
// terminal slots, the values each terminal last answered, the requests still waiting for their
// reply, the scanned codes of each terminal (taken in turn across terminals) and the queue of
// replies. Every member function takes the one mutex briefly; none blocks on the network.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "link_limits.h"
#include "ready_signal.h"

namespace sc504 {

enum class Setting { Volume, Brightness, Audio, Sensor };

// A slot as the I/O thread knows it: the index and the generation of its current occupant, so a
// command queued for a terminal never reaches a later one in the same slot.
struct SlotRef {
    int slot = -1;
    std::uint64_t generation = 0;
};

// What a terminal's frame came to.
enum class Intake { Accepted, Unrequested, Dropped };

// Which allowance frames queued for a terminal count against (see link_limits.h): a file
// transfer's own, or the terminal's backlog of everything else.
enum class Backlog : std::uint8_t { Ordinary, FileTransfer };

// Bytes of output charged to a terminal, and against which allowance.
struct OutputCharge {
    std::size_t bytes = 0;
    Backlog backlog = Backlog::Ordinary;
};

// What a charge came to: taken or not, and the terminals let go on the way (the one charged,
// past its own bound, or the largest backlogs, to make room in the total), whose links the
// caller closes. A terminal let go gives back its charges at once and takes no more output, but
// stays listed (its id unchanged) until its link is closed and released.
struct ChargeResult {
    bool accepted = false;
    std::vector<SlotRef> released;
};

class TerminalRegistry {
  public:
    using Clock = std::chrono::steady_clock;
    explicit TerminalRegistry(std::function<Clock::time_point()> clock = Clock::now)
        : clock_(std::move(clock)) {}

    struct Connection {
        SlotRef ref;
        std::optional<SlotRef> replaced;  // the older session of the same address
    };

    // I/O thread.
    // A terminal said hello: a terminal of the same address already listed is replaced in its
    // slot (it rebooted; its old connection is stale), else the lowest free slot is taken.
    // Nothing when every slot is taken.
    std::optional<Connection> connect(std::uint32_t address);
    void release(SlotRef ref);  // frees the slot, its values and its pending events
    // Replies are taken only when they answer an outstanding request of the console.
    Intake storeSetting(SlotRef ref, Setting setting, std::int32_t value, std::uint8_t replyCode);
    Intake storeMediaList(SlotRef ref, std::span<const std::uint8_t> list, std::uint8_t replyCode);
    Intake pushReply(SlotRef ref, std::uint8_t code);
    Intake pushScan(SlotRef ref, std::span<const std::uint8_t> code);
    void outputSent(SlotRef ref, OutputCharge charge);

    // Console thread.
    void fillTable(std::uint8_t* table) const;  // 8196 bytes
    std::optional<SlotRef> slotForId(std::int32_t id) const;
    std::optional<SlotRef> slotWithAddress(std::uint32_t address) const;
    // The console asked `ref` for something answered by `replyCode`; false past the bound.
    bool expectReply(SlotRef ref, std::uint8_t replyCode);
    void withdrawExpectation(SlotRef ref, std::uint8_t replyCode);  // the request was not sent
    bool popReply(std::int32_t& id, std::uint8_t& code);
    // The oldest scan of the next terminal in turn: terminals whose scan found their queue
    // empty come first, in arrival order; terminals with a backlog take turns after them.
    bool popScan(std::int32_t& id, std::string& code);
    std::optional<std::int32_t> setting(std::int32_t id, Setting setting) const;
    // Copies the last media list of terminal `id`; false when the id names no terminal.
    bool mediaList(std::int32_t id, std::vector<std::uint8_t>& out) const;
    // Charges output to the slot. A file transfer past its allowance is refused. An ordinary
    // charge that would take the terminal past its own bound is refused and lets that terminal
    // go; one that would pass the total lets the terminals with the largest backlogs go, largest
    // first, until it fits (refused when the one charged was among them).
    ChargeResult chargeOutput(SlotRef ref, OutputCharge charge);

    // Readable while a reply or a scanned code waits (see ReadySignal); -1 when unavailable.
    int readyDescriptor() const { return ready_.descriptor(); }

    // Bytes charged to terminal `id`'s own backlog (Backlog::Ordinary) and not yet sent; 0 for
    // an id that names no terminal.
    std::size_t backlog(std::int32_t id) const;
    std::size_t droppedScans() const;
    std::size_t unrequestedReplies() const;
    int connectedCount() const;

  private:
    struct Slot {
        bool connected = false;
        std::uint64_t generation = 0;
        std::uint32_t address = 0;
        std::array<std::int32_t, 4> settings{};
        std::vector<std::uint8_t> mediaList;
        std::vector<std::pair<std::uint8_t, Clock::time_point>> outstanding;  // code, deadline
        std::deque<std::string> scans;
        std::size_t queuedReplies = 0;
        std::size_t pendingOutput = 0;    // Backlog::Ordinary
        std::size_t pendingTransfer = 0;  // Backlog::FileTransfer
        bool closing = false;             // let go by the bounds; its link is being closed
    };
    struct Reply {
        int slot;
        std::uint8_t code;
    };

    Slot* live(SlotRef ref);
    std::int32_t idOfSlot(int slot) const;
    int slotOfId(std::int32_t id) const;
    void clear(int slot);
    bool answersRequest(Slot& s, std::uint8_t code);
    Intake queueReply(SlotRef ref, Slot& s, std::uint8_t code);
    void updateReady();
    void letGo(int slot, ChargeResult& result);

    std::function<Clock::time_point()> clock_;
    mutable std::mutex mutex_;
    std::array<Slot, kMaxTerminals> slots_{};
    std::unordered_map<std::uint32_t, int> slotOfAddress_;  // of the connected slots
    // The connected slots' addresses, 0 where free: the loops over every slot (the table, ids)
    // read these 4 KiB instead of the slots themselves.
    std::array<std::uint32_t, kMaxTerminals> addresses_{};
    std::uint64_t nextGeneration_ = 1;
    std::deque<Reply> replies_;
    // Slots with waiting scans, in the order they are served: a shopper's scan (into an empty
    // queue) is not held up behind terminals that scan faster than the console answers.
    std::deque<int> freshTurns_;
    std::deque<int> backlogTurns_;
    std::size_t droppedScans_ = 0;
    std::size_t unrequested_ = 0;
    std::size_t pendingOutputTotal_ = 0;
    std::size_t pendingTransferTotal_ = 0;
    ReadySignal ready_;
};

}  // namespace sc504
