// Helpers for the link library's tests: a raw protocol peer on POSIX sockets (so a test can
// send anything, malformed frames included, or speak HTTP to the status page) and the running
// library of this process (the C operations, started on a free port).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame.h"

namespace sc504::testing {

using namespace std::chrono_literals;

// Starts the process's SC504 library on free loopback ports (tc_startserver with SC504_PORT=0,
// SC504_WS_PORT a port free a moment before, SC504_BIND=127.0.0.1) and stops it again on
// destruction.
class RunningLibrary {
  public:
    RunningLibrary();
    ~RunningLibrary();
    std::uint16_t port() const;
    std::uint16_t webSocketPort() const;
    bool started() const { return started_; }

  private:
    bool started_ = false;
};

std::uint16_t libraryPort();  // the port the process's library listens on

// The addresses of the connected-terminal table, slot by slot (0 = free).
std::vector<std::uint32_t> tableAddresses();
std::uint32_t ipv4(const char* dotted);  // network byte order, first octet lowest
int connectedCount();

class RawPeer {
  public:
    // Connects from `source` (e.g. "127.0.0.2") to 127.0.0.1:port.
    RawPeer(std::uint16_t port, const char* source = "127.0.0.1");
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool sendBytes(const std::vector<std::uint8_t>& bytes);
    bool hello() { return sendBytes(protocol::encodeHello()); }
    // The next frame from the server, or nullopt when none came within `limit` or the link ended.
    std::optional<protocol::Frame> readFrame(std::chrono::milliseconds limit = 5s);
    // Skips keep-alives; the next frame of another kind.
    std::optional<protocol::Frame> readCommand(std::chrono::milliseconds limit = 5s);
    // True when the server closes the connection within `limit`.
    bool closedByServer(std::chrono::milliseconds limit = 5s);
    // Appends to `out` what arrives within `limit`, at most `most` bytes; false when nothing came
    // or the link ended.
    bool receive(std::vector<std::uint8_t>& out, std::chrono::milliseconds limit,
                 std::size_t most = 65536);
    void close();

  private:
    int fd_ = -1;
    protocol::FrameDecoder decoder_{protocol::Direction::ToTerminal};
    std::vector<std::uint8_t> pending_;
};

// The bytes of a text, as sendBytes takes them.
std::vector<std::uint8_t> bytesOf(std::string_view text);
// What the server sends until it closes the connection (or the patience runs out).
std::string answerOf(RawPeer& peer);

}  // namespace sc504::testing
