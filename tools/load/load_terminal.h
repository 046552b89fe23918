// One terminal of a load run: a TCP connection from its own source address that says hello,
// answers the server's keep-alives, sends scans and pairs each answer it receives with its oldest
// scan still in flight. What the pairs mean is the run's business (load_run). Runs on the run's
// io_context thread, like every other terminal of the run.
#pragma once

#include <array>
#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "answer_assembler.h"
#include "frame.h"

namespace tc506m::load {

using Clock = std::chrono::steady_clock;

struct ScanInFlight {
    std::string code;
    Clock::time_point sentAt;
};

class LoadTerminal {
  public:
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void connected(LoadTerminal& terminal, const std::error_code& error) = 0;
        // An answer with the scan it answers; `scan` is empty when none was in flight.
        virtual void answered(LoadTerminal& terminal, std::optional<ScanInFlight> scan,
                              Answer answer, Clock::time_point at) = 0;
        // The server closed the link or sent a frame the protocol does not allow.
        virtual void linkLost(LoadTerminal& terminal, const std::string& why) = 0;
    };

    LoadTerminal(asio::io_context& io, int index, Listener& listener);

    void connect(const asio::ip::tcp::endpoint& server,
                 const std::optional<asio::ip::address_v4>& from);
    void scan(const std::string& code);
    void close();

    int index() const { return index_; }
    bool isOpen() const { return open_; }
    const std::deque<ScanInFlight>& inFlight() const { return inFlight_; }
    std::string sourceAddress() const;

  private:
    void readMore();
    // Reads what the socket holds without waiting: the byte count (0 at the end of the stream,
    // -1 with errno on a failure) and in `arrived` when the last of them reached this socket.
    long receive(Clock::time_point& arrived);
    void received(const sc504::protocol::Frame& frame, Clock::time_point arrived);
    void send(std::vector<std::uint8_t> frame);
    void writeNext();
    void lose(const std::string& why);

    asio::ip::tcp::socket socket_;
    int index_;
    Listener& listener_;
    bool open_ = false;
    sc504::protocol::FrameDecoder decoder_{sc504::protocol::Direction::ToTerminal};
    AnswerAssembler answers_;
    std::array<std::uint8_t, 4096> readBuffer_{};
    std::deque<std::vector<std::uint8_t>> writes_;
    bool writing_ = false;
    std::deque<ScanInFlight> inFlight_;
};

}  // namespace tc506m::load
