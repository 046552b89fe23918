// Compiled as C++17 (see websocket_link.h).
#include "websocket_link.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

namespace sc504 {
namespace {

// What websocketpp holds to send to one peer. Every frame it sends (our messages, pongs, its
// close) is a message it takes from the connection's message manager and keeps until written, so
// counting those tells when our frame has left and keeps pongs to one at a time. websocketpp's
// own count (get_buffered_amount) leaves out the frames being written and empty pongs.
struct Outflow {
    enum Kind { Other, Data, Pong, Kinds };
    Kind next = Other;  // the kind of the next message made for sending
    std::size_t alive[Kinds] = {};
    std::function<void()> written;  // called once no data message is left
};

// The connection makes its manager itself; the link hands it its Outflow through this.
thread_local std::shared_ptr<Outflow> outflowForNextConnection;

template <typename Message>
class CountingManager : public std::enable_shared_from_this<CountingManager<Message>> {
  public:
    typedef CountingManager type;
    typedef std::shared_ptr<CountingManager> ptr;
    typedef std::weak_ptr<CountingManager> weak_ptr;
    typedef typename Message::ptr message_ptr;

    CountingManager()
        : outflow_(outflowForNextConnection ? outflowForNextConnection
                                            : std::make_shared<Outflow>()) {}

    // A message to send.
    message_ptr get_message() {
        const Outflow::Kind kind = outflow_->next;
        ++outflow_->alive[kind];
        return message_ptr(
            new Message(this->shared_from_this()), [outflow = outflow_, kind](Message* message) {
                delete message;
                if (--outflow->alive[kind] == 0 && kind == Outflow::Data && outflow->written) {
                    auto written = std::move(outflow->written);
                    outflow->written = nullptr;
                    written();
                }
            });
    }
    // A message being received.
    message_ptr get_message(websocketpp::frame::opcode::value op, std::size_t size) {
        return std::make_shared<Message>(this->shared_from_this(), op, size);
    }
    bool recycle(Message*) { return false; }

  private:
    std::shared_ptr<Outflow> outflow_;
};

// Everything runs on the one I/O thread, and nothing is written to the console's output.
template <typename Base>
struct LinkConfig : Base {
    typedef LinkConfig type;
    typedef websocketpp::message_buffer::message<CountingManager> message_type;
    typedef CountingManager<message_type> con_msg_manager_type;
    typedef websocketpp::message_buffer::alloc::endpoint_msg_manager<con_msg_manager_type>
        endpoint_msg_manager_type;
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
    WebSocketLink(asio::io_context& io, typename Server::connection_ptr connection,
                  std::shared_ptr<Outflow> outflow, std::shared_ptr<const WebSocketOrigins> origins)
        : io_(io), connection_(std::move(connection)), outflow_(std::move(outflow)) {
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
        // The handlers belong to the connection: they reach it by a plain pointer, which is
        // valid while it calls them, and not by a shared one, which would keep it alive forever.
        auto* const raw = connection_.get();
        connection_->set_validate_handler([raw, origins](websocketpp::connection_hdl) {
            if (originAllowed(*origins, raw->get_request_header("Origin"),
                              raw->get_request_header("Host"))) {
                return true;
            }
            raw->set_status(websocketpp::http::status_code::forbidden);
            return false;
        });
        // A pong only while none is waiting to be written: a peer that pings and never reads
        // must not make pongs pile up.
        connection_->set_ping_handler(
            [raw, outflow = outflow_](websocketpp::connection_hdl, std::string payload) {
                if (outflow->alive[Outflow::Pong] == 0) {
                    outflow->next = Outflow::Pong;
                    std::error_code ignored;  // a pong that cannot be sent is not owed
                    raw->pong(payload, ignored);
                    outflow->next = Outflow::Other;
                }
                return false;
            });
    }

    ~WebSocketLink() override { close(); }

    PeerSocket& socket() override { return connection_->get_raw_socket(); }
    bool messages() const override { return true; }
    void open() override { connection_->start(); }
    void read(ReadHandler handler) override { inbox_->pending = std::move(handler); }

    // The message counts as taken once written: websocketpp then holds no frame of ours, and
    // what waits for a slow peer waits in its session, charged to the terminal.
    void write(const std::vector<std::uint8_t>& bytes, WriteHandler handler) override {
        outflow_->next = Outflow::Data;
        const std::error_code ec =
            connection_->send(bytes.data(), bytes.size(), websocketpp::frame::opcode::binary);
        outflow_->next = Outflow::Other;
        if (ec || outflow_->alive[Outflow::Data] == 0) {
            asio::post(io_, [handler = std::move(handler), ec] { handler(ec); });
            return;
        }
        outflow_->written = [&io = io_, handler = std::move(handler)]() mutable {
            asio::post(io, [handler = std::move(handler)] { handler({}); });
        };
    }

    void close() override {
        if (closed_)
            return;
        closed_ = true;
        inbox_->pending = nullptr;
        outflow_->written = nullptr;
        std::error_code ignored;
        auto& raw = connection_->get_raw_socket();
        raw.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        raw.close(ignored);
    }

  private:
    asio::io_context& io_;
    typename Server::connection_ptr connection_;
    std::shared_ptr<Outflow> outflow_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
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
    Endpoint(asio::io_context& context, WebSocketOrigins allowed)
        : io(context), origins(std::make_shared<const WebSocketOrigins>(std::move(allowed))) {}
    asio::io_context& io;
    std::shared_ptr<const WebSocketOrigins> origins;
    std::unique_ptr<PlainServer> plain;
    std::unique_ptr<TlsServer> tls;

    template <typename Server>
    std::unique_ptr<PeerLink> make(Server& server) {
        auto outflow = std::make_shared<Outflow>();
        outflowForNextConnection = outflow;
        auto connection = server.get_connection();
        outflowForNextConnection = nullptr;
        if (!connection)
            return nullptr;
        return std::make_unique<WebSocketLink<Server>>(io, std::move(connection),
                                                       std::move(outflow), origins);
    }
};

WebSocketLinks::WebSocketLinks(asio::io_context& io, std::size_t maxMessage,
                               std::chrono::milliseconds handshakeTimeout, const WebSocketTls& tls,
                               WebSocketOrigins origins)
    : endpoint_(std::make_unique<Endpoint>(io, std::move(origins))) {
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
    if (endpoint_->tls)
        return endpoint_->make(*endpoint_->tls);
    return endpoint_->make(*endpoint_->plain);
}

}  // namespace sc504
