// Every bound the link library keeps, in one place (see docs/terminal-protocol.md, "Bounds").
#pragma once

#include <chrono>
#include <cstddef>

#include "SC504.h"

namespace sc504 {

constexpr int kMaxTerminals = SC504_MAX_TERMINALS;

// Replies and scans waiting for the console: beyond these the newest event is dropped.
constexpr std::size_t kMaxQueuedEvents = 4096;
constexpr std::size_t kMaxQueuedEventsPerTerminal = 64;

// Bytes queued for sending (frames plus a fixed charge per frame for its bookkeeping). A call
// that would pass either bound fails and sends nothing.
constexpr std::size_t kFrameOverheadCharge = 64;
constexpr std::size_t kMaxPendingOutputPerTerminal = 17 * 1024 * 1024;
constexpr std::size_t kMaxPendingOutputTotal = 64 * 1024 * 1024;

// Largest file tc_sendfileStatus transfers, and the size of its chunks.
constexpr std::size_t kMaxTransferFileBytes = 16 * 1024 * 1024;
constexpr std::size_t kFileChunkBytes = 16 * 1024;

// A peer that sends nothing (or no hello) for this long, or whose socket accepts no bytes for
// this long, is dropped. SC504_PEER_TIMEOUT_S overrides it.
constexpr std::chrono::seconds kDefaultPeerTimeout{30};
// A connection that has not said hello within this time (or the peer time-out, if shorter) is
// closed, so silent connections cannot keep the slots from real terminals for long.
constexpr std::chrono::seconds kHelloTimeout{10};

}  // namespace sc504
