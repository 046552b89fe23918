// One connected terminal on the I/O thread: reads and checks its frames, hands what it sends to
// the registry, and writes the frames the console queued for it, one at a time. Any protocol
// fault closes this peer only. I/O thread only.
#pragma once

#include <array>
#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "frame.h"
#include "link_limits.h"
#include "terminal_registry.h"

namespace sc504 {

class Session : public std::enable_shared_from_this<Session> {
  public:
    using Clock = std::chrono::steady_clock;
    using ClosedHandler = std::function<void(SlotRef)>;

    Session(asio::ip::tcp::socket socket, SlotRef ref, std::uint32_t address,
            TerminalRegistry& registry, ClosedHandler onClosed);

    void start();
    void send(std::vector<std::uint8_t> frame, std::size_t charge);
    void close();
    // True when the peer has been silent, or its socket has refused our bytes, for `timeout`.
    bool stalled(Clock::time_point now, Clock::duration timeout) const;
    SlotRef ref() const { return ref_; }

  private:
    struct Outgoing {
        std::vector<std::uint8_t> bytes;
        std::size_t charge;
    };

    void readMore();
    bool consume(std::size_t size);
    bool handle(protocol::Frame frame);
    void writeNext();

    asio::ip::tcp::socket socket_;
    SlotRef ref_;
    std::uint32_t address_;
    TerminalRegistry& registry_;
    ClosedHandler onClosed_;
    protocol::FrameDecoder decoder_{protocol::Direction::ToServer};
    std::array<std::uint8_t, 512> readBuffer_{};
    std::deque<Outgoing> writes_;
    bool writing_ = false;
    bool helloDone_ = false;
    bool closed_ = false;
    Clock::time_point connectedAt_;
    Clock::time_point lastHeard_;
    Clock::time_point writeStarted_;
};

}  // namespace sc504
