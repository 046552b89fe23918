/*
 * Carries a terminal's frames over one plain TCP socket. read() and write() go through asio on the
 * I/O thread, and writeNow() tries a send that does not block.
 */
#include "tcp_link.h"

#include <sys/socket.h>

#include <cerrno>

namespace sc504 {

void TcpLink::read(ReadHandler handler) {
    // The handler sees bytes in buffer_, which the next read overwrites.
    socket_.async_read_some(asio::buffer(buffer_), [this, handler = std::move(handler)](
                                                       std::error_code ec, std::size_t n) {
        handler(ec, buffer_.data(), n);
    });
}

void TcpLink::write(const std::vector<std::uint8_t>& bytes, WriteHandler handler) {
    asio::async_write(
        socket_, asio::buffer(bytes),
        [handler = std::move(handler)](std::error_code ec, std::size_t) { handler(ec); });
}

long TcpLink::writeNow(const std::uint8_t* data, std::size_t size) {
    // Never blocks, and a closed peer gives an error instead of raising SIGPIPE.
    const ssize_t sent = ::send(socket_.native_handle(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<long>(sent);
    // A full socket or an interrupted call means 0 bytes taken; any other error is -1.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

void TcpLink::close() {
    std::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

}  // namespace sc504
