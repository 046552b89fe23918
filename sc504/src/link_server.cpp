/*
 * Runs the listeners, handshakes and sessions on one I/O thread that drives an io_context, and
 * carries the console's frames to them. start binds every listener, queues the first accepts and
 * the sweep, then starts the thread. stop posts the closing onto that thread, joins it, and gives
 * back the charges of frames never drained. A connection moves from accept to admit (into
 * handshakes_), to greet on its hello (into sessions_ and writable_ by slot), and to forget when
 * it closes.
 */
#include "link_server.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "tcp_link.h"

namespace sc504 {
namespace {

constexpr std::size_t kDrainSlice = 64;  // sends taken from the outbox per turn of the I/O thread

// Bytes plus a fixed overhead per frame; send charges this figure and outputSent gives back the
// same one, or the registry's totals drift.
std::size_t chargeFor(const std::vector<std::uint8_t>& frame) {
    return frame.size() + kFrameOverheadCharge;
}

// IPv4 address in network byte order, first octet in the lowest byte; 0 when not IPv4.
std::uint32_t packedAddress(const asio::ip::address& address) {
    asio::ip::address_v4 v4;
    if (address.is_v4()) {
        v4 = address.to_v4();
    } else if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        // A v4-mapped IPv6 peer gets the same key as a plain IPv4 one.
        v4 = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    } else {
        // Zero marks a peer without an IPv4 address; admit closes such links.
        return 0;
    }
    const auto b = v4.to_bytes();
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

}  // namespace

bool LinkServer::start(const ServerConfig& config) {
    // A second start while running keeps the first config.
    if (running_)
        return true;
    config_ = config;
    failure_.clear();
    notes_.setFile(config.notesFile);
    io_ = std::make_unique<asio::io_context>(1);
    // Names the port being bound for a system_error message; it is switched before the WebSocket
    // bind so a failure there names that port.
    std::string where = "porta TCP " + config.bindAddress + ":" + std::to_string(config.port);
    try {
        auto tcp = std::make_unique<Listener>();
        tcp->makeLink = [io = io_.get()] { return std::make_unique<TcpLink>(*io); };
        // The port actually bound, which differs from config.port when that is 0.
        port_ = listen(*tcp, config.port);
        listeners_.push_back(std::move(tcp));
        if (config.webSocketPort != 0) {
            where = "porta WebSocket " + config.bindAddress + ":" +
                    std::to_string(config.webSocketPort);
            webSockets_ = std::make_unique<WebSocketLinks>(
                *io_, protocol::kHeaderSize + protocol::kMaxPayload, kHelloTimeout,
                config.webSocketTls, config.webSocketOrigins);
            auto ws = std::make_unique<Listener>();
            ws->makeLink = [links = webSockets_.get()] { return links->make(); };
            webSocketPort_ = listen(*ws, config.webSocketPort);
            listeners_.push_back(std::move(ws));
        }
    } catch (const std::system_error& e) {
        // A bind failure carries `where`; any other exception, such as listen's bad-address error,
        // gives its own text.
        failure_ = where + ": " + e.code().message();
    } catch (const std::exception& e) {
        failure_ = e.what();
    }
    // Everything made so far is dropped, listeners before the io_context their acceptors use, so
    // nothing runs and a later start begins clean.
    if (!failure_.empty()) {
        listeners_.clear();
        webSockets_.reset();
        io_.reset();
        port_ = webSocketPort_ = 0;
        return false;
    }
    // The first accepts and the sweep are only queued here; none runs until the thread calls
    // run().
    sweepTimer_ = std::make_unique<asio::steady_timer>(*io_);
    for (const auto& listener : listeners_)
        accept(*listener);
    sweep();
    running_ = true;
    thread_ = std::thread([io = io_.get()] { io->run(); });
    return true;
}

std::uint16_t LinkServer::listen(Listener& listener, std::uint16_t port) {
    std::error_code ec;
    const auto address = asio::ip::make_address(config_.bindAddress, ec);
    if (ec)
        throw std::runtime_error("SC504_BIND=" + config_.bindAddress + ": " + ec.message());
    const asio::ip::tcp::endpoint endpoint(address, port);
    listener.acceptor = std::make_unique<asio::ip::tcp::acceptor>(*io_);
    listener.acceptor->open(endpoint.protocol());
    listener.acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true));
    listener.acceptor->bind(endpoint);
    listener.acceptor->listen(asio::socket_base::max_listen_connections);
    listener.retryTimer = std::make_unique<asio::steady_timer>(*io_);
    return listener.acceptor->local_endpoint().port();
}

void LinkServer::stop() {
    if (!running_)
        return;
    // The closing is posted because acceptors, timers and sessions are used only on the I/O
    // thread; io_->stop then ends run() so the join returns.
    asio::post(*io_, [this] {
        std::error_code ignored;
        for (const auto& listener : listeners_) {
            listener->acceptor->close(ignored);
            listener->retryTimer->cancel();
        }
        sweepTimer_->cancel();
        for (auto& session : sessions_) {
            // A copy of the pointer, since close reaches forget, which resets this slot.
            if (auto s = session)
                s->close();
        }
        // Iterates a copy, since each close erases its session from handshakes_ through forget.
        for (const auto& s : std::vector(handshakes_))
            s->close();
        io_->stop();
    });
    thread_.join();
    sessions_.fill(nullptr);
    handshakes_.clear();
    {
        std::lock_guard lock(outboxMutex_);
        // Frames still queued were charged in send; each is given back so the registry's output
        // totals stay right.
        for (const Outgoing& out : outbox_) {
            for (const auto& frame : out.frames)
                registry_.outputSent(out.ref, {chargeFor(frame), out.backlog});
        }
        outbox_.clear();
        drainScheduled_ = false;
        // Cleared under the lock because send reads writable_ and queuedSends_ from the console's
        // thread.
        writable_.fill(nullptr);
        queuedSends_.fill(0);
    }
    sweepTimer_.reset();
    listeners_.clear();
    webSockets_.reset();  // before the io_context, whose pending handlers may hold its links
    io_.reset();
    running_ = false;
    port_ = webSocketPort_ = 0;
}

void LinkServer::accept(Listener& listener) {
    // A factory that yields no link waits the same pause as a failed accept.
    auto link = listener.makeLink();
    if (!link) {
        retryAccept(listener);
        return;
    }
    auto& socket = link->socket();
    listener.acceptor->async_accept(
        socket, [this, &listener, link = std::move(link)](std::error_code ec) mutable {
            // An aborted accept or a closed acceptor means stop is under way: no new accept is
            // queued.
            if (ec == asio::error::operation_aborted || !listener.acceptor->is_open())
                return;
            if (ec) {
                retryAccept(listener);
                return;
            }
            // Admitting before re-arming keeps exactly one accept outstanding per listener.
            admit(std::move(link));
            accept(listener);
        });
}

// Out of descriptors or a similar passing fault: try again shortly instead of spinning.
void LinkServer::retryAccept(Listener& listener) {
    listener.retryTimer->expires_after(std::chrono::milliseconds(100));
    listener.retryTimer->async_wait([this, &listener](std::error_code ec) {
        // A timer cancelled by stop, or a closed acceptor, ends the retries.
        if (!ec && listener.acceptor->is_open())
            accept(listener);
    });
}

void LinkServer::admit(std::unique_ptr<PeerLink> link) {
    std::error_code ec;
    auto& socket = link->socket();
    const auto remote = socket.remote_endpoint(ec);
    // A failed remote_endpoint and a non-IPv4 peer both give 0 and are closed unseen.
    const std::uint32_t address = ec ? 0 : packedAddress(remote.address());
    if (address == 0) {
        link->close();
        return;
    }
    // The newest connection wins: the oldest handshake of that address, or of all, makes room.
    const auto sameAddress = [&](const auto& s) { return s->address() == address; };
    // The first match is the oldest of that address, since handshakes_ is kept oldest first; close
    // erases it through forget, so the total check below sees one fewer.
    if (static_cast<std::size_t>(std::count_if(handshakes_.begin(), handshakes_.end(),
                                               sameAddress)) >= kMaxHandshakesPerAddress) {
        const auto oldest = *std::find_if(handshakes_.begin(), handshakes_.end(), sameAddress);
        oldest->close();
    }
    if (handshakes_.size() >= kMaxHandshakes) {
        const auto oldest = handshakes_.front();
        oldest->close();
    }
    // Small frames leave without delay; a failure of the option is ignored.
    socket.set_option(asio::ip::tcp::no_delay(true), ec);
    auto session = std::make_shared<Session>(
        std::move(link), address, registry_, notes_,
        [this](const std::shared_ptr<Session>& s) { return greet(s); },
        [this](Session* s) { forget(s); });
    // Pushed before start so that forget finds it here whenever the session closes.
    handshakes_.push_back(session);
    session->start();
}

bool LinkServer::greet(const std::shared_ptr<Session>& session) {
    // Leaves the handshakes either way; on false, handle fails and the session closes itself.
    std::erase(handshakes_, session);
    const auto connection = registry_.connect(session->address());
    if (!connection)
        return false;  // every slot taken
    auto& held = sessions_[connection->ref.slot];
    const auto older = held;
    session->attach(connection->ref);
    // Replaced before the older is closed, so that session's forget sees another occupant and
    // leaves the slot alone.
    held = session;
    {
        std::lock_guard lock(outboxMutex_);
        writable_[connection->ref.slot] = session;
    }
    if (older)
        older->close();  // the terminal reconnected: its old link is stale
    return true;
}

void LinkServer::forget(Session* session) {
    std::erase_if(handshakes_, [&](const auto& s) { return s.get() == session; });
    const SlotRef ref = session->ref();
    // Only the slot's current occupant clears it, so a session replaced by a reconnect leaves its
    // successor in place.
    if (ref.slot >= 0 && sessions_[ref.slot].get() == session) {
        sessions_[ref.slot].reset();
        std::lock_guard lock(outboxMutex_);
        writable_[ref.slot].reset();
    }
}

void LinkServer::sweep() {
    const auto now = Session::Clock::now();
    for (auto& session : sessions_) {
        if (auto s = session; s && s->stalled(now, config_.peerTimeout))
            s->close();
    }
    for (const auto& s : std::vector(handshakes_)) {
        if (s->stalled(now, config_.peerTimeout))
            s->close();
    }
    // e.g. a 5 s timeout sweeps every second, a 1 s timeout every 500 ms.
    const auto period =
        std::min<Session::Clock::duration>(std::chrono::seconds(1), config_.peerTimeout / 2);
    sweepTimer_->expires_after(period);
    sweepTimer_->async_wait([this](std::error_code ec) {
        if (!ec)
            sweep();
    });
}

bool LinkServer::send(SlotRef ref, std::vector<std::vector<std::uint8_t>> frames, Delivery delivery,
                      Backlog backlog) {
    // Before start or after stop there is no io_ to post to.
    if (!running_)
        return false;
    OutputCharge charge{0, backlog};
    for (const auto& frame : frames)
        charge.bytes += chargeFor(frame);
    // The registry may refuse this send and may let other terminals go to make room; those are
    // closed even when this send is refused.
    ChargeResult charged = registry_.chargeOutput(ref, charge);
    if (!charged.released.empty())
        closeReleased(std::move(charged.released));
    if (!charged.accepted)
        return false;
    std::lock_guard lock(outboxMutex_);
    // A zero count means nothing earlier for this slot is queued or mid-drain; otherwise a write
    // now would overtake it.
    if (delivery == Delivery::AtOnce && queuedSends_[ref.slot] == 0) {
        const auto& session = writable_[ref.slot];
        // The generation check rejects a session that took the slot after ref was issued; when
        // sendNow returns false the frames are queued, already charged.
        if (session && session->ref().generation == ref.generation &&
            session->sendNow(frames, charge)) {
            return true;
        }
    }
    ++queuedSends_[ref.slot];
    outbox_.push_back(Outgoing{ref, std::move(frames), backlog});
    // At most one drain is posted at a time; drainOutbox reposts itself while frames remain.
    if (!drainScheduled_) {
        drainScheduled_ = true;
        asio::post(*io_, [this] { drainOutbox(); });
    }
    return true;
}

// The registry has let these terminals go (their charges given back, no more output taken);
// their links end here, on the I/O thread, which releases their slots - unless a newer session
// took the slot meanwhile.
void LinkServer::closeReleased(std::vector<SlotRef> released) {
    asio::post(*io_, [this, released = std::move(released)] {
        for (const SlotRef& ref : released) {
            if (auto s = sessions_[ref.slot]; s && s->ref().generation == ref.generation)
                s->close();
        }
    });
}

void LinkServer::drainOutbox() {
    // A slice at a time: a roster's thousand keep-alives must not keep the I/O thread from
    // reading a scan for milliseconds; the rest waits behind the handlers ready meanwhile.
    std::vector<Outgoing> batch;
    {
        std::lock_guard lock(outboxMutex_);
        // e.g. 150 queued sends drain as 64, 64 and 22 over three posted turns.
        const std::size_t taken = std::min(outbox_.size(), kDrainSlice);
        batch.assign(std::make_move_iterator(outbox_.begin()),
                     std::make_move_iterator(outbox_.begin() + static_cast<std::ptrdiff_t>(taken)));
        outbox_.erase(outbox_.begin(), outbox_.begin() + static_cast<std::ptrdiff_t>(taken));
        drainScheduled_ = !outbox_.empty();
        if (drainScheduled_)
            asio::post(*io_, [this] { drainOutbox(); });
    }
    for (Outgoing& out : batch) {
        const auto session = sessions_[out.ref.slot];
        // Frames for a closed or replaced terminal are not sent, but each charge is still given
        // back.
        const bool live = session && session->ref().generation == out.ref.generation;
        for (auto& frame : out.frames) {
            const OutputCharge charge{chargeFor(frame), out.backlog};
            if (live) {
                session->send(std::move(frame), charge);
            } else {
                registry_.outputSent(out.ref, charge);
            }
        }
    }
    // Decremented only after delivery, so an at-once send cannot pass frames still between the
    // outbox and the session's queue.
    std::lock_guard lock(outboxMutex_);
    for (const Outgoing& out : batch)
        --queuedSends_[out.ref.slot];
}

}  // namespace sc504
