/*
 * Stands in for a service manager's notification socket. The constructor creates a datagram socket
 * and binds it to the given path, `receive` waits for one message with `poll`, and the destructor
 * closes the socket and deletes its path.
 */
#include "tests/support/notify_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace taliv::tests {

NotifySocket::NotifySocket(std::filesystem::path path) : path_(std::move(path)) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Paths longer than `sun_path` are cut to fit, leaving room for the terminator.
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path_;
}

NotifySocket::~NotifySocket() {
    ::close(fd_);
    std::error_code ignored;
    // The error code overload keeps a path that was never bound from throwing in the destructor.
    std::filesystem::remove(path_, ignored);
}

std::string NotifySocket::receive(std::chrono::milliseconds limit) {
    pollfd wait{fd_, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both give "".
    if (::poll(&wait, 1, static_cast<int>(limit.count())) != 1)
        return "";
    char data[256];
    // A datagram longer than 256 bytes is truncated, and the excess is discarded.
    const ssize_t n = ::recv(fd_, data, sizeof(data), 0);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : "";
}

}  // namespace taliv::tests
