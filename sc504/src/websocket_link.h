// Terminals that speak WebSocket (a browser page, say): the same frames, one per binary message.
// WebSocketLinks holds the protocol endpoint (websocketpp on the server's own io_context, so the
// WebSocket peers share the I/O thread with the TCP ones) and makes one PeerLink per connection.
// A text message, a message over the size bound, a message that is not exactly one frame (checked
// by the session) or a broken WebSocket frame ends that connection only; an upgrade from a page
// of another origin is refused (403). What websocketpp holds to send to a peer is at most the
// one frame being written and one pong: the rest waits in the session, within the terminal's
// bound. I/O thread.
//
// websocketpp 0.8's headers do not build as C++20, so its code stays in websocket_link.cpp,
// compiled as C++17; this header is all the rest of the library sees of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "peer_link.h"
#include "websocket_origin.h"

namespace sc504 {

// PEM files of the certificate (chain) and its private key; with both named, the peers speak
// WebSocket over TLS (wss), as a page served over HTTPS must.
struct WebSocketTls {
    std::string certificateFile;
    std::string keyFile;
    bool enabled() const { return !certificateFile.empty() && !keyFile.empty(); }
};

class WebSocketLinks {
  public:
    // `maxMessage`: the largest message a peer may send (bigger ones close it);
    // `handshakeTimeout`: how long the HTTP upgrade may take; `origins`: the pages that may open
    // a link. Throws std::runtime_error (saying which file and why) when the TLS files cannot be
    // used.
    WebSocketLinks(asio::io_context& io, std::size_t maxMessage,
                   std::chrono::milliseconds handshakeTimeout, const WebSocketTls& tls = {},
                   WebSocketOrigins origins = {});
    ~WebSocketLinks();
    WebSocketLinks(const WebSocketLinks&) = delete;
    WebSocketLinks& operator=(const WebSocketLinks&) = delete;

    // A link whose socket is ready to be accepted into.
    std::unique_ptr<PeerLink> make();

  private:
    struct Endpoint;
    std::unique_ptr<Endpoint> endpoint_;
};

}  // namespace sc504
