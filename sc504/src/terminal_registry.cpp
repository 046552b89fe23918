/*
 * Keeps the terminal slots and their pending events behind one mutex. The I/O thread connects and
 * releases slots, stores replies that match an outstanding request and queues scans. The console
 * thread registers expectations, pops replies and scans, and charges output. A SlotRef reaches a
 * slot only while the slot's generation matches, so work for an earlier occupant is dropped.
 * Console ids are not stored: id n is the n-th occupied slot counting from slot 0, recomputed from
 * addresses_ at each lookup.
 */
#include "terminal_registry.h"

#include <algorithm>
#include <cstring>

#include "SC504.h"

namespace sc504 {

// Null for an index out of range, a free slot, or a slot reused since the ref was taken (the
// generation differs).
TerminalRegistry::Slot* TerminalRegistry::live(SlotRef ref) {
    if (ref.slot < 0 || ref.slot >= kMaxTerminals)
        return nullptr;
    Slot& s = slots_[ref.slot];
    return (s.connected && s.generation == ref.generation) ? &s : nullptr;
}

// Runs with mutex_ held. The totals are taken back here because the reset Slot forgets its pending
// counts; after letGo those counts are already 0, so nothing is taken twice.
void TerminalRegistry::clear(int slot) {
    std::erase_if(replies_, [&](const Reply& r) { return r.slot == slot; });
    std::erase(freshTurns_, slot);
    std::erase(backlogTurns_, slot);
    pendingOutputTotal_ -= slots_[slot].pendingOutput;
    pendingTransferTotal_ -= slots_[slot].pendingTransfer;
    if (slots_[slot].connected)
        slotOfAddress_.erase(slots_[slot].address);
    addresses_[slot] = 0;
    slots_[slot] = Slot{};
    updateReady();
}

void TerminalRegistry::updateReady() {
    ready_.update(!replies_.empty() || !freshTurns_.empty() || !backlogTurns_.empty());
}

std::optional<TerminalRegistry::Connection> TerminalRegistry::connect(std::uint32_t address) {
    if (address == 0)
        return std::nullopt;  // 0 marks a free slot in the table
    std::lock_guard lock(mutex_);
    int chosen = -1;
    std::optional<SlotRef> replaced;
    // A reconnecting address reuses its own slot, so its id stays the same, and replaced names the
    // old session for the caller to close.
    if (const auto same = slotOfAddress_.find(address); same != slotOfAddress_.end()) {
        chosen = same->second;
        replaced = SlotRef{chosen, slots_[chosen].generation};
    } else {
        // The lowest free slot wins; with slots 0 and 2 taken, slot 1 is chosen.
        for (int i = 0; i < kMaxTerminals && chosen < 0; ++i) {
            if (addresses_[i] == 0)
                chosen = i;
        }
    }
    if (chosen < 0)
        return std::nullopt;
    // Also wipes a replaced session's queued replies, scans and charges, and the new generation
    // below stops its old SlotRef from matching.
    clear(chosen);
    Slot& s = slots_[chosen];
    s.connected = true;
    s.address = address;
    slotOfAddress_[address] = chosen;
    addresses_[chosen] = address;
    // Generations only grow, so no ref from an earlier occupant of this slot matches the new one.
    s.generation = nextGeneration_++;
    return Connection{SlotRef{chosen, s.generation}, replaced};
}

void TerminalRegistry::release(SlotRef ref) {
    std::lock_guard lock(mutex_);
    // A stale ref leaves the slot's new occupant alone.
    if (live(ref))
        clear(ref.slot);
}

// Drops expectations past their deadline, then consumes the oldest one with this code. A late
// reply, or one never asked for, is counted in unrequested_ and refused.
bool TerminalRegistry::answersRequest(Slot& s, std::uint8_t code) {
    const auto now = clock_();
    std::erase_if(s.outstanding, [&](const auto& o) { return o.second <= now; });
    const auto it = std::find_if(s.outstanding.begin(), s.outstanding.end(),
                                 [&](const auto& o) { return o.first == code; });
    if (it == s.outstanding.end()) {
        ++unrequested_;
        return false;
    }
    s.outstanding.erase(it);
    return true;
}

Intake TerminalRegistry::queueReply(SlotRef ref, Slot& s, std::uint8_t code) {
    // The bound applies both overall and per terminal, so one terminal cannot fill the queue.
    // queuedReplies is given back in popReply. A refused reply has still used up its expectation.
    if (replies_.size() >= kMaxQueuedReplies || s.queuedReplies >= kMaxQueuedRepliesPerTerminal)
        return Intake::Dropped;
    ++s.queuedReplies;
    replies_.push_back(Reply{ref.slot, code});
    updateReady();
    return Intake::Accepted;
}

Intake TerminalRegistry::storeSetting(SlotRef ref, Setting setting, std::int32_t value,
                                      std::uint8_t replyCode) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return Intake::Dropped;
    if (!answersRequest(*s, replyCode))
        return Intake::Unrequested;
    // The value is kept even when the reply is then dropped by the queue bounds, so setting()
    // still sees it.
    s->settings[static_cast<std::size_t>(setting)] = value;
    return queueReply(ref, *s, replyCode);
}

Intake TerminalRegistry::storeMediaList(SlotRef ref, std::span<const std::uint8_t> list,
                                        std::uint8_t replyCode) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return Intake::Dropped;
    if (!answersRequest(*s, replyCode))
        return Intake::Unrequested;
    s->mediaList.assign(list.begin(), list.end());
    return queueReply(ref, *s, replyCode);
}

Intake TerminalRegistry::pushReply(SlotRef ref, std::uint8_t code) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return Intake::Dropped;
    if (!answersRequest(*s, code))
        return Intake::Unrequested;
    return queueReply(ref, *s, code);
}

Intake TerminalRegistry::pushScan(SlotRef ref, std::span<const std::uint8_t> code) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return Intake::Dropped;
    // At the bound the new scan is lost; the waiting ones stay.
    if (s->scans.size() >= kMaxWaitingScansPerTerminal) {
        ++droppedScans_;
        return Intake::Dropped;
    }
    // A terminal gets a turn only when its queue was empty. Its later scans are scheduled by
    // popScan, so each slot with scans sits once in exactly one of the two turn queues.
    if (s->scans.empty())
        freshTurns_.push_back(ref.slot);
    s->scans.emplace_back(code.begin(), code.end());
    updateReady();
    return Intake::Accepted;
}

bool TerminalRegistry::expectReply(SlotRef ref, std::uint8_t replyCode) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return false;
    const auto now = clock_();
    // Pruning first makes the per-kind bound count only requests still inside kReplyWindow.
    std::erase_if(s->outstanding, [&](const auto& o) { return o.second <= now; });
    const auto sameKind = std::count_if(s->outstanding.begin(), s->outstanding.end(),
                                        [&](const auto& o) { return o.first == replyCode; });
    if (static_cast<std::size_t>(sameKind) >= kMaxOutstandingPerKind)
        return false;
    s->outstanding.emplace_back(replyCode, now + kReplyWindow);
    return true;
}

void TerminalRegistry::withdrawExpectation(SlotRef ref, std::uint8_t replyCode) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s)
        return;
    // The newest of that kind: the one just added for the request that could not be sent.
    const auto it = std::find_if(s->outstanding.rbegin(), s->outstanding.rend(),
                                 [&](const auto& o) { return o.first == replyCode; });
    if (it != s->outstanding.rend())
        s->outstanding.erase(std::next(it).base());
}

// Gives back what chargeOutput took, once the bytes are written. It is clamped to the pending
// count so the unsigned counts never wrap. A closing slot already gave everything back in letGo.
void TerminalRegistry::outputSent(SlotRef ref, OutputCharge charge) {
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s || s->closing)
        return;
    const bool transfer = charge.backlog == Backlog::FileTransfer;
    std::size_t& pending = transfer ? s->pendingTransfer : s->pendingOutput;
    const std::size_t n = std::min(charge.bytes, pending);
    pending -= n;
    (transfer ? pendingTransferTotal_ : pendingOutputTotal_) -= n;
}

// Frees the charges at once, so the total has room before the link closes. The slot keeps its
// address and id until release() clears it.
void TerminalRegistry::letGo(int slot, ChargeResult& result) {
    Slot& s = slots_[slot];
    s.closing = true;
    pendingOutputTotal_ -= s.pendingOutput;
    pendingTransferTotal_ -= s.pendingTransfer;
    s.pendingOutput = s.pendingTransfer = 0;
    result.released.push_back(SlotRef{slot, s.generation});
}

ChargeResult TerminalRegistry::chargeOutput(SlotRef ref, OutputCharge charge) {
    ChargeResult result;
    std::lock_guard lock(mutex_);
    Slot* s = live(ref);
    if (!s || s->closing)
        return result;
    // A file transfer is only refused; it never lets a terminal go.
    if (charge.backlog == Backlog::FileTransfer) {
        if (s->pendingTransfer + charge.bytes > kMaxPendingTransferPerTerminal ||
            pendingTransferTotal_ + charge.bytes > kMaxPendingTransferTotal) {
            return result;
        }
        s->pendingTransfer += charge.bytes;
        pendingTransferTotal_ += charge.bytes;
        result.accepted = true;
        return result;
    }
    // A terminal that lets this much wait does not read: it goes, and nobody else pays for it.
    if (s->pendingOutput + charge.bytes > kMaxPendingOutputPerTerminal) {
        letGo(ref.slot, result);
        return result;
    }
    // Only when hundreds of terminals do that at once: the largest backlogs go first, so a
    // terminal that reads (whose backlog is nearly nothing) is never the one refused.
    while (pendingOutputTotal_ + charge.bytes > kMaxPendingOutputTotal) {
        // If the bound were 1000, with backlogs of 900, 500 and 10 and the 10 charged 100 more:
        // 1510 is over, so 900 goes, and 610 then fits.
        const auto largest = std::max_element(
            slots_.begin(), slots_.end(),
            [](const Slot& a, const Slot& b) { return a.pendingOutput < b.pendingOutput; });
        const int slot = static_cast<int>(largest - slots_.begin());
        letGo(slot, result);
        // The charged terminal had the largest backlog: it is let go and the charge refused.
        if (slot == ref.slot)
            return result;
    }
    s->pendingOutput += charge.bytes;
    pendingOutputTotal_ += charge.bytes;
    result.accepted = true;
    return result;
}

std::size_t TerminalRegistry::backlog(std::int32_t id) const {
    std::lock_guard lock(mutex_);
    const int slot = slotOfId(id);
    return slot < 0 ? 0 : slots_[slot].pendingOutput;
}

void TerminalRegistry::fillTable(std::uint8_t* table) const {
    // Zeroed before the lock is taken. Each occupied slot's address goes at 4 bytes per slot from
    // SC504_TABLE_IP_OFFSET, least significant byte first; slot 2 holding 0x04030201 writes 01 02
    // 03 04 at offset + 8.
    std::memset(table, 0, SC504_TABLE_SIZE);
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kMaxTerminals; ++i) {
        const std::uint32_t a = addresses_[i];
        if (a == 0)
            continue;
        std::uint8_t* at = table + SC504_TABLE_IP_OFFSET + 4 * static_cast<std::size_t>(i);
        for (int b = 0; b < 4; ++b)
            at[b] = static_cast<std::uint8_t>(a >> (8 * b));
    }
}

// Counts occupied slots from 0 through slot. With slots 0, 3 and 5 occupied, slot 5 has id 3;
// after slot 0 is released it has id 2. An id can therefore name another terminal after a connect
// or release.
std::int32_t TerminalRegistry::idOfSlot(int slot) const {
    std::int32_t id = 0;
    for (int i = 0; i <= slot; ++i) {
        if (addresses_[i] != 0)
            ++id;
    }
    return id;
}

int TerminalRegistry::slotOfId(std::int32_t id) const {
    // Ids start at 1, so 0 and negative ids find nothing.
    if (id < 1)
        return -1;
    std::int32_t seen = 0;
    for (int i = 0; i < kMaxTerminals; ++i) {
        if (addresses_[i] != 0 && ++seen == id)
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

std::optional<SlotRef> TerminalRegistry::slotWithAddress(std::uint32_t address) const {
    std::lock_guard lock(mutex_);
    const auto it = slotOfAddress_.find(address);
    if (it == slotOfAddress_.end())
        return std::nullopt;
    return SlotRef{it->second, slots_[it->second].generation};
}

bool TerminalRegistry::popReply(std::int32_t& id, std::uint8_t& code) {
    std::lock_guard lock(mutex_);
    if (replies_.empty())
        return false;
    const Reply reply = replies_.front();
    replies_.pop_front();
    updateReady();
    // clear() removes a slot's replies, so this reply's slot is still occupied and its id is at
    // least 1.
    --slots_[reply.slot].queuedReplies;
    id = idOfSlot(reply.slot);
    code = reply.code;
    return true;
}

bool TerminalRegistry::popScan(std::int32_t& id, std::string& code) {
    std::lock_guard lock(mutex_);
    // Fresh turns are always served before any backlog turn.
    auto& turns = freshTurns_.empty() ? backlogTurns_ : freshTurns_;
    if (turns.empty())
        return false;
    const int slot = turns.front();
    turns.pop_front();
    Slot& s = slots_[slot];
    code = std::move(s.scans.front());
    s.scans.pop_front();
    if (!s.scans.empty())
        backlogTurns_.push_back(slot);  // its next scan waits for the others' turns
    updateReady();
    id = idOfSlot(slot);
    return true;
}

std::optional<std::int32_t> TerminalRegistry::setting(std::int32_t id, Setting setting) const {
    std::lock_guard lock(mutex_);
    const int slot = slotOfId(id);
    if (slot < 0)
        return std::nullopt;
    // 0 until the terminal has answered, because a new Slot's settings start zeroed.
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

std::size_t TerminalRegistry::droppedScans() const {
    std::lock_guard lock(mutex_);
    return droppedScans_;
}

std::size_t TerminalRegistry::unrequestedReplies() const {
    std::lock_guard lock(mutex_);
    return unrequested_;
}

int TerminalRegistry::connectedCount() const {
    std::lock_guard lock(mutex_);
    // Counts addresses_, so a terminal let go but not yet released still counts.
    return static_cast<int>(std::count_if(addresses_.begin(), addresses_.end(),
                                          [](std::uint32_t a) { return a != 0; }));
}

}  // namespace sc504
