#include "terminal_registry.h"

#include <algorithm>
#include <cstring>

#include "SC504.h"

namespace sc504 {
namespace {
constexpr int kReplies = 0;
constexpr int kScans = 1;
}  // namespace

TerminalRegistry::Slot* TerminalRegistry::live(SlotRef ref) {
    if (ref.slot < 0 || ref.slot >= kMaxTerminals)
        return nullptr;
    Slot& s = slots_[ref.slot];
    return (s.reserved && s.generation == ref.generation) ? &s : nullptr;
}

std::optional<SlotRef> TerminalRegistry::reserveSlot() {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kMaxTerminals; ++i) {
        if (!slots_[i].reserved) {
            slots_[i] = Slot{};
            slots_[i].reserved = true;
            slots_[i].generation = nextGeneration_++;
            return SlotRef{i, slots_[i].generation};
        }
    }
    return std::nullopt;
}

void TerminalRegistry::markConnected(SlotRef ref, std::uint32_t address) {
    std::lock_guard lock(mutex_);
    if (Slot* s = live(ref)) {
        s->connected = true;
        s->address = address;
    }
}

void TerminalRegistry::release(SlotRef ref) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return;
    for (auto& queue : queues_) {
        std::erase_if(queue, [&](const Event& e) { return e.slot == ref.slot; });
    }
    pendingOutputTotal_ -= s->pendingOutput;
    *s = Slot{};
}

void TerminalRegistry::push(int queue, SlotRef ref, Event event) {
    Slot* s = live(ref);
    if (!s || !s->connected)
        return;
    if (queues_[queue].size() >= kMaxQueuedEvents ||
        s->queuedEvents[queue] >= kMaxQueuedEventsPerTerminal) {
        ++dropped_;
        return;
    }
    ++s->queuedEvents[queue];
    queues_[queue].push_back(std::move(event));
}

void TerminalRegistry::storeSetting(SlotRef ref, Setting setting, std::int32_t value,
                                    std::uint8_t replyCode) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return;
    s->settings[static_cast<std::size_t>(setting)] = value;
    push(kReplies, ref, Event{ref.slot, replyCode, {}});
}

void TerminalRegistry::storeMediaList(SlotRef ref, std::span<const std::uint8_t> list,
                                      std::uint8_t replyCode) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return;
    s->mediaList.assign(list.begin(), list.end());
    push(kReplies, ref, Event{ref.slot, replyCode, {}});
}

void TerminalRegistry::pushReply(SlotRef ref, std::uint8_t code) {
    std::lock_guard lock(mutex_);
    push(kReplies, ref, Event{ref.slot, code, {}});
}

void TerminalRegistry::pushScan(SlotRef ref, std::span<const std::uint8_t> code) {
    std::lock_guard lock(mutex_);
    push(kScans, ref, Event{ref.slot, 0, std::string(code.begin(), code.end())});
}

void TerminalRegistry::outputSent(SlotRef ref, std::size_t charge) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return;
    const std::size_t n = std::min(charge, s->pendingOutput);
    s->pendingOutput -= n;
    pendingOutputTotal_ -= n;
}

bool TerminalRegistry::chargeOutput(SlotRef ref, std::size_t charge) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s || !s->connected)
        return false;
    if (s->pendingOutput + charge > kMaxPendingOutputPerTerminal ||
        pendingOutputTotal_ + charge > kMaxPendingOutputTotal) {
        return false;
    }
    s->pendingOutput += charge;
    pendingOutputTotal_ += charge;
    return true;
}

void TerminalRegistry::fillTable(std::uint8_t* table) const {
    std::memset(table, 0, SC504_TABLE_SIZE);
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kMaxTerminals; ++i) {
        if (!slots_[i].connected)
            continue;
        const std::uint32_t a = slots_[i].address;
        std::uint8_t* at = table + SC504_TABLE_IP_OFFSET + 4 * static_cast<std::size_t>(i);
        for (int b = 0; b < 4; ++b)
            at[b] = static_cast<std::uint8_t>(a >> (8 * b));
    }
}

std::int32_t TerminalRegistry::idOfSlot(int slot) const {
    std::int32_t id = 0;
    for (int i = 0; i <= slot; ++i) {
        if (slots_[i].connected)
            ++id;
    }
    return id;
}

int TerminalRegistry::slotOfId(std::int32_t id) const {
    if (id < 1)
        return -1;
    std::int32_t seen = 0;
    for (int i = 0; i < kMaxTerminals; ++i) {
        if (slots_[i].connected && ++seen == id)
            return i;
    }
    return -1;
}

std::optional<SlotRef> TerminalRegistry::slotForId(std::int32_t id) const {
    std::lock_guard lock(mutex_);
    const int slot = slotOfId(id);
    if (slot < 0)
        return std::nullopt;
    return SlotRef{slot, slots_[slot].generation};
}

std::vector<SlotRef> TerminalRegistry::slotsWithAddress(std::uint32_t address) const {
    std::vector<SlotRef> out;
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kMaxTerminals; ++i) {
        if (slots_[i].connected && slots_[i].address == address) {
            out.push_back(SlotRef{i, slots_[i].generation});
        }
    }
    return out;
}

bool TerminalRegistry::pop(int queue, std::int32_t& id, Event& event) {
    std::lock_guard lock(mutex_);
    if (queues_[queue].empty())
        return false;
    event = std::move(queues_[queue].front());
    queues_[queue].pop_front();
    --slots_[event.slot].queuedEvents[queue];
    id = idOfSlot(event.slot);
    return true;
}

bool TerminalRegistry::popReply(std::int32_t& id, std::uint8_t& code) {
    Event event;
    if (!pop(kReplies, id, event))
        return false;
    code = event.code;
    return true;
}

bool TerminalRegistry::popScan(std::int32_t& id, std::string& code) {
    Event event;
    if (!pop(kScans, id, event))
        return false;
    code = std::move(event.bytes);
    return true;
}

std::optional<std::int32_t> TerminalRegistry::setting(std::int32_t id, Setting setting) const {
    std::lock_guard lock(mutex_);
    const int slot = slotOfId(id);
    if (slot < 0)
        return std::nullopt;
    return slots_[slot].settings[static_cast<std::size_t>(setting)];
}

bool TerminalRegistry::mediaList(std::int32_t id, std::vector<std::uint8_t>& out) const {
    std::lock_guard lock(mutex_);
    const int slot = slotOfId(id);
    if (slot < 0)
        return false;
    out = slots_[slot].mediaList;
    return true;
}

std::size_t TerminalRegistry::droppedEvents() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

int TerminalRegistry::connectedCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.connected; }));
}

}  // namespace sc504
