/*
 * Runs the terminal's end of the link on one io_context. connect() opens the socket, and start()
 * then sends a hello and arms the read loop, the heartbeat timer, the signal wait, the stdin
 * thread and the scan timer; after that, run() or repeated poll() drive the handlers. Server bytes
 * pass through decoder_ to device_.handle(), and its answer frames share the write queue writes_
 * with scans and heartbeats; writing_ marks an async_write in flight. finishGracefully() sets
 * closing_, lets the queue drain, half-closes and waits, while finish() sets finished_, cancels
 * everything and stops io_. Handlers check finished_ first because completions can still arrive
 * after finish().
 */
#include "terminal_client.h"

#include <iostream>
#include <thread>

#include "platform/cp1252.h"

namespace tc506m {

using sc504::protocol::Kind;
namespace protocol = sc504::protocol;

namespace {
// The terminal speaks up at least this often so an idle link is not taken for dead.
constexpr std::chrono::seconds kHeartbeat{10};
}  // namespace

TerminalClient::TerminalClient(const TerminalOptions& options, TerminalDevice& device)
    : options_(options), device_(device) {}

// Tries each resolved endpoint in turn until one connects. A bad --bind address or a failed bind
// ends the whole attempt at once rather than moving on to the next endpoint.
bool TerminalClient::connect() {
    std::error_code ec;
    asio::ip::tcp::resolver resolver(io_);
    const auto endpoints = resolver.resolve(options_.host, std::to_string(options_.port), ec);
    if (ec) {
        std::cerr << "tc506m-terminal: cannot resolve " << options_.host << ": " << ec.message()
                  << "\n";
        return false;
    }
    for (const auto& entry : endpoints) {
        // The socket may still be open from the previous endpoint's failed attempt. Its close
        // error is overwritten by open().
        socket_.close(ec);
        socket_.open(entry.endpoint().protocol(), ec);
        if (ec)
            continue;
        if (!options_.bindAddress.empty()) {
            const auto local = asio::ip::make_address(options_.bindAddress, ec);
            if (ec) {
                std::cerr << "tc506m-terminal: bad --bind address " << options_.bindAddress << "\n";
                return false;
            }
            // Port 0 lets the system pick the local port, so only the source address is fixed.
            socket_.bind(asio::ip::tcp::endpoint(local, 0), ec);
            if (ec) {
                std::cerr << "tc506m-terminal: cannot bind " << options_.bindAddress << ": "
                          << ec.message() << "\n";
                return false;
            }
        }
        socket_.connect(entry.endpoint(), ec);
        if (!ec)
            break;
    }
    // ec holds the last attempt's error. If the resolver returned nothing, the loop never ran, ec
    // is clear and the socket is closed, so "no address" is printed.
    if (ec || !socket_.is_open()) {
        std::cerr << "tc506m-terminal: cannot connect to " << options_.host << ":" << options_.port
                  << ": " << (ec ? ec.message() : "no address") << "\n";
        return false;
    }
    // Frames are small and sent as soon as they are made. A failure to set this option is not
    // checked, and the connection still counts as made.
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    return true;
}

// Blocks until finish() stops io_. A failed connect returns 2 without running the loop.
int TerminalClient::run() {
    if (!start())
        return exitCode_;
    io_.run();
    return exitCode_;
}

// Runs only the handlers that are ready, without blocking, so an outside event loop can drive the
// terminal.
bool TerminalClient::poll() {
    io_.poll();
    return !finished_;
}

// Once ending has begun, send() would drop the frame anyway, so the scan is skipped here.
void TerminalClient::scanNow(const std::string& utf8Code) {
    if (!closing_ && !finished_)
        sendScan(utf8Code);
}

void TerminalClient::stop() {
    finishGracefully(0);
}

bool TerminalClient::start() {
    if (!connect()) {
        // Exit code 2 marks a failed connect; link failures after connecting end with 1.
        exitCode_ = 2;
        finished_ = true;
        return false;
    }
    std::cerr << "tc506m-terminal: connected to " << options_.host << ":" << options_.port << "\n";
    // The hello is queued before the first read is armed, so it is the first frame the server
    // gets.
    send(protocol::encodeHello());
    readMore();
    heartbeat();
    // finish() cancels this wait, which runs the handler with an error; that case does nothing.
    signals_.async_wait([this](std::error_code ec, int) {
        if (!ec)
            finishGracefully(0);
    });
    if (options_.readStdin)
        startStdinReader();
    if (!options_.scans.empty())
        scheduleScan(std::chrono::milliseconds(0));
    maybeFinish();
    return true;
}

void TerminalClient::readMore() {
    // Only one read is outstanding at a time, and each completion arms the next.
    socket_.async_read_some(asio::buffer(readBuffer_), [this](std::error_code ec, std::size_t n) {
        if (finished_)
            return;
        if (ec) {
            // After a graceful end has begun, the server closing its side is the expected outcome,
            // so the exit code already chosen is kept.
            if (closing_) {
                finish(exitCode_);
            } else {
                finish(1, "connection closed by the server");
            }
            return;
        }
        // While closing, incoming bytes are discarded and the read goes on, only waiting for the
        // server's close.
        if (closing_) {
            readMore();
            return;
        }
        std::span<const std::uint8_t> bytes(readBuffer_.data(), n);
        while (!bytes.empty()) {
            // feed() reports how many bytes it consumed. Looping on the rest handles several
            // frames in one read, and a frame split across reads carries over inside decoder_.
            bytes = bytes.subspan(decoder_.feed(bytes));
            if (decoder_.status() == protocol::FrameDecoder::Status::Rejected) {
                finish(1, "bad frame from the server: " + decoder_.error());
                return;
            }
            if (decoder_.status() == protocol::FrameDecoder::Status::Ready) {
                const protocol::Frame frame = decoder_.take();
                answers_.see(frame.kind);
                // With --answers 2, the frame that brings complete() to 2 never reaches the
                // device, and the rest of this read is dropped by the break.
                if (options_.answers > 0 &&
                    answers_.complete() >= static_cast<std::size_t>(options_.answers)) {
                    finishGracefully(0);  // the frame after the last answer is not shown
                    break;
                }
                for (auto& answer : device_.handle(frame))
                    send(std::move(answer));
            }
        }
        // The break path also ends here; closing_ is now set, so later bytes are only drained.
        readMore();
    });
}

void TerminalClient::send(std::vector<std::uint8_t> frame) {
    // Nothing is queued once ending has begun. lastSent_ moves when a frame is queued, not when
    // its write completes.
    if (closing_ || finished_)
        return;
    writes_.push_back(std::move(frame));
    lastSent_ = std::chrono::steady_clock::now();
    if (!writing_)
        writeNext();
}

// The front buffer stays in the deque until its write completes, and pushing onto the back of a
// deque leaves existing elements in place, so the data being written is not moved.
void TerminalClient::writeNext() {
    if (writes_.empty() || finished_) {
        writing_ = false;
        // The queue is empty while closing, so the shutdown is sent after the last queued frame.
        if (closing_ && !finished_)
            halfClose();
        return;
    }
    writing_ = true;
    asio::async_write(socket_, asio::buffer(writes_.front()),
                      [this](std::error_code ec, std::size_t) {
                          if (finished_)
                              return;
                          if (ec) {
                              finish(1, "connection lost: " + ec.message());
                              return;
                          }
                          writes_.pop_front();
                          writeNext();
                      });
}

void TerminalClient::heartbeat() {
    // Checked every 5 s, so Alive goes out once nothing has been queued for 10 s. With the last
    // send at 0.1 s, the check at 10 s sees 9.9 s, and Alive follows at 15 s.
    if (std::chrono::steady_clock::now() - lastSent_ >= kHeartbeat)
        send(protocol::encode(Kind::Alive));
    heartbeatTimer_.expires_after(kHeartbeat / 2);
    heartbeatTimer_.async_wait([this](std::error_code ec) {
        if (!ec)
            heartbeat();
    });
}

// Scans go one per timer firing. With three scans and an interval of 500 ms, they are sent at 0,
// 500 and 1000 ms, and maybeFinish() runs after the third.
void TerminalClient::scheduleScan(std::chrono::milliseconds delay) {
    scanTimer_.expires_after(delay);
    scanTimer_.async_wait([this](std::error_code ec) {
        if (ec || finished_)
            return;
        // Only reached while nextScan_ < scans.size(), because start() schedules the first scan
        // only when there are scans, and each firing reschedules only if one remains.
        sendScan(options_.scans[nextScan_++]);
        if (nextScan_ < options_.scans.size()) {
            scheduleScan(std::chrono::milliseconds(options_.scanIntervalMs));
        } else {
            maybeFinish();
        }
    });
}

void TerminalClient::sendScan(const std::string& utf8Code) {
    // The cut to kMaxScanBytes applies to the Windows-1252 bytes, after conversion.
    std::string bytes = taliv::cp1252FromUtf8(utf8Code);
    if (bytes.size() > protocol::kMaxScanBytes)
        bytes.resize(protocol::kMaxScanBytes);
    send(protocol::encodeText(Kind::Scan, bytes));
}

void TerminalClient::startStdinReader() {
    stdinDone_ = false;
    // getline blocks, so it runs off the io thread. Each line is copied into a handler posted to
    // io_, so sendScan and finished_ are only touched on the io thread.
    std::thread([this] {
        std::string line;
        while (std::getline(std::cin, line)) {
            // Drops the CR of a CRLF line ending.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            asio::post(io_, [this, line] {
                if (!finished_)
                    sendScan(line);
            });
        }
        // Posted at end of input, so the linger can start once the scans are also done.
        asio::post(io_, [this] {
            stdinDone_ = true;
            maybeFinish();
        });
    }).detach();
}

void TerminalClient::maybeFinish() {
    // The linger starts once, after the last scan has been sent and stdin has closed. It does not
    // start when there are no scans and no --stdin, which run until a signal or a close, or when
    // --answers decides the end. With --scan A --linger-ms 1000, the end starts 1000 ms after A is
    // sent.
    const bool hasWork = !options_.scans.empty() || options_.readStdin;
    if (!hasWork || options_.answers > 0 || lingering_ || finished_)
        return;
    if (nextScan_ < options_.scans.size() || !stdinDone_)
        return;
    lingering_ = true;
    lingerTimer_.expires_after(std::chrono::milliseconds(options_.lingerMs));
    lingerTimer_.async_wait([this](std::error_code ec) {
        if (!ec)
            finishGracefully(0);
    });
}

void TerminalClient::finishGracefully(int code) {
    if (closing_ || finished_)
        return;
    closing_ = true;
    exitCode_ = code;
    // Stops new scans and heartbeats from being queued. The linger timer is left running; if it
    // fires, finishGracefully() simply returns.
    scanTimer_.cancel();
    heartbeatTimer_.cancel();
    // With a write in flight, writeNext() half-closes once the queue drains.
    if (!writing_)
        halfClose();
}

void TerminalClient::halfClose() {
    std::error_code ignored;
    // Sends the end of the terminal's data and then waits at most 1 s; the server's close, seen in
    // readMore(), usually calls finish() first.
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    closeTimer_.expires_after(std::chrono::seconds(1));
    closeTimer_.async_wait([this](std::error_code ec) {
        if (!ec)
            finish(exitCode_);
    });
}

void TerminalClient::finish(int code, const std::string& message) {
    // Runs only once. Closing the socket completes any pending read or write with an error, which
    // their handlers skip because finished_ is set. io_.stop() makes run() and poll() return.
    if (finished_)
        return;
    finished_ = true;
    exitCode_ = code;
    if (!message.empty())
        std::cerr << "tc506m-terminal: " << message << "\n";
    std::error_code ignored;
    scanTimer_.cancel();
    lingerTimer_.cancel();
    heartbeatTimer_.cancel();
    closeTimer_.cancel();
    signals_.cancel(ignored);
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    io_.stop();
}

}  // namespace tc506m
