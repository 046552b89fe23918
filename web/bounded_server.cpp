#include "web/bounded_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace taliv::web {
namespace {

// Deadlines of the socket waits, on the monotonic clock.
using Instant = std::chrono::steady_clock::time_point;

// After an answer that refuses a request the client may still be sending: what it sends is read
// and dropped for a moment, so that closing on unread bytes (a reset) does not destroy the
// answer before the client has read it.
constexpr auto kLingerTime = std::chrono::milliseconds(1000);
constexpr std::size_t kLingerBytes = 256 * 1024;

// httplib answers 414 for a longer request line (its terminator included).
constexpr std::size_t kMaxRequestLine = CPPHTTPLIB_REQUEST_URI_MAX_LENGTH;

// Parses the request framed in the stream and answers it: httplib's process_request.
using Process =
    std::function<bool(httplib::Stream& stream, bool last, bool& closedByClient, SSL* ssl)>;

const char* reasonPhrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        default:
            return "Error";
    }
}

enum class Wait { Ready, TimedOut, Stopped };

// Waits until `sock` is ready for `events`, the deadline passes or the gate closes.
Wait waitFor(const ConnectionGate& gate, int sock, short events, Instant deadline) {
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - systemClock().monotonicNow());
        if (left.count() <= 0)
            return Wait::TimedOut;
        pollfd fds[2] = {{sock, events, 0}, {gate.stopDescriptor(), POLLIN, 0}};
        const int n =
            ::poll(fds, 2, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
        if (n < 0 && errno != EINTR)
            return Wait::Stopped;
        if (fds[1].revents != 0)
            return Wait::Stopped;
        if (n > 0 && fds[0].revents != 0)
            return Wait::Ready;
    }
}

// What an unfinished TLS call waits for; false when it failed.
bool tlsWaitsFor(SSL* ssl, int result, short& events) {
    switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ:
            events = POLLIN;
            return true;
        case SSL_ERROR_WANT_WRITE:
            events = POLLOUT;
            return true;
        default:
            return false;
    }
}

// The bytes of one connection, plain or TLS, over its non-blocking socket.
class Transport {
  public:
    Transport(const ConnectionGate& gate, int sock, SSL_CTX* tls)
        : gate_(gate), sock_(sock), tls_(tls != nullptr), ssl_(tls ? SSL_new(tls) : nullptr) {
        if (ssl_)
            SSL_set_fd(ssl_, sock);
    }
    ~Transport() {
        if (ssl_)
            SSL_free(ssl_);
    }
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    SSL* ssl() const { return ssl_; }

    // The TLS handshake, before `deadline`; nothing to do for plain HTTP.
    bool open(Instant deadline) {
        if (!tls_)
            return true;
        if (!ssl_)
            return false;
        for (;;) {
            ERR_clear_error();
            const int result = SSL_accept(ssl_);
            if (result == 1)
                return true;
            short events = 0;
            if (!tlsWaitsFor(ssl_, result, events) ||
                waitFor(gate_, sock_, events, deadline) != Wait::Ready)
                return false;
        }
    }

    // Reads what has come (at most `size` bytes), waiting for it until `deadline`. Ready with
    // `got` 0: the client ended the connection or it failed.
    Wait receive(char* data, std::size_t size, Instant deadline, std::size_t& got) {
        got = 0;
        for (;;) {
            short events = POLLIN;
            if (ssl_) {
                ERR_clear_error();
                const int n =
                    SSL_read(ssl_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
                if (n > 0) {
                    got = static_cast<std::size_t>(n);
                    return Wait::Ready;
                }
                if (!tlsWaitsFor(ssl_, n, events))
                    return Wait::Ready;
            } else {
                const ssize_t n = ::recv(sock_, data, size, 0);
                if (n > 0) {
                    got = static_cast<std::size_t>(n);
                    return Wait::Ready;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    return Wait::Ready;
            }
            if (const Wait wait = waitFor(gate_, sock_, events, deadline); wait != Wait::Ready)
                return wait;
        }
    }

    // Writes some of `data` (at least a byte), waiting until `deadline`; 0 when it cannot.
    std::size_t send(const char* data, std::size_t size, Instant deadline) {
        for (;;) {
            short events = POLLOUT;
            if (ssl_) {
                ERR_clear_error();
                const int n =
                    SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
                if (n > 0)
                    return static_cast<std::size_t>(n);
                if (!tlsWaitsFor(ssl_, n, events))
                    return 0;
            } else {
                const ssize_t n = ::send(sock_, data, size, MSG_NOSIGNAL);
                if (n > 0)
                    return static_cast<std::size_t>(n);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    return 0;
            }
            if (waitFor(gate_, sock_, events, deadline) != Wait::Ready)
                return 0;
        }
    }

    bool sendAll(std::string_view data, Instant deadline) {
        while (!data.empty()) {
            const std::size_t sent = send(data.data(), data.size(), deadline);
            if (sent == 0)
                return false;
            data.remove_prefix(sent);
        }
        return true;
    }

    // TLS: the closing notice, without waiting for the client's.
    void closeNotify() {
        if (ssl_ && SSL_is_init_finished(ssl_)) {
            ERR_clear_error();
            SSL_shutdown(ssl_);
        }
    }

  private:
    const ConnectionGate& gate_;
    const int sock_;
    const bool tls_;
    SSL* const ssl_;
};

void endpointOf(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
    char host[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host,
                      service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Where the request at the start of the buffer ends, or why it is refused.
struct Framing {
    int refusal = 0;     // the status answered instead of the request
    bool ended = false;  // the connection ends without an answer
    std::size_t end = 0;
};

// One connection: its transport, the bytes read ahead of httplib, and the one request httplib
// parses from them. As the httplib::Stream, it gives httplib that request and nothing beyond.
class Connection final : public httplib::Stream {
  public:
    Connection(const ConnectionGate& gate, int sock, SSL_CTX* tls, std::string address, int port)
        : gate_(gate),
          bounds_(gate.bounds()),
          sock_(sock),
          transport_(gate, sock, tls),
          address_(std::move(address)),
          port_(port) {}

    bool serve(const Process& process, Instant accepted) {
        if (!transport_.open(accepted + bounds_.requestTime))
            return false;
        Instant start = accepted;
        for (std::size_t count = 1;; ++count) {
            const auto deadline = start + bounds_.requestTime;
            const auto firstByte =
                count == 1 ? deadline : std::min(deadline, start + bounds_.idleTime);
            const Framing framing = readRequest(deadline, firstByte);
            if (framing.ended)
                return true;
            if (framing.refusal != 0) {
                refuse(framing.refusal);
                return false;
            }
            frameEnd_ = framing.end;
            position_ = 0;
            writeDeadline_.reset();
            const bool last = count >= bounds_.requestsPerConnection || gate_.closed();
            bool closedByClient = false;
            const bool answered = process(*this, last, closedByClient, transport_.ssl());
            // What httplib left unread of the request (a GET's body) goes with it.
            buffer_.erase(0, framing.end);
            frameEnd_ = position_ = 0;
            if (!answered || last || closedByClient)
                return answered;
            start = systemClock().monotonicNow();
        }
    }

    bool is_readable() const override { return position_ < frameEnd_; }
    bool is_writable() const override {
        return waitFor(gate_, sock_, POLLOUT, writeDeadline()) == Wait::Ready;
    }
    ssize_t read(char* ptr, std::size_t size) override {
        const std::size_t n = std::min(size, frameEnd_ - position_);
        std::memcpy(ptr, buffer_.data() + position_, n);
        position_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, std::size_t size) override {
        if (size == 0)
            return 0;
        const std::size_t sent = transport_.send(ptr, size, writeDeadline());
        return sent == 0 ? -1 : static_cast<ssize_t>(sent);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = address_;
        port = port_;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&local), &length) == 0)
            endpointOf(local, length, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    Instant writeDeadline() const {
        if (!writeDeadline_)
            writeDeadline_ = systemClock().monotonicNow() + bounds_.writeTime;
        return *writeDeadline_;
    }

    // Appends what arrives (at most `room` bytes) to the buffer; Ready with `ended` when the
    // connection ended instead.
    Wait fill(std::size_t room, Instant deadline, bool& ended) {
        char chunk[16 * 1024];
        std::size_t got = 0;
        const Wait wait = transport_.receive(chunk, std::min(room, sizeof chunk), deadline, got);
        buffer_.append(chunk, got);
        ended = wait == Wait::Ready && got == 0;
        return wait;
    }

    // Reads until the buffer holds the whole request at its start: the request line, the
    // headers up to the empty line (as httplib reads them: lines end at '\n', the empty line is
    // "\r\n") and the body its Content-Length declares.
    Framing readRequest(Instant deadline, Instant firstByte) {
        std::size_t lineEnd = 0;  // just after the request line's '\n'; 0 until it came
        std::size_t scanFrom = 0;
        std::size_t headEnd = 0;
        bool ended = false;
        while (headEnd == 0) {
            if (lineEnd == 0) {
                const std::size_t at = buffer_.find('\n', scanFrom);
                if (at == std::string::npos && buffer_.size() > kMaxRequestLine)
                    return {414};
                lineEnd = at == std::string::npos ? 0 : at + 1;
                scanFrom = at == std::string::npos ? buffer_.size() : at;
            }
            if (lineEnd != 0) {
                const std::size_t at = buffer_.find("\n\r\n", scanFrom);
                if (at != std::string::npos) {
                    headEnd = at + 3;
                    break;
                }
                scanFrom =
                    std::max(scanFrom, buffer_.size() - std::min<std::size_t>(buffer_.size(), 2));
            }
            if (buffer_.size() >= bounds_.maxHeadBytes)
                return {431};
            const bool nothingYet = buffer_.empty();
            const Wait wait = fill(bounds_.maxHeadBytes - buffer_.size(),
                                   nothingYet ? firstByte : deadline, ended);
            if (wait == Wait::TimedOut && !nothingYet)
                return {408};
            if (wait != Wait::Ready || ended)
                return {0, true};
        }

        // The declared body: a Content-Length within the bound; chunked bodies are refused.
        std::optional<std::size_t> length;
        for (std::size_t at = lineEnd; at + 2 < headEnd;) {
            const std::size_t next = buffer_.find('\n', at) + 1;
            const std::string_view line(buffer_.data() + at, next - at);
            at = next;
            // httplib skips a line that does not end in CRLF, and one without a colon.
            const std::size_t colon = line.find(':');
            if (line.size() < 2 || line[line.size() - 2] != '\r' || colon == std::string::npos)
                continue;
            const std::string_view name = line.substr(0, colon);
            const std::string_view value = trimmed(line.substr(colon + 1, line.size() - colon - 3));
            if (equalsIgnoringCase(name, "Transfer-Encoding"))
                return {411};
            if (!equalsIgnoringCase(name, "Content-Length"))
                continue;
            if (value.empty() || !std::all_of(value.begin(), value.end(),
                                              [](char c) { return c >= '0' && c <= '9'; }))
                return {400};
            const std::size_t declared =
                value.size() > 9 ? SIZE_MAX
                                 : static_cast<std::size_t>(std::stoul(std::string(value)));
            if (length && *length != declared)
                return {400};
            length = declared;
        }
        if (length.value_or(0) > bounds_.maxBodyBytes)
            return {413};
        const std::size_t end = headEnd + length.value_or(0);
        while (buffer_.size() < end) {
            const Wait wait = fill(end - buffer_.size(), deadline, ended);
            if (wait == Wait::TimedOut)
                return {408};
            if (wait != Wait::Ready || ended)
                return {0, true};
        }
        return {0, false, end};
    }

    // Answers `status` with its text and closes the connection.
    void refuse(int status) {
        const std::string text = errorText(status);
        const std::string answer =
            "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
            "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
            std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
        if (!transport_.sendAll(answer, systemClock().monotonicNow() + bounds_.writeTime))
            return;
        transport_.closeNotify();
        ::shutdown(sock_, SHUT_WR);
        const auto until = systemClock().monotonicNow() + kLingerTime;
        char chunk[16 * 1024];
        for (std::size_t dropped = 0; dropped < kLingerBytes;) {
            if (waitFor(gate_, sock_, POLLIN, until) != Wait::Ready)
                return;
            const ssize_t n = ::recv(sock_, chunk, sizeof chunk, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return;
            dropped += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }

    const ConnectionGate& gate_;
    const RequestBounds& bounds_;
    const int sock_;
    Transport transport_;
    const std::string address_;
    const int port_;
    std::string buffer_;
    std::size_t frameEnd_ = 0;
    std::size_t position_ = 0;
    mutable std::optional<Instant> writeDeadline_;
};

// TLS writes go through write(2): a client gone must not end the console with SIGPIPE. The
// signal stays blocked on the page's worker threads, where the write just fails.
void blockBrokenPipeSignal() {
    static thread_local bool blocked = false;
    if (blocked)
        return;
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    blocked = true;
}

bool serveConnection(ConnectionGate& gate, int sock, SSL_CTX* tls, const Process& process) {
    const auto accepted = systemClock().monotonicNow();
    blockBrokenPipeSignal();
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    std::string address;
    int port = 0;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        endpointOf(peer, length, address, port);
    bool answered = false;
    if (gate.take(address)) {
        ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
        // Headers and body go out in separate writes: without this a kept-alive client waits
        // for the delayed acknowledgement (about 40 ms) on every request.
        const int one = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        answered = Connection(gate, sock, tls, address, port).serve(process, accepted);
        gate.release(address);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return answered;
}

class BoundedHttpServer final : public httplib::Server {
  public:
    explicit BoundedHttpServer(ConnectionGate& gate) : gate_(gate) {}

  private:
    bool process_and_close_socket(socket_t sock) override {
        return serveConnection(
            gate_, sock, nullptr,
            [this](httplib::Stream& stream, bool last, bool& closedByClient, SSL*) {
                return process_request(stream, last, closedByClient, nullptr);
            });
    }

    ConnectionGate& gate_;
};

class BoundedHttpsServer final : public httplib::SSLServer {
  public:
    BoundedHttpsServer(ConnectionGate& gate, const std::string& certificateFile,
                       const std::string& keyFile)
        : SSLServer(certificateFile.c_str(), keyFile.c_str()), gate_(gate) {}

  private:
    bool process_and_close_socket(socket_t sock) override {
        return serveConnection(
            gate_, sock, ssl_context(),
            [this](httplib::Stream& stream, bool last, bool& closedByClient, SSL* ssl) {
                return process_request(stream, last, closedByClient,
                                       [ssl](httplib::Request& request) { request.ssl = ssl; });
            });
    }

    ConnectionGate& gate_;
};

const char* statusText(int status) {
    switch (status) {
        case 400:
            return "Pedido inválido.";
        case 404:
            return "Página não encontrada.";
        case 408:
            return "Pedido incompleto no tempo permitido.";
        case 411:
            return "Pedido sem Content-Length.";
        case 413:
            return "Pedido grande demais.";
        case 414:
            return "Endereço longo demais.";
        case 431:
            return "Cabeçalhos grandes demais.";
        default:
            return status >= 500 ? "Erro interno." : "Pedido recusado.";
    }
}

}  // namespace

std::string errorText(int status) {
    return std::to_string(status) + " " + statusText(status) + "\n";
}

ConnectionGate::ConnectionGate(RequestBounds bounds)
    : bounds_(bounds), stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ConnectionGate::~ConnectionGate() {
    if (stopFd_ >= 0)
        ::close(stopFd_);
}

void ConnectionGate::close() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
}

bool ConnectionGate::closed() const {
    pollfd stop{stopFd_, POLLIN, 0};
    return ::poll(&stop, 1, 0) > 0;
}

bool ConnectionGate::take(const std::string& address) {
    std::lock_guard lock(mutex_);
    std::size_t& held = held_[address];
    if (held >= bounds_.connectionsPerAddress)
        return false;
    ++held;
    return true;
}

void ConnectionGate::release(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto it = held_.find(address);
    if (it != held_.end() && --it->second == 0)
        held_.erase(it);
}

std::unique_ptr<httplib::Server> makeBoundedServer(ConnectionGate& gate,
                                                   const std::string& certificateFile,
                                                   const std::string& keyFile) {
    if (!certificateFile.empty() && !keyFile.empty())
        return std::make_unique<BoundedHttpsServer>(gate, certificateFile, keyFile);
    return std::make_unique<BoundedHttpServer>(gate);
}

}  // namespace taliv::web
