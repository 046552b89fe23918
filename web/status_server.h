// StatusServer: the console's HTTP server for the status page, on threads of its own (one
// acceptor, a fixed pool of workers), never the window thread. Every route added to it sits
// behind the same password check (HTTP Basic against the [Web] Senha verifier, when one is set,
// with a per-address lock-out after wrong passwords) and the same bounds (RequestBounds: the
// head, the body, a deadline for the whole request, the connections of one address), and a
// bounded queue of accepted connections (the acceptor waits when it is full). Routes are added
// by functions that take the httplib::Server before start().
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "settings/installation_settings.h"
#include "web/bounded_server.h"
#include "web/web_password.h"

namespace taliv::web {

inline constexpr std::size_t kWorkerThreads = 64;
inline constexpr std::size_t kQueuedConnections = 64;

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopback(const std::string& address);

// Why the page may not listen as configured ("" when it may): an address beyond the loopback
// without a password verifier.
std::string listenProblem(const InstallationSettings& settings);

class StatusServer {
  public:
    // With both `certificateFile` and `keyFile` (PEM), the server speaks HTTPS.
    StatusServer(std::string address, int port, std::string passwordVerifier,
                 const std::string& certificateFile = {}, const std::string& keyFile = {},
                 const RequestBounds& bounds = {});
    ~StatusServer();  // stop()
    StatusServer(const StatusServer&) = delete;
    StatusServer& operator=(const StatusServer&) = delete;

    // Where routes are added, before start().
    httplib::Server& http() { return *server_; }
    // Paths under `prefix` are served without the password (a page that shows nothing a
    // terminal does not show anyway). Before start().
    void servePublicly(std::string prefix) { publicPrefixes_.push_back(std::move(prefix)); }
    // Where the server tells what the console's log should show (an address locked out after
    // wrong passwords); called on the server's threads. Before start().
    void onNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }

    // Binds the address and starts serving; false with the reason in `error`.
    bool start(std::string& error);
    // The bound port (the system's choice when the settings said 0).
    int port() const { return port_; }
    // "http://address:port/" ("https://..." over TLS).
    std::string url() const;
    void stop();

  private:
    std::string address_;
    int port_;
    PasswordCheck password_;
    GuessLimiter guesses_;
    bool tls_ = false;
    std::vector<std::string> publicPrefixes_;
    std::function<void(const std::string&)> notice_;
    ConnectionGate gate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread acceptor_;
};

}  // namespace taliv::web
