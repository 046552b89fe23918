// Compiled as C++17 (see websocket_link.h).
#include "websocket_link.h"

#include <algorithm>
#include <string>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

namespace sc504 {
namespace {

// Everything runs on the one I/O thread, and nothing is written to the console's output.
struct LinkConfig : websocketpp::config::asio {
    typedef LinkConfig type;
    static const bool enable_multithreading = false;
    static const websocketpp::log::level elog_level = websocketpp::log::elevel::none;
    static const websocketpp::log::level alog_level = websocketpp::log::alevel::none;

    struct transport_config : websocketpp::config::asio::transport_config {
        static const bool enable_multithreading = false;
    };
    typedef websocketpp::transport::asio::endpoint<transport_config> transport_type;
};

using Server = websocketpp::server<LinkConfig>;

// Shared by the link and the connection's handlers: the connection may outlive the link.
struct Inbox {
    PeerLink::ReadHandler pending;

    void deliver(std::error_code ec, const std::uint8_t* data, std::size_t size) {
        if (!pending)
            return;
        auto handler = std::move(pending);
        pending = nullptr;
        handler(ec, data, size);
    }
};

class WebSocketLink final : public PeerLink {
  public:
    WebSocketLink(asio::io_context& io, Server::connection_ptr connection)
        : io_(io), connection_(std::move(connection)), drainTimer_(io) {
        const auto inbox = inbox_;
        const auto ended = [inbox](websocketpp::connection_hdl) {
            inbox->deliver(make_error_code(asio::error::eof), nullptr, 0);
        };
        connection_->set_message_handler(
            [inbox](websocketpp::connection_hdl, Server::message_ptr message) {
                if (message->get_opcode() != websocketpp::frame::opcode::binary) {
                    inbox->deliver(std::make_error_code(std::errc::protocol_error), nullptr, 0);
                    return;
                }
                const std::string& payload = message->get_payload();
                inbox->deliver({}, reinterpret_cast<const std::uint8_t*>(payload.data()),
                               payload.size());
            });
        connection_->set_close_handler(ended);
        connection_->set_fail_handler(ended);
    }

    ~WebSocketLink() override { close(); }

    asio::ip::tcp::socket& socket() override { return connection_->get_raw_socket(); }
    bool messages() const override { return true; }
    void open() override { connection_->start(); }
    void read(ReadHandler handler) override { inbox_->pending = std::move(handler); }

    void write(const std::vector<std::uint8_t>& bytes, WriteHandler handler) override {
        const std::error_code ec =
            connection_->send(bytes.data(), bytes.size(), websocketpp::frame::opcode::binary);
        if (ec) {
            asio::post(io_, [handler = std::move(handler), ec] { handler(ec); });
            return;
        }
        awaitTaken(std::move(handler), kFirstWait);
    }

    void close() override {
        if (closed_)
            return;
        closed_ = true;
        inbox_->pending = nullptr;
        drainTimer_.cancel();
        std::error_code ignored;
        auto& raw = connection_->get_raw_socket();
        raw.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        raw.close(ignored);
    }

  private:
    static constexpr std::chrono::milliseconds kFirstWait{5};
    static constexpr std::chrono::milliseconds kLongestWait{500};

    // The message counts as taken once the endpoint has begun writing it (its queue is empty),
    // so at most one of our messages waits inside the endpoint, as with the TCP link's one write.
    void awaitTaken(WriteHandler handler, std::chrono::milliseconds wait) {
        if (connection_->get_buffered_amount() == 0) {
            asio::post(io_, [handler = std::move(handler)] { handler({}); });
            return;
        }
        drainTimer_.expires_after(wait);
        drainTimer_.async_wait([this, handler = std::move(handler), wait](std::error_code ec) {
            if (!ec)  // a cancelled wait may come after the link is gone: touch nothing then
                awaitTaken(std::move(handler), std::min(wait * 2, kLongestWait));
        });
    }

    asio::io_context& io_;
    Server::connection_ptr connection_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    asio::steady_timer drainTimer_;
    bool closed_ = false;
};

}  // namespace

struct WebSocketLinks::Endpoint {
    explicit Endpoint(asio::io_context& context) : io(context) {}
    asio::io_context& io;
    Server server;
};

WebSocketLinks::WebSocketLinks(asio::io_context& io, std::size_t maxMessage,
                               std::chrono::milliseconds handshakeTimeout)
    : endpoint_(std::make_unique<Endpoint>(io)) {
    Server& server = endpoint_->server;
    server.init_asio(&io);
    server.set_max_message_size(maxMessage);
    server.set_max_http_body_size(0);
    server.set_open_handshake_timeout(static_cast<long>(handshakeTimeout.count()));
    server.set_close_handshake_timeout(1000);
}

WebSocketLinks::~WebSocketLinks() = default;

std::unique_ptr<PeerLink> WebSocketLinks::make() {
    Server::connection_ptr connection = endpoint_->server.get_connection();
    if (!connection)
        return nullptr;
    return std::make_unique<WebSocketLink>(endpoint_->io, std::move(connection));
}

}  // namespace sc504
