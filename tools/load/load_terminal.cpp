/*
 * Implements one terminal's connection: connect opens the socket, binds it when a source is given,
 * connects, then says hello and starts the read loop. readMore waits until the socket is readable,
 * receive takes the bytes with recvmsg and the kernel's arrival stamp when present, and the frame
 * decoder cuts them into frames; keep-alives are answered and display frames are assembled into
 * answers, each paired with the oldest scan in inFlight_. Sends go straight to the socket when
 * nothing is queued, and otherwise through writes_, drained by writeNext one async_write at a
 * time. Every event reaches the run through the Listener.
 */
#include "load_terminal.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace tc506m::load {

namespace protocol = sc504::protocol;
using protocol::Kind;

LoadTerminal::LoadTerminal(asio::io_context& io, int index, Listener& listener)
    : socket_(io), index_(index), listener_(listener) {}

void LoadTerminal::connect(const asio::ip::tcp::endpoint& server,
                           const std::optional<asio::ip::address_v4>& from) {
    std::error_code error;
    socket_.open(asio::ip::tcp::v4(), error);
    // Port 0 fixes only the source address and lets the system choose the port.
    if (!error && from)
        socket_.bind(asio::ip::tcp::endpoint(*from, 0), error);
    if (error) {
        // A failure before connecting is reported within this same call.
        listener_.connected(*this, error);
        return;
    }
    socket_.async_connect(server, [this](std::error_code ec) {
        if (!ec) {
            // open_ is set before hello so that send does not drop it; the listener hears of
            // success or failure only after the read loop has started.
            open_ = true;
            std::error_code ignored;
            socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
            // The kernel stamps each arrival, so an answer's time does not include the moments
            // this one thread spends on the other terminals (keep-alive bursts of a thousand).
            const int on = 1;
            ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
            send(protocol::encodeHello());
            readMore();
        }
        listener_.connected(*this, ec);
    });
}

std::string LoadTerminal::sourceAddress() const {
    std::error_code ignored;
    const auto local = socket_.local_endpoint(ignored);
    return ignored ? std::string("?") : local.address().to_string();
}

void LoadTerminal::scan(const std::string& code) {
    if (!open_)
        return;
    // Recorded before sending so an answer arriving on the next read finds it; scans on a closed
    // terminal are not recorded.
    inFlight_.push_back({code, Clock::now()});
    send(protocol::encodeText(Kind::Scan, code));
}

void LoadTerminal::close() {
    open_ = false;
    std::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

void LoadTerminal::lose(const std::string& why) {
    // close clears open_, so when both a read and a write fail, the link is reported lost only
    // once.
    if (!open_)
        return;
    close();
    listener_.linkLost(*this, why);
}

void LoadTerminal::readMore() {
    socket_.async_wait(asio::socket_base::wait_read, [this](std::error_code ec) {
        // A closed terminal's handler returns without rearming, which ends the read loop.
        if (!open_)
            return;
        if (ec) {
            lose(ec.message());
            return;
        }
        Clock::time_point arrived;
        const long n = receive(arrived);
        // The read does not block, so a wake-up with no data gives EAGAIN and just waits again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            readMore();
            return;
        }
        if (n <= 0) {
            lose(n == 0 ? "closed by the server" : std::strerror(errno));
            return;
        }
        std::span<const std::uint8_t> bytes(readBuffer_.data(), static_cast<std::size_t>(n));
        // One read may hold several frames or part of one; feed returns the bytes it took and the
        // loop goes on with the rest, stopping if a listener callback has closed the terminal.
        while (!bytes.empty() && open_) {
            bytes = bytes.subspan(decoder_.feed(bytes));
            if (decoder_.status() == protocol::FrameDecoder::Status::Rejected) {
                lose("bad frame from the server: " + decoder_.error());
                return;
            }
            if (decoder_.status() == protocol::FrameDecoder::Status::Ready)
                received(decoder_.take(), arrived);
        }
        if (open_)
            readMore();
    });
}

long LoadTerminal::receive(Clock::time_point& arrived) {
    iovec data{readBuffer_.data(), readBuffer_.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(socket_.native_handle(), &message, MSG_DONTWAIT);
    arrived = Clock::now();
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); n > 0 && c != nullptr;
         c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp{};
        std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // Wall-clock age of the stamp, e.g. a stamp at 5.9 s and now at 6.2 s give 0.3 s, with a
        // negative nanosecond part offsetting the seconds; arrived moves back that much on the
        // steady clock.
        const auto ago = std::chrono::seconds(now.tv_sec - stamp.tv_sec) +
                         std::chrono::nanoseconds(now.tv_nsec - stamp.tv_nsec);
        // The stamp is on the wall clock; a step of that clock leaves the reading time instead.
        if (ago >= Clock::duration::zero() && ago < std::chrono::seconds(10))
            arrived -= std::chrono::duration_cast<Clock::duration>(ago);
    }
    return static_cast<long>(n);
}

void LoadTerminal::received(const protocol::Frame& frame, Clock::time_point arrived) {
    if (frame.kind == Kind::KeepAlive) {
        send(protocol::encode(Kind::Alive));
        return;
    }
    if (!AnswerAssembler::isDisplayFrame(frame))
        return;  // commands of the settings panel: not part of a load run
    for (Answer& answer : answers_.add(frame)) {
        std::optional<ScanInFlight> scan;
        // Answers are paired strictly in order with the oldest scan in flight; with none in flight
        // the scan stays empty.
        if (!inFlight_.empty()) {
            scan = std::move(inFlight_.front());
            inFlight_.pop_front();
        }
        listener_.answered(*this, std::move(scan), std::move(answer), arrived);
    }
}

void LoadTerminal::send(std::vector<std::uint8_t> frame) {
    // Writes directly only when nothing is queued or being written, so bytes keep their order; a
    // partial send queues just the rest.
    if (!writing_ && writes_.empty() && open_) {
        // Straight to the socket when nothing waits: a scan must not wait for this thread to
        // come round to an earlier write's completion behind a thousand other terminals.
        const ssize_t sent = ::send(socket_.native_handle(), frame.data(), frame.size(),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(frame.size()))
            return;
        if (sent > 0)
            frame.erase(frame.begin(), frame.begin() + sent);
    }
    writes_.push_back(std::move(frame));
    // writing_ keeps at most one async_write on the socket at a time.
    if (!writing_)
        writeNext();
}

void LoadTerminal::writeNext() {
    if (writes_.empty() || !open_) {
        writing_ = false;
        return;
    }
    writing_ = true;
    asio::async_write(socket_, asio::buffer(writes_.front()),
                      [this](std::error_code ec, std::size_t) {
                          if (!open_)
                              return;
                          if (ec) {
                              lose(ec.message());
                              return;
                          }
                          // A frame leaves the queue only after async_write has written all of it.
                          writes_.pop_front();
                          writeNext();
                      });
}

}  // namespace tc506m::load
