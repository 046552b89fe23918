// The network side of the link library: the listeners (TCP, and WebSocket when its port is not
// 0), the sessions and the I/O thread that runs them. The console's thread starts and stops it and
// queues frames through send(); everything else happens on the I/O thread. Frames queued by the
// console travel in one bounded outbox; an answer to a scan may instead be written at once from
// the console's thread. A connection, whichever listener took it, waits among the
// handshakes (bounded per address and in all, no slot) until its hello; then it takes a slot,
// replacing the older session of the same address.
#pragma once

#include <array>
#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link_limits.h"
#include "peer_link.h"
#include "peer_notes.h"
#include "session.h"
#include "terminal_registry.h"
#include "websocket_link.h"

namespace sc504 {

struct ServerConfig {
    std::string bindAddress = "0.0.0.0";
    std::uint16_t port = 7506;
    std::uint16_t webSocketPort = 7507;  // 0: no WebSocket terminals
    WebSocketTls webSocketTls;           // both files named: the WebSocket port speaks TLS
    WebSocketOrigins webSocketOrigins;   // the pages that may open it (none: native peers only)
    std::chrono::milliseconds peerTimeout = kDefaultPeerTimeout;
    std::filesystem::path notesFile;  // the library's log; empty = none
};

class LinkServer {
  public:
    explicit LinkServer(TerminalRegistry& registry) : registry_(registry) {}
    ~LinkServer() { stop(); }
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    // Binds and starts the I/O thread; false (with nothing running, and the reason in
    // failure()) when the address can't be bound. Console thread.
    bool start(const ServerConfig& config);
    const std::string& failure() const { return failure_; }
    // Closes every peer and joins the I/O thread. Idempotent. Console thread.
    void stop();
    bool running() const { return running_; }
    std::uint16_t port() const { return port_; }
    std::uint16_t webSocketPort() const { return webSocketPort_; }  // 0 when not listening

    // How frames leave: queued for the I/O thread, or written at once from the caller's thread
    // when the terminal's connection has nothing else waiting (an answer to a scan: no thread
    // switch between the console and the socket). Either way every terminal gets its frames in
    // the order they were given.
    enum class Delivery { Queued, AtOnce };

    // Sends frames to the terminal in `ref`, in order, counted against its `backlog`; false
    // when a bound refuses them. A terminal the bounds let go (this one, past its own bound, or
    // the largest backlogs when the total is full) is closed.
    bool send(SlotRef ref, std::vector<std::vector<std::uint8_t>> frames,
              Delivery delivery = Delivery::Queued, Backlog backlog = Backlog::Ordinary);

  private:
    struct Outgoing {
        SlotRef ref;
        std::vector<std::vector<std::uint8_t>> frames;
        Backlog backlog;
    };

    // One listening port and the kind of link its connections get.
    struct Listener {
        std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
        std::unique_ptr<asio::steady_timer> retryTimer;
        std::function<std::unique_ptr<PeerLink>()> makeLink;
    };

    // Binds `listener` to the configured address and `port`; the port bound, or throws.
    std::uint16_t listen(Listener& listener, std::uint16_t port);
    void accept(Listener& listener);
    void retryAccept(Listener& listener);
    void admit(std::unique_ptr<PeerLink> link);
    bool greet(const std::shared_ptr<Session>& session);
    void forget(Session* session);
    void sweep();
    void drainOutbox();
    void closeReleased(std::vector<SlotRef> released);

    TerminalRegistry& registry_;
    ServerConfig config_;
    bool running_ = false;
    std::uint16_t port_ = 0;
    std::uint16_t webSocketPort_ = 0;
    std::string failure_;
    PeerNotes notes_;
    std::unique_ptr<asio::io_context> io_;
    std::unique_ptr<WebSocketLinks> webSockets_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::unique_ptr<asio::steady_timer> sweepTimer_;
    std::thread thread_;
    std::array<std::shared_ptr<Session>, kMaxTerminals> sessions_;
    std::vector<std::shared_ptr<Session>> handshakes_;  // oldest first

    std::mutex outboxMutex_;
    std::deque<Outgoing> outbox_;
    bool drainScheduled_ = false;
    // Under outboxMutex_: the greeted sessions by slot, for writes at once, and how many of each
    // slot's sends sit in the outbox or are being drained (none may be overtaken).
    std::array<std::shared_ptr<Session>, kMaxTerminals> writable_;
    std::array<std::uint32_t, kMaxTerminals> queuedSends_{};
};

}  // namespace sc504
