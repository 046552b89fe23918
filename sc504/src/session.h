// One connection on the I/O thread: reads and checks its frames, and once it has said hello
// (and the server has given it a slot) hands what it sends to the registry and writes the frames
// the console queued for it, one at a time. Any protocol fault closes this peer only; what the
// registry refuses (an unrequested reply, a scan past the bound) is dropped and noted. The same
// for every transport: the PeerLink carries the bytes (a stream, or one frame per message).
// I/O thread, but for sendNow().
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "frame.h"
#include "link_limits.h"
#include "peer_link.h"
#include "peer_notes.h"
#include "terminal_registry.h"

namespace sc504 {

class Session : public std::enable_shared_from_this<Session> {
  public:
    using Clock = std::chrono::steady_clock;
    // Called at the hello; gives the session its slot (attach) or answers false to close it.
    using HelloHandler = std::function<bool(const std::shared_ptr<Session>&)>;
    using ClosedHandler = std::function<void(Session*)>;

    Session(std::unique_ptr<PeerLink> link, std::uint32_t address, TerminalRegistry& registry,
            PeerNotes& notes, HelloHandler onHello, ClosedHandler onClosed);

    void start();
    void attach(SlotRef ref) { ref_ = ref; }
    void send(std::vector<std::uint8_t> frame, OutputCharge charge);
    // From the console's thread: writes the frames to the socket at once when nothing of this
    // session waits to be written and the transport can, and answers true; what the socket did
    // not take at once is queued behind, in order. False (nothing written) otherwise: the caller
    // then queues them through the I/O thread.
    bool sendNow(const std::vector<std::vector<std::uint8_t>>& frames, OutputCharge charge);
    void close();
    // True when the peer has not said hello in time, has been silent, or its socket has refused
    // our bytes, for too long.
    bool stalled(Clock::time_point now, Clock::duration timeout) const;
    SlotRef ref() const { return ref_; }
    std::uint32_t address() const { return address_; }
    bool greeted() const { return helloDone_; }
    Clock::time_point connectedAt() const { return connectedAt_; }

  private:
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        OutputCharge charge;
    };

    void readMore();
    bool consume(std::span<const std::uint8_t> bytes);
    bool consumeMessage(std::span<const std::uint8_t> message);
    bool handle(protocol::Frame frame);
    void intake(Intake result, protocol::Kind kind);
    void writeNext();  // with writeMutex_ held

    std::unique_ptr<PeerLink> link_;
    SlotRef ref_;
    std::uint32_t address_;
    TerminalRegistry& registry_;
    PeerNotes& notes_;
    HelloHandler onHello_;
    ClosedHandler onClosed_;
    protocol::FrameDecoder decoder_{protocol::Direction::ToServer};
    // Guards what sendNow() shares with the I/O thread: the writes and the link's closing.
    mutable std::mutex writeMutex_;
    std::deque<Outgoing> writes_;
    bool writing_ = false;
    bool helloDone_ = false;
    bool closed_ = false;  // changed on the I/O thread only, with writeMutex_ held
    Clock::time_point connectedAt_;
    Clock::time_point lastHeard_;
    Clock::time_point writeStarted_;
};

}  // namespace sc504
