/*
 * A test-side WebSocket client built on a RawPeer. The constructor may send an HTTP upgrade and
 * keep the server's status line. Any bytes that arrive after the headers stay in pending_, so a
 * frame the server sends straight after its 101 answer is not lost. sendMessage writes masked
 * client frames. readMessage cuts whole server frames out of pending_, reading more from the
 * socket until its deadline. readFrame decodes a binary message as one link frame, and readCommand
 * calls readFrame and skips keep-alives.
 */
#include "websocket_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>

namespace sc504::testing {

std::uint16_t freeLoopbackPort() {
    // Below the system's range of ephemeral ports (32768 up), so that the many outgoing
    // connections of a test running beside this one cannot take it in the meantime.
    static std::mt19937 random{std::random_device{}()};
    // The picked port is bound and released at once; the loop keeps drawing until a bind succeeds.
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (;;) {
        const auto port = static_cast<std::uint16_t>(pick(random));
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        // The zero-initialised sin_addr is INADDR_ANY, so success means the port is free on every
        // local address, not only on loopback.
        const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (free)
            return port;
    }
}

WebSocketPeer::WebSocketPeer(std::uint16_t port, const char* source, bool upgrade,
                             const std::string& path, const std::string& origin)
    : peer_(port, source) {
    // Without an upgrade, or when the connection failed, upgraded_ stays false and answer_ stays
    // empty.
    if (!upgrade || !peer_.connected())
        return;
    const std::string request =
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
        (origin.empty() ? "" : "Origin: " + origin + "\r\n") +
        "Upgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    peer_.sendBytes(bytesOf(request));
    // A single deadline covers the whole handshake, however many reads it takes.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        const std::string text(pending_.begin(), pending_.end());
        // Nothing is decided until the blank line ending the headers has arrived; only the first
        // header line is kept.
        if (const auto end = text.find("\r\n\r\n"); end != std::string::npos) {
            answer_ = text.substr(0, text.find("\r\n"));
            upgraded_ = answer_.rfind("HTTP/1.1 101", 0) == 0;
            // Only the headers and their closing CRLFCRLF are removed; any bytes after them are
            // kept as the start of WebSocket data.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(end + 4));
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // On a timeout or a closed link the constructor gives up, leaving upgraded_ false and
        // answer_ possibly empty.
        if (!peer_.receive(pending_, left))
            return;
    }
}

bool WebSocketPeer::sendMessage(const std::vector<std::uint8_t>& payload, Opcode opcode,
                                bool final) {
    // The top bit is FIN, so a final binary frame starts with 0x82 and a non-final text frame with
    // 0x01.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>((final ? 0x80 : 0) | opcode)};
    const std::size_t n = payload.size();
    // The 0x80 bit marks the payload as masked. For example, a 200-byte payload gives 0xFE 0x00
    // 0xC8, and 70000 bytes give 0xFF followed by eight big-endian length bytes.
    if (n < 126) {
        bytes.push_back(static_cast<std::uint8_t>(0x80 | n));
    } else if (n <= 0xFFFF) {
        bytes.insert(bytes.end(),
                     {0x80 | 126, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    } else {
        bytes.push_back(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(n >> shift));
    }
    // Every frame uses the same fixed mask. Payload byte i is XORed with mask[i % 4], so byte 5
    // uses 0x34.
    const std::uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    bytes.insert(bytes.end(), mask, mask + 4);
    for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(payload[i] ^ mask[i % 4]);
    return peer_.sendBytes(bytes);
}

std::optional<WebSocketPeer::Message> WebSocketPeer::readMessage(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Server frames are unmasked and, from our server, never fragmented.
        if (pending_.size() >= 2) {
            // Server frames are unmasked, so only the mask bit is stripped here and the low seven
            // bits are the length or its marker.
            std::size_t size = pending_[1] & 0x7F;
            std::size_t at = 2;
            // If the extended length bytes have not all arrived, at stays 2 while size is 126 or
            // 127, and the test below sends the loop back to reading.
            if (size == 126 && pending_.size() >= 4) {
                size = std::size_t{pending_[2]} << 8 | pending_[3];
                at = 4;
            } else if (size == 127 && pending_.size() >= 10) {
                size = 0;
                for (int i = 2; i < 10; ++i)
                    size = size << 8 | pending_[i];
                at = 10;
            }
            // Example: the bytes 0x82 0x7E 0x01 0x00 give size 256 and at 4, so the message is
            // complete once 260 bytes are pending.
            if (size < 126 || at > 2) {
                if (pending_.size() >= at + size) {
                    // Only the opcode nibble is kept; the FIN and reserved bits are not checked.
                    Message message{static_cast<std::uint8_t>(pending_[0] & 0x0F),
                                    {pending_.begin() + static_cast<long>(at),
                                     pending_.begin() + static_cast<long>(at + size)}};
                    pending_.erase(pending_.begin(),
                                   pending_.begin() + static_cast<long>(at + size));
                    return message;
                }
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Returns nullopt once the deadline has passed or the link has ended with no whole
        // message.
        if (!peer_.receive(pending_, left))
            return std::nullopt;
    }
}

std::optional<protocol::Frame> WebSocketPeer::readFrame(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Each pass is given only what is left of the one deadline, so skipped messages do not
        // extend the wait.
        auto message = readMessage(left);
        if (!message || message->opcode == Close)
            return std::nullopt;
        // Text messages are skipped here as well, not only pings and pongs.
        if (message->opcode != Binary)
            continue;  // a ping or a pong
        // Each message gets a fresh decoder, so nothing carries over from one message to the next.
        protocol::FrameDecoder decoder(protocol::Direction::ToTerminal);
        const std::size_t used = decoder.feed(message->payload);
        // The message must hold exactly one complete frame; extra bytes or a partial frame give
        // nullopt.
        if (used != message->payload.size() ||
            decoder.status() != protocol::FrameDecoder::Status::Ready)
            return std::nullopt;
        return decoder.take();
    }
}

std::optional<protocol::Frame> WebSocketPeer::readCommand(std::chrono::milliseconds limit) {
    for (;;) {
        // Each call to readFrame gets the full limit again, so a steady stream of keep-alives can
        // stretch the total wait past limit.
        auto frame = readFrame(limit);
        if (!frame || frame->kind != protocol::Kind::KeepAlive)
            return frame;
    }
}

}  // namespace sc504::testing
