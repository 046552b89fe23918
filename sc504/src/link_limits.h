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

// Bytes waiting to be sent to a terminal (frames plus a fixed charge per frame for its
// bookkeeping), in two allowances. A file transfer's frames have their own: at most one file of
// the largest size (with its frames' charges, under 1/64 of the content) per terminal, 32 MiB in
// all; a transfer past either fails and sends nothing. Everything else (answers, keep-alives,
// requests, playlists) is a terminal's own backlog: a healthy terminal reads it at once, so a
// terminal with more than this waiting is not reading and is closed, and no terminal's backlog
// takes room from another's. The backlogs' total bound is a last resort that closes the largest
// backlog first, so a terminal that reads is never refused its answer.
constexpr std::size_t kFrameOverheadCharge = 64;
constexpr std::size_t kMaxPendingOutputPerTerminal = 64 * 1024;
constexpr std::size_t kMaxPendingOutputTotal = 32 * 1024 * 1024;

// Largest file tc_sendfileStatus transfers, and the size of its chunks.
constexpr std::size_t kFileChunkBytes = 16 * 1024;
constexpr std::size_t kMaxTransferFileBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxPendingTransferPerTerminal =
    kMaxTransferFileBytes + kMaxTransferFileBytes / 64;
constexpr std::size_t kMaxPendingTransferTotal = 32 * 1024 * 1024;

// A peer that sends nothing for this long, or whose socket accepts no bytes for this long, is
// dropped. SC504_PEER_TIMEOUT_S overrides it.
constexpr std::chrono::seconds kDefaultPeerTimeout{30};
// Connections that have not said hello hold no slot; there are at most this many of them per
// address and in all (a newcomer closes the oldest), and each gets this long to say hello.
constexpr std::size_t kMaxHandshakesPerAddress = 4;
constexpr std::size_t kMaxHandshakes = 256;
constexpr std::chrono::seconds kHelloTimeout{3};

}  // namespace sc504
