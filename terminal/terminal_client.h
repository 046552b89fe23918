// The terminal's connection: connects (from --bind when given), says hello, feeds every frame
// from the server to the device and writes its answers, sends the scans on schedule and the
// lines typed on standard input, keeps the link alive, and decides when the program ends (after
// the last scan and --linger-ms, or once --answers answers have been displayed).
// Runs on one thread with its own io_context; standard input is read by a helper thread.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "answer_counter.h"
#include "frame.h"
#include "terminal_device.h"
#include "terminal_options.h"

namespace tc506m {

class TerminalClient {
  public:
    TerminalClient(const TerminalOptions& options, TerminalDevice& device);
    // Runs until the work is done (exit code 0), SIGTERM/SIGINT (0) or a failure (non-zero).
    int run();

    // The same, driven by a window's event loop: start(), then poll() until it returns false.
    bool start();  // false when the connection failed (exitCode() tells)
    bool poll();   // runs what is ready; false once the terminal has finished
    void scanNow(const std::string& utf8Code);
    void stop();  // like SIGTERM
    int exitCode() const { return exitCode_; }

  private:
    bool connect();
    void readMore();
    void send(std::vector<std::uint8_t> frame);
    void writeNext();
    void scheduleScan(std::chrono::milliseconds delay);
    void sendScan(const std::string& utf8Code);
    void startStdinReader();
    void heartbeat();
    void maybeFinish();
    // Ends the program: a graceful end first sends what is queued, then closes its half of the
    // link and waits (briefly) for the server to close the other, so nothing sent is lost.
    void finishGracefully(int code);
    void finish(int code, const std::string& message = {});
    void halfClose();

    const TerminalOptions& options_;
    TerminalDevice& device_;
    asio::io_context io_;
    asio::ip::tcp::socket socket_{io_};
    asio::steady_timer scanTimer_{io_};
    asio::steady_timer lingerTimer_{io_};
    asio::steady_timer heartbeatTimer_{io_};
    asio::steady_timer closeTimer_{io_};
    asio::signal_set signals_{io_, SIGTERM, SIGINT};
    sc504::protocol::FrameDecoder decoder_{sc504::protocol::Direction::ToTerminal};
    AnswerCounter answers_;
    std::array<std::uint8_t, 4096> readBuffer_{};
    std::deque<std::vector<std::uint8_t>> writes_;
    bool writing_ = false;
    std::chrono::steady_clock::time_point lastSent_;
    std::size_t nextScan_ = 0;
    bool stdinDone_ = true;
    bool lingering_ = false;
    bool closing_ = false;
    bool finished_ = false;
    int exitCode_ = 0;
};

}  // namespace tc506m
