// Compiled as C++17 (see websocket_link.h).
#include "websocket_link.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

namespace sc504 {
namespace {

// Everything runs on the one I/O thread, and nothing is written to the console's output.
template <typename Base>
struct LinkConfig : Base {
    typedef LinkConfig type;
    static const bool enable_multithreading = false;
    static const websocketpp::log::level elog_level = websocketpp::log::elevel::none;
    static const websocketpp::log::level alog_level = websocketpp::log::alevel::none;

    struct transport_config : Base::transport_config {
        static const bool enable_multithreading = false;
    };
    typedef websocketpp::transport::asio::endpoint<transport_config> transport_type;
};

using PlainServer = websocketpp::server<LinkConfig<websocketpp::config::asio>>;
using TlsServer = websocketpp::server<LinkConfig<websocketpp::config::asio_tls>>;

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

template <typename Server>
class WebSocketLink final : public PeerLink {
  public:
    WebSocketLink(asio::io_context& io, typename Server::connection_ptr connection)
        : io_(io), connection_(std::move(connection)), drainTimer_(io) {
        const auto inbox = inbox_;
        const auto ended = [inbox](websocketpp::connection_hdl) {
            inbox->deliver(make_error_code(asio::error::eof), nullptr, 0);
        };
        connection_->set_message_handler(
            [inbox](websocketpp::connection_hdl, typename Server::message_ptr message) {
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

    PeerSocket& socket() override { return connection_->get_raw_socket(); }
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
    static constexpr std::size_t kQueuedBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds kFirstWait{5};
    static constexpr std::chrono::milliseconds kLongestWait{500};

    // The message counts as taken while the endpoint's queue of messages not yet being written
    // stays within a small bound: an answer's few frames go out back to back, and a peer that
    // reads nothing holds at most this much here (the registry bounds the rest).
    void awaitTaken(WriteHandler handler, std::chrono::milliseconds wait) {
        if (connection_->get_buffered_amount() <= kQueuedBytes) {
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
    typename Server::connection_ptr connection_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    asio::steady_timer drainTimer_;
    bool closed_ = false;
};

template <typename Server>
void configure(Server& server, asio::io_context& io, std::size_t maxMessage,
               std::chrono::milliseconds handshakeTimeout) {
    server.init_asio(&io);
    server.set_max_message_size(maxMessage);
    server.set_max_http_body_size(0);
    server.set_open_handshake_timeout(static_cast<long>(handshakeTimeout.count()));
    server.set_close_handshake_timeout(1000);
}

std::shared_ptr<asio::ssl::context> tlsContext(const WebSocketTls& tls) {
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                         asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                         asio::ssl::context::no_tlsv1_1);
    const auto use = [](const std::string& variable, const std::string& file, auto step) {
        try {
            step();
        } catch (const std::system_error& e) {
            throw std::runtime_error(variable + "=" + file + ": " + e.code().message());
        }
    };
    use("SC504_WS_CERTIFICATE", tls.certificateFile,
        [&] { context->use_certificate_chain_file(tls.certificateFile); });
    use("SC504_WS_KEY", tls.keyFile,
        [&] { context->use_private_key_file(tls.keyFile, asio::ssl::context::pem); });
    return context;
}

}  // namespace

struct WebSocketLinks::Endpoint {
    explicit Endpoint(asio::io_context& context) : io(context) {}
    asio::io_context& io;
    std::unique_ptr<PlainServer> plain;
    std::unique_ptr<TlsServer> tls;
};

WebSocketLinks::WebSocketLinks(asio::io_context& io, std::size_t maxMessage,
                               std::chrono::milliseconds handshakeTimeout, const WebSocketTls& tls)
    : endpoint_(std::make_unique<Endpoint>(io)) {
    if (!tls.enabled()) {
        endpoint_->plain = std::make_unique<PlainServer>();
        configure(*endpoint_->plain, io, maxMessage, handshakeTimeout);
        return;
    }
    auto context = tlsContext(tls);  // read now, so a bad file fails the start
    endpoint_->tls = std::make_unique<TlsServer>();
    configure(*endpoint_->tls, io, maxMessage, handshakeTimeout);
    endpoint_->tls->set_tls_init_handler(
        [context](websocketpp::connection_hdl) { return context; });
}

WebSocketLinks::~WebSocketLinks() = default;

std::unique_ptr<PeerLink> WebSocketLinks::make() {
    if (endpoint_->tls) {
        auto connection = endpoint_->tls->get_connection();
        if (!connection)
            return nullptr;
        return std::make_unique<WebSocketLink<TlsServer>>(endpoint_->io, std::move(connection));
    }
    auto connection = endpoint_->plain->get_connection();
    if (!connection)
        return nullptr;
    return std::make_unique<WebSocketLink<PlainServer>>(endpoint_->io, std::move(connection));
}

}  // namespace sc504
