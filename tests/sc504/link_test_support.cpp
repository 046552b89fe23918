/*
 * Runs the process's SC504 library for tests and plays terminals against it over loopback TCP.
 * RunningLibrary sets the port and bind variables and calls tc_startserver, while tableAddresses
 * and connectedCount read the connected-terminal table through GetTabConectados. RawPeer binds its
 * socket to a chosen loopback source address before connecting, so the server sees that address;
 * it sends raw bytes as given and decodes the server's frames with a FrameDecoder. Bytes that
 * arrive beyond one frame stay in `pending_` and are decoded by the next readFrame call.
 */
#include "link_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "SC504.h"
#include "program_library.h"
#include "tests/support/wait.h"
#include "websocket_peer.h"

namespace sc504::testing {

RunningLibrary::RunningLibrary() {
    setenv("SC504_PORT", "0", 1);
    setenv("SC504_BIND", "127.0.0.1", 1);
    // The web-socket port is set to one that was free a moment before; up to five attempts are
    // made, and each picks a new port.
    static std::int32_t handle = 0;
    // Another program may take the free port before the library binds it: try a few.
    for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
        setenv("SC504_WS_PORT", std::to_string(freeLoopbackPort()).c_str(), 1);
        started_ = tc_startserver(&handle, 0, 0) == 1;
    }
    // Reset afterwards, so later starts in the same process that read the environment do not reuse
    // the port picked here.
    setenv("SC504_WS_PORT", "0", 1);
}

RunningLibrary::~RunningLibrary() {
    tc_finishserver();
}

std::uint16_t libraryPort() {
    return programLibrary().port();
}

std::uint16_t RunningLibrary::port() const {
    return libraryPort();
}

std::uint16_t RunningLibrary::webSocketPort() const {
    return programLibrary().webSocketPort();
}

std::vector<std::uint32_t> tableAddresses() {
    // The buffer is pre-filled with a nonzero byte so that bytes GetTabConectados does not write
    // cannot look like free slots.
    std::vector<std::uint8_t> table(SC504_TABLE_SIZE, 0xAA);
    GetTabConectados(table.data());
    std::vector<std::uint32_t> out(SC504_MAX_TERMINALS);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* at = table.data() + SC504_TABLE_IP_OFFSET + 4 * i;
        // The table's first byte becomes the lowest byte whatever the host byte order; at[3] is
        // cast first because a uint8_t promotes to int, and 255 << 24 does not fit in an int.
        out[i] = at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
    }
    return out;
}

int connectedCount() {
    int n = 0;
    for (auto a : tableAddresses())
        n += a != 0;
    return n;
}

std::uint32_t ipv4(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;  // already network order in memory: first octet in the lowest byte
}

RawPeer::RawPeer(std::uint16_t port, const char* source) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    const int one = 1;
    // Turns off Nagle so a short frame goes out at once instead of waiting to be merged.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        // A failed bind or connect leaves fd_ at -1, so connected() reports false and every later
        // call returns at once.
        close();
    }
}

RawPeer::~RawPeer() {
    close();
}

void RawPeer::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool RawPeer::sendBytes(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a socket the server closed return an error instead of
        // raising SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

bool RawPeer::receive(std::vector<std::uint8_t>& out, std::chrono::milliseconds limit,
                      std::size_t most) {
    if (fd_ < 0 || limit.count() <= 0)
        return false;
    pollfd p{fd_, POLLIN, 0};
    // Waits at most `limit` for readable data, and a time-out counts as nothing received; a zero
    // or negative limit has already returned false above.
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0)
        return false;
    std::uint8_t buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, std::min(most, sizeof buffer), 0);
    if (n <= 0)
        return false;
    out.insert(out.end(), buffer, buffer + n);
    return true;
}

std::optional<protocol::Frame> RawPeer::readFrame(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (!pending_.empty()) {
            // The decoder may consume only part of `pending_`; the rest stays queued for the next
            // frame, and a rejected frame ends the read.
            const std::size_t used = decoder_.feed(pending_);
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
            if (decoder_.status() == protocol::FrameDecoder::Status::Ready)
                return decoder_.take();
            if (decoder_.status() == protocol::FrameDecoder::Status::Rejected)
                return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Whatever time is left until the single deadline bounds each wait, so the call as a whole
        // never waits longer than `limit`.
        if (!receive(pending_, left))
            return std::nullopt;
    }
}

std::optional<protocol::Frame> RawPeer::readCommand(std::chrono::milliseconds limit) {
    for (;;) {
        auto frame = readFrame(limit);
        if (!frame || frame->kind != protocol::Kind::KeepAlive)
            return frame;
    }
}

bool RawPeer::closedByServer(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (fd_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        std::uint8_t buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // Data that the server still sends is read and dropped; only end of stream or an error
        // from recv counts as the close.
        if (n <= 0)
            return true;
    }
    return true;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string answerOf(RawPeer& peer) {
    std::vector<std::uint8_t> answer;
    // Collects bytes until a wait of kPatience brings nothing or the link ends.
    while (peer.receive(answer, taliv::tests::kPatience)) {
    }
    return {answer.begin(), answer.end()};
}

}  // namespace sc504::testing
