// The state shared between the console's thread (the C calls) and the I/O thread: the 1024
// terminal slots, the values each terminal last answered, and the bounded queues of replies and
// scanned codes. Every member function takes the one mutex briefly; none blocks on the network.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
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

class TerminalRegistry {
  public:
    // I/O thread.
    std::optional<SlotRef> reserveSlot();  // lowest free slot, not listed until connected
    void markConnected(SlotRef ref, std::uint32_t address);
    void release(SlotRef ref);  // frees the slot, its values and its pending events
    void storeSetting(SlotRef ref, Setting setting, std::int32_t value, std::uint8_t replyCode);
    void storeMediaList(SlotRef ref, std::span<const std::uint8_t> list, std::uint8_t replyCode);
    void pushReply(SlotRef ref, std::uint8_t code);
    void pushScan(SlotRef ref, std::span<const std::uint8_t> code);
    void outputSent(SlotRef ref, std::size_t charge);

    // Console thread.
    void fillTable(std::uint8_t* table) const;  // 8196 bytes
    std::optional<SlotRef> slotForId(std::int32_t id) const;
    std::vector<SlotRef> slotsWithAddress(std::uint32_t address) const;
    bool popReply(std::int32_t& id, std::uint8_t& code);
    bool popScan(std::int32_t& id, std::string& code);
    std::optional<std::int32_t> setting(std::int32_t id, Setting setting) const;
    // Copies the last media list of terminal `id`; false when the id names no terminal.
    bool mediaList(std::int32_t id, std::vector<std::uint8_t>& out) const;
    // Charges `charge` bytes of output to the slot; false (nothing charged) past a bound.
    bool chargeOutput(SlotRef ref, std::size_t charge);

    // Readable while a reply or a scanned code waits (see ReadySignal); -1 when unavailable.
    int readyDescriptor() const { return ready_.descriptor(); }

    std::size_t droppedEvents() const;
    int connectedCount() const;

  private:
    struct Slot {
        bool reserved = false;
        bool connected = false;
        std::uint64_t generation = 0;
        std::uint32_t address = 0;
        std::array<std::int32_t, 4> settings{};
        std::vector<std::uint8_t> mediaList;
        std::array<std::size_t, 2> queuedEvents{};  // replies, scans
        std::size_t pendingOutput = 0;
    };
    struct Event {
        int slot;
        std::uint8_t code;
        std::string bytes;
    };

    Slot* live(SlotRef ref);
    std::int32_t idOfSlot(int slot) const;
    int slotOfId(std::int32_t id) const;
    void push(int queue, SlotRef ref, Event event);
    bool pop(int queue, std::int32_t& id, Event& event);
    void updateReady();

    mutable std::mutex mutex_;
    std::array<Slot, kMaxTerminals> slots_{};
    std::uint64_t nextGeneration_ = 1;
    std::array<std::deque<Event>, 2> queues_;  // replies, scans
    std::size_t dropped_ = 0;
    std::size_t pendingOutputTotal_ = 0;
    ReadySignal ready_;
};

}  // namespace sc504
