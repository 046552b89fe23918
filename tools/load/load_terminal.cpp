#include "load_terminal.h"

namespace tc506m::load {

namespace protocol = sc504::protocol;
using protocol::Kind;

LoadTerminal::LoadTerminal(asio::io_context& io, int index, Listener& listener)
    : socket_(io), index_(index), listener_(listener) {}

void LoadTerminal::connect(const asio::ip::tcp::endpoint& server,
                           const std::optional<asio::ip::address_v4>& from) {
    std::error_code error;
    socket_.open(asio::ip::tcp::v4(), error);
    if (!error && from)
        socket_.bind(asio::ip::tcp::endpoint(*from, 0), error);
    if (error) {
        listener_.connected(*this, error);
        return;
    }
    socket_.async_connect(server, [this](std::error_code ec) {
        if (!ec) {
            open_ = true;
            std::error_code ignored;
            socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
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
    if (!open_)
        return;
    close();
    listener_.linkLost(*this, why);
}

void LoadTerminal::readMore() {
    socket_.async_read_some(asio::buffer(readBuffer_), [this](std::error_code ec, std::size_t n) {
        if (!open_)
            return;
        if (ec) {
            lose(ec == asio::error::eof ? "closed by the server" : ec.message());
            return;
        }
        std::span<const std::uint8_t> bytes(readBuffer_.data(), n);
        while (!bytes.empty() && open_) {
            bytes = bytes.subspan(decoder_.feed(bytes));
            if (decoder_.status() == protocol::FrameDecoder::Status::Rejected) {
                lose("bad frame from the server: " + decoder_.error());
                return;
            }
            if (decoder_.status() == protocol::FrameDecoder::Status::Ready)
                received(decoder_.take());
        }
        if (open_)
            readMore();
    });
}

void LoadTerminal::received(const protocol::Frame& frame) {
    if (frame.kind == Kind::KeepAlive) {
        send(protocol::encode(Kind::Alive));
        return;
    }
    if (!AnswerAssembler::isDisplayFrame(frame))
        return;  // commands of the settings panel: not part of a load run
    const auto now = Clock::now();
    for (Answer& answer : answers_.add(frame)) {
        std::optional<ScanInFlight> scan;
        if (!inFlight_.empty()) {
            scan = std::move(inFlight_.front());
            inFlight_.pop_front();
        }
        listener_.answered(*this, std::move(scan), std::move(answer), now);
    }
}

void LoadTerminal::send(std::vector<std::uint8_t> frame) {
    writes_.push_back(std::move(frame));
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
                          writes_.pop_front();
                          writeNext();
                      });
}

}  // namespace tc506m::load
