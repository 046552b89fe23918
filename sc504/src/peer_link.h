// What a session needs of its connection, whatever carries it: bytes in, bytes out, close. A TCP
// link delivers the stream in pieces as they come; a message link (WebSocket) delivers one whole
// message per read, and each write is one message. The link belongs to its session; both live on
// the I/O thread. This header stays within C++17: the WebSocket library's file includes it.
#pragma once

#include <asio.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <system_error>
#include <vector>

namespace sc504 {

// The TCP socket under any transport (a TLS stream's lowest layer included).
using PeerSocket = asio::basic_socket<asio::ip::tcp, asio::any_io_executor>;

class PeerLink {
  public:
    using ReadHandler = std::function<void(std::error_code, const std::uint8_t*, std::size_t)>;
    using WriteHandler = std::function<void(std::error_code)>;

    virtual ~PeerLink() = default;

    // The socket the listener accepts the connection into.
    virtual PeerSocket& socket() = 0;
    // True when each read is one whole message, which must hold exactly one frame.
    virtual bool messages() const = 0;
    // After the accept: begins whatever the transport does before the first read (a handshake).
    virtual void open() = 0;
    // One delivery of received bytes (or the error that ended the link) to `handler`.
    virtual void read(ReadHandler handler) = 0;
    // Sends `bytes` (kept alive by the caller until `handler` runs) and calls `handler` once
    // the transport has taken them.
    virtual void write(const std::vector<std::uint8_t>& bytes, WriteHandler handler) = 0;
    // Ends the connection at once; handlers still pending may run with an error, or not at all.
    virtual void close() = 0;
    // From any thread, while no write() is under way and the link is open (the session sees to
    // both): writes what the socket takes at once of `size` bytes, without waiting, and returns
    // how many it took (0 when the socket is full). -1 when this transport cannot, or the socket
    // failed: the bytes then go through write(), which meets the failure on the I/O thread.
    virtual long writeNow(const std::uint8_t* data, std::size_t size) {
        (void)data;
        (void)size;
        return -1;
    }
};

}  // namespace sc504
