// A terminal over WebSocket for the tests, on POSIX sockets (through RawPeer), so a test can also
// send what no browser would: text messages, oversized messages, broken WebSocket frames, or no
// upgrade at all. Client frames are masked, as the WebSocket rules require.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame.h"
#include "link_test_support.h"

namespace sc504::testing {

// A TCP port free on every address at the moment of asking (for SC504_WS_PORT, where 0 means
// off); another program may still take it before it is bound, so callers retry.
std::uint16_t freeLoopbackPort();

class WebSocketPeer {
  public:
    enum Opcode : std::uint8_t { Text = 1, Binary = 2, Close = 8, Ping = 9 };

    // Connects from `source` and, when `upgrade`, completes the HTTP upgrade of `path`, naming
    // `origin` as the page it comes from (as a browser does; empty: no Origin, as a native
    // terminal).
    WebSocketPeer(std::uint16_t port, const char* source = "127.0.0.1", bool upgrade = true,
                  const std::string& path = "/", const std::string& origin = {});

    bool upgraded() const { return upgraded_; }
    // The status line of the server's answer to the upgrade ("HTTP/1.1 101 Switching
    // Protocols"); empty when none came.
    const std::string& answer() const { return answer_; }
    // One WebSocket frame (final unless told), masked, carrying `payload`.
    bool sendMessage(const std::vector<std::uint8_t>& payload, Opcode opcode = Binary,
                     bool final = true);
    bool sendBytes(const std::vector<std::uint8_t>& bytes) { return peer_.sendBytes(bytes); }
    bool hello() { return sendMessage(protocol::encodeHello()); }
    bool scan(const std::string& code) {
        return sendMessage(protocol::encodeText(protocol::Kind::Scan, code));
    }
    // The link frame of the next binary message, or nullopt when none came within `limit`, the
    // link ended or a message was not exactly one frame.
    std::optional<protocol::Frame> readFrame(std::chrono::milliseconds limit = 5s);
    std::optional<protocol::Frame> readCommand(std::chrono::milliseconds limit = 5s);
    bool closedByServer(std::chrono::milliseconds limit = 5s) {
        return peer_.closedByServer(limit);
    }

    struct Message {
        std::uint8_t opcode;
        std::vector<std::uint8_t> payload;
    };
    // The next whole message (of any kind), or nullopt when none came within `limit`.
    std::optional<Message> readMessage(std::chrono::milliseconds limit);

  private:
    RawPeer peer_;
    bool upgraded_ = false;
    std::string answer_;
    std::vector<std::uint8_t> pending_;
};

}  // namespace sc504::testing
