/*
 * Drives one connection: reads bytes from its link, decodes them into frames and hands each to the
 * registry, while queuing outgoing frames for one link write at a time. Only a hello is accepted
 * first; it calls onHello_, which gives the session its slot. Writes come from the I/O thread
 * through send or from the console's thread through sendNow, both under writeMutex_ with writes_,
 * writing_ and closed_. close acts once, releases the ref in the registry and calls onClosed_.
 */
#include "session.h"

namespace sc504 {

using protocol::Frame;
using protocol::Kind;

Session::Session(std::unique_ptr<PeerLink> link, std::uint32_t address, TerminalRegistry& registry,
                 PeerNotes& notes, HelloHandler onHello, ClosedHandler onClosed)
    : link_(std::move(link)),
      address_(address),
      registry_(registry),
      notes_(notes),
      onHello_(std::move(onHello)),
      onClosed_(std::move(onClosed)),
      connectedAt_(Clock::now()),
      lastHeard_(connectedAt_) {}

void Session::start() {
    link_->open();
    readMore();
}

void Session::readMore() {
    // The handler's shared_ptr keeps the session alive until the link calls it, and the read is
    // re-armed only after the bytes are handled, so one read is pending at a time.
    link_->read([self = shared_from_this()](std::error_code ec, const std::uint8_t* data,
                                            std::size_t n) {
        if (self->closed_)
            return;
        const std::span<const std::uint8_t> bytes(data, n);
        if (ec || !(self->link_->messages() ? self->consumeMessage(bytes) : self->consume(bytes))) {
            self->close();
            return;
        }
        self->readMore();
    });
}

bool Session::consumeMessage(std::span<const std::uint8_t> message) {
    // Exactly one whole frame: a part of one, or more than one, is a fault like a bad frame.
    const std::size_t used = message.empty() ? 0 : decoder_.feed(message);
    // e.g. a message holding one frame plus one extra byte leaves used one short of its size and
    // ends the session.
    if (used != message.size() || decoder_.status() != protocol::FrameDecoder::Status::Ready)
        return false;
    lastHeard_ = Clock::now();
    // False also when the session was closed while the frame was handled, so reading stops.
    return handle(decoder_.take()) && !closed_;
}

bool Session::consume(std::span<const std::uint8_t> bytes) {
    // Any bytes, even part of a frame, count as hearing from the peer.
    lastHeard_ = Clock::now();
    while (!bytes.empty()) {
        // Feeds what is left after each decoded frame, so a read holding several frames handles
        // each in turn.
        bytes = bytes.subspan(decoder_.feed(bytes));
        switch (decoder_.status()) {
            case protocol::FrameDecoder::Status::Rejected:
                return false;
            case protocol::FrameDecoder::Status::Ready:
                if (!handle(decoder_.take()) || closed_)
                    return false;
                break;
            case protocol::FrameDecoder::Status::NeedMore:
                break;
        }
    }
    return true;
}

bool Session::handle(Frame frame) {
    if (!helloDone_) {
        if (!protocol::isHello(frame))
            return false;
        helloDone_ = true;
        // Returns greet's result: false when the registry has no free slot, which closes this
        // session.
        return onHello_(shared_from_this());
    }
    // Parsed only when called, so only the setting kinds read a 32-bit payload.
    const auto value = [&] { return protocol::readInt32(frame.payload); };
    const auto code = static_cast<std::uint8_t>(frame.kind);
    switch (frame.kind) {
        case Kind::Alive:
            return true;
        case Kind::Scan:
            // The registry's verdict goes to intake, which notes refused input but never ends the
            // link.
            intake(registry_.pushScan(ref_, frame.payload), frame.kind);
            return true;
        case Kind::Volume:
            intake(registry_.storeSetting(ref_, Setting::Volume, value(), code), frame.kind);
            return true;
        case Kind::Brightness:
            intake(registry_.storeSetting(ref_, Setting::Brightness, value(), code), frame.kind);
            return true;
        case Kind::AudioStatus:
            intake(registry_.storeSetting(ref_, Setting::Audio, value(), code), frame.kind);
            return true;
        case Kind::SensorStatus:
            intake(registry_.storeSetting(ref_, Setting::Sensor, value(), code), frame.kind);
            return true;
        case Kind::MediaList:
            intake(registry_.storeMediaList(ref_, frame.payload, code), frame.kind);
            return true;
        case Kind::MediaShown:
        case Kind::MediaDeleted:
        case Kind::MemoryCleared:
            intake(registry_.pushReply(ref_, code), frame.kind);
            return true;
        default:
            return false;  // a second hello
    }
}

void Session::intake(Intake result, Kind kind) {
    const std::string code = std::to_string(static_cast<int>(kind));
    switch (result) {
        case Intake::Accepted:
            return;
        case Intake::Unrequested:
            notes_.note(address_, "resposta " + code + " não pedida");
            return;
        case Intake::Dropped:
            notes_.note(address_, kind == Kind::Scan ? std::string("leitura além do limite")
                                                     : "resposta " + code + " além do limite");
            return;
    }
}

void Session::send(std::vector<std::uint8_t> frame, OutputCharge charge) {
    {
        std::lock_guard lock(writeMutex_);
        if (!closed_) {
            // Frames wait behind a write in progress; writeNext starts only when none is, so at
            // most one link write is pending.
            writes_.push_back(Outgoing{std::move(frame), charge});
            if (!writing_)
                writeNext();
            return;
        }
    }
    // A frame reaching a closed session is dropped, its charge given back.
    registry_.outputSent(ref_, charge);
}

bool Session::sendNow(const std::vector<std::vector<std::uint8_t>>& frames, OutputCharge charge) {
    {
        std::lock_guard lock(writeMutex_);
        // Refuses while anything is queued or being written, so an at-once write never passes
        // earlier frames; the caller then queues instead.
        if (closed_ || writing_ || !writes_.empty())
            return false;
        std::vector<std::uint8_t> bytes;
        // The frames go out as one contiguous write under one charge.
        for (const auto& frame : frames)
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        const long taken = link_->writeNow(bytes.data(), bytes.size());
        // Nothing was sent, so the caller queues the frames.
        if (taken < 0)
            return false;
        // e.g. 300 bytes with 120 taken: the other 180 are queued with the whole charge, given
        // back when that write completes.
        if (static_cast<std::size_t>(taken) < bytes.size()) {
            // The socket is full: the rest goes out from the I/O thread, before anything later.
            bytes.erase(bytes.begin(), bytes.begin() + taken);
            writes_.push_back(Outgoing{std::move(bytes), charge});
            // Posted to the link's executor so the link write starts on the I/O thread; the check
            // skips it when send has started one first.
            asio::post(link_->socket().get_executor(), [self = shared_from_this()] {
                std::lock_guard lock(self->writeMutex_);
                if (!self->writing_ && !self->closed_)
                    self->writeNext();
            });
            return true;
        }
    }
    registry_.outputSent(ref_, charge);
    return true;
}

void Session::writeNext() {
    // Clearing writing_ here lets the next send start a new write.
    if (writes_.empty() || closed_) {
        writing_ = false;
        return;
    }
    writing_ = true;
    writeStarted_ = Clock::now();
    // Only the front is written; its bytes stay in writes_ until the handler pops them, keeping
    // them alive as write requires.
    link_->write(writes_.front().bytes, [self = shared_from_this()](std::error_code ec) {
        OutputCharge charge;
        {
            std::lock_guard lock(self->writeMutex_);
            if (self->closed_)
                return;
            if (!ec) {
                charge = self->writes_.front().charge;
                self->writes_.pop_front();
                self->writeNext();
            }
        }
        if (ec) {
            self->close();
            return;
        }
        self->registry_.outputSent(self->ref_, charge);
    });
}

bool Session::stalled(Clock::time_point now, Clock::duration timeout) const {
    // Before its hello a connection gets only a short time: it must not hold a handshake place.
    const Clock::duration helloTimeout = std::min<Clock::duration>(timeout, kHelloTimeout);
    // A silent peer, and a write stuck on a socket the peer stopped reading, both count as
    // stalled.
    return (!helloDone_ && now - connectedAt_ > helloTimeout) || now - lastHeard_ > timeout ||
           (writing_ && now - writeStarted_ > timeout);
}

void Session::close() {
    {
        std::lock_guard lock(writeMutex_);
        if (closed_)
            return;
        // Set under the lock so send, sendNow and pending write handlers stop touching writes_.
        closed_ = true;
        link_->close();
        writes_.clear();
    }
    // Outside the lock; release and onClosed_ run once per session, since a second close returns
    // above.
    registry_.release(ref_);
    if (onClosed_)
        onClosed_(this);
}

}  // namespace sc504
