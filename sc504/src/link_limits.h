// Every bound the link library keeps, in one place (see docs/terminal-protocol.md, "Bounds").
#pragma once

#include <chrono>
#include <cstddef>

#include "SC504.h"

namespace sc504 {

constexpr int kMaxTerminals = SC504_MAX_TERMINALS;

// Scans a terminal may have waiting for the console: a shopper cannot scan faster than the
// console answers, so anything beyond this is a fault or a flood and is dropped (and counted).
// The console takes them in turn across terminals, so one terminal never holds up another.
constexpr std::size_t kMaxWaitingScansPerTerminal = 4;
// Replies waiting for tc_TemResposta. Only replies to outstanding requests get this far.
constexpr std::size_t kMaxQueuedReplies = 4096;
constexpr std::size_t kMaxQueuedRepliesPerTerminal = 64;

// Requests of one kind a terminal may have outstanding, and how long one waits for its reply.
// A reply that answers no outstanding request is dropped and counted.
constexpr std::size_t kMaxOutstandingPerKind = 16;
constexpr std::chrono::seconds kReplyWindow{60};
// Dropped replies are noted in the library's log at most once per terminal in this period.
constexpr std::chrono::seconds kNotePeriod{60};

// Bytes queued for sending (frames plus a fixed charge per frame for its bookkeeping). A call
// that would pass either bound fails and sends nothing.
constexpr std::size_t kFrameOverheadCharge = 64;
constexpr std::size_t kMaxPendingOutputPerTerminal = 17 * 1024 * 1024;
constexpr std::size_t kMaxPendingOutputTotal = 64 * 1024 * 1024;

// Largest file tc_sendfileStatus transfers, and the size of its chunks.
constexpr std::size_t kFileChunkBytes = 16 * 1024;
constexpr std::size_t kMaxTransferFileBytes = 16 * 1024 * 1024;

// A peer that sends nothing for this long, or whose socket accepts no bytes for this long, is
// dropped. SC504_PEER_TIMEOUT_S overrides it.
constexpr std::chrono::seconds kDefaultPeerTimeout{30};
// Connections that have not said hello hold no slot; there are at most this many of them per
// address and in all (a newcomer closes the oldest), and each gets this long to say hello.
constexpr std::size_t kMaxHandshakesPerAddress = 4;
constexpr std::size_t kMaxHandshakes = 256;
constexpr std::chrono::seconds kHelloTimeout{3};

}  // namespace sc504
