// The status page's HTTP(S) server with whole-request bounds. cpp-httplib bounds each read and
// each line, never a request: a client that streams header lines or sends a byte every few
// seconds would hold memory or a worker for as long as it likes. Here a request (its line,
// headers and declared body) must arrive complete, within size bounds and before a deadline,
// before httplib parses it from memory; what overruns is answered here and the connection
// closed. One address holds only a few workers at once. Plain HTTP and TLS share the loop.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace taliv::web {

struct RequestBounds {
    std::size_t maxHeadBytes = 32 * 1024;  // the request line and the headers together
    std::size_t maxBodyBytes = 16 * 1024;
    // A whole request, counted from the moment the connection waits for it.
    std::chrono::milliseconds requestTime{10'000};
    // How long a kept-alive connection waits for the first byte of its next request.
    std::chrono::milliseconds idleTime{5'000};
    // A whole response, from its first byte.
    std::chrono::milliseconds writeTime{10'000};
    std::size_t requestsPerConnection = 20;
    // Connections of one address held by the workers at once; more are closed unread.
    std::size_t connectionsPerAddress = 6;
};

// "413 Pedido grande demais.\n": the plain-text body of an error answer.
std::string errorText(int status);

// What the connections of one server share: the bounds, the connections each address holds,
// and the stop that ends every wait at once.
class ConnectionGate {
  public:
    explicit ConnectionGate(RequestBounds bounds);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    const RequestBounds& bounds() const { return bounds_; }
    // Wakes every connection's wait and ends the connections; for good.
    void close();
    bool closed() const;
    int stopDescriptor() const { return stopFd_; }

    // A slot for a connection of `address`; false when the address holds all of its own.
    bool take(const std::string& address);
    void release(const std::string& address);

  private:
    const RequestBounds bounds_;
    const int stopFd_;
    std::mutex mutex_;
    std::map<std::string, std::size_t> held_;
};

// An httplib server whose connections go through `gate` (which must outlive it); HTTPS when
// both PEM files are named.
std::unique_ptr<httplib::Server> makeBoundedServer(ConnectionGate& gate,
                                                   const std::string& certificateFile,
                                                   const std::string& keyFile);

}  // namespace taliv::web
