/*
 * Runs the status page's HTTP or HTTPS server on threads of its own. The constructor builds an
 * httplib server with the connection gate and a bounded worker pool, puts a password gate in front
 * of every route, and sets plain-text error and exception answers. start() binds the address and
 * runs the accept loop on a separate thread at lowered priority; stop() closes the gate, stops the
 * server and joins that thread. The pre-routing handler shares the PasswordCheck and GuessLimiter
 * across all workers, and both lock internally. Public prefixes and the notice callback are read
 * from the workers without a lock, so they must be set before start().
 */
#include "web/status_server.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/clock.h"

namespace taliv::web {
namespace {

// The page's threads run at a lower priority than the window thread: on a busy machine a page
// view waits, a scan does not.
void lowerThisThreadsPriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
}

// A fixed pool whose queue of accepted connections is bounded: when it is full the acceptor
// waits, and further clients wait in the system's backlog instead of in our memory.
class BoundedPool : public httplib::TaskQueue {
  public:
    // Starts every worker at once. Each one lowers its own priority, since the call passes the
    // calling thread's id, and then loops in work() until shutdown.
    BoundedPool(std::size_t threads, std::size_t capacity) : capacity_(capacity) {
        for (std::size_t i = 0; i < threads; ++i)
            workers_.emplace_back([this] {
                lowerThisThreadsPriority();
                work();
            });
    }
    // Relies on shutdown() having joined every worker, because a std::thread that is still
    // joinable when destroyed terminates the program.
    ~BoundedPool() override = default;

    void enqueue(std::function<void()> job) override {
        std::unique_lock lock(mutex_);
        // Blocks the acceptor while capacity_ jobs are waiting. A worker taking a job wakes it
        // through room_, and stopping also releases it.
        room_.wait(lock, [this] { return jobs_.size() < capacity_ || stopping_; });
        jobs_.push_back(std::move(job));
        ready_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        room_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

  private:
    // Takes jobs in arrival order. It returns only once stopping_ is set and the queue is empty,
    // so connections accepted before shutdown() are still served.
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Signals after unlocking and before running the job, so a blocked enqueue can refill
            // the slot while this worker is busy.
            room_.notify_one();
            job();
        }
    }

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

bool isLoopback(const std::string& address) {
    if (address == "localhost" || address == "::1")
        return true;
    in_addr ipv4{};
    return inet_pton(AF_INET, address.c_str(), &ipv4) == 1 && (ntohl(ipv4.s_addr) >> 24) == 127;
}

// Loopback needs no password; any other address needs a verifier, or the returned sentence is the
// message shown.
std::string listenProblem(const InstallationSettings& settings) {
    if (isLoopback(settings.webAddress) || !settings.webPasswordVerifier.empty())
        return {};
    return "Página de status: o endereço " + settings.webAddress +
           " exige uma senha ([Web] Senha, definida com taliv-db web-passwd); a página não foi "
           "iniciada e os terminais continuam sendo atendidos.";
}

StatusServer::StatusServer(std::string address, int port, std::string passwordVerifier,
                           const std::string& certificateFile, const std::string& keyFile,
                           const RequestBounds& bounds)
    : address_(std::move(address)),
      port_(port),
      password_(std::move(passwordVerifier)),
      tls_(!certificateFile.empty() && !keyFile.empty()),
      gate_(bounds),
      server_(makeBoundedServer(gate_, certificateFile, keyFile)) {
    httplib::Server& http = *server_;
    // httplib asks this factory for its task queue, so every connection goes through a BoundedPool
    // of kWorkerThreads workers and kQueuedConnections slots.
    http.new_task_queue = [] { return new BoundedPool(kWorkerThreads, kQueuedConnections); };
    http.set_payload_max_length(bounds.maxBodyBytes);
    // httplib's defaults add SO_REUSEPORT, with which a second console on the same port would
    // listen too and take half of the connections: a taken port must fail start().
    http.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            // Matches a prefix exactly or as a directory, so "/assets" covers "/assets/x" but not
            // "/assetsx".
            const auto isPublic = [&](const std::string& prefix) {
                return request.path == prefix || request.path.starts_with(prefix + "/");
            };
            // With no verifier, or on a public path, the request goes on to its route untouched.
            if (!password_.required() ||
                std::any_of(publicPrefixes_.begin(), publicPrefixes_.end(), isPublic))
                return httplib::Server::HandlerResponse::Unhandled;
            const std::string& address = request.remote_addr;
            // Checked before any password, so a locked address costs no Argon2 hash. The wait
            // comes rounded up to whole seconds and is sent as Retry-After.
            if (const auto wait = guesses_.lockedFor(address, systemClock().monotonicNow());
                wait.count() > 0) {
                response.status = 429;
                response.set_header("Retry-After", std::to_string(wait.count()));
                response.set_content("Senhas erradas demais deste endereço; tente de novo em " +
                                         std::to_string(wait.count()) + " s.\n",
                                     "text/plain; charset=utf-8");
                return httplib::Server::HandlerResponse::Handled;
            }
            // A browser asks first without credentials: only a password offered is a guess.
            if (request.has_header("Authorization")) {
                if (password_.accepts(basicPassword(request.get_header_value("Authorization")))) {
                    guesses_.succeeded(address);
                    return httplib::Server::HandlerResponse::Unhandled;
                }
                // failed() returns a window only on the guess that opens it, so the notice is
                // logged once per lock-out.
                const auto window = guesses_.failed(address, systemClock().monotonicNow());
                if (window && notice_)
                    notice_("Página de status: " + std::to_string(GuessLimiter::kFreeGuesses) +
                            " senhas erradas seguidas de " + address +
                            "; novas tentativas deste endereço recusadas por " +
                            std::to_string(window->count()) + " s.");
            }
            // Reached both for a wrong password and for a request with no Authorization header.
            // The challenge makes a browser prompt for credentials.
            response.status = 401;
            response.set_header("WWW-Authenticate",
                                "Basic realm=\"Servidor TC506M\", charset=\"UTF-8\"");
            response.set_content("Senha necessária.\n", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        });
    http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // Runs for every error status, including the 401 and 429 set above. A body already set is
        // kept, and only empty ones get the generic text.
        if (response.body.empty()) {
            response.set_content(errorText(response.status), "text/plain; charset=utf-8");
        }
    });
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            // Any exception escaping a route becomes a bare 500 that does not carry the
            // exception's text.
            response.status = 500;
            response.set_content("Erro interno.\n", "text/plain; charset=utf-8");
        });
}

StatusServer::~StatusServer() {
    stop();
}

bool StatusServer::start(std::string& error) {
    httplib::Server& http = *server_;
    if (!http.is_valid()) {
        error =
            "Página de status: o certificado ou a chave de [Web] Certificado e Chave não "
            "puderam ser usados; a página não foi iniciada e os terminais continuam sendo "
            "atendidos.";
        return false;
    }
    // Keeps the configured port for the error message, because port_ is overwritten with 0 on
    // failure or with the system's choice.
    const int port = port_;
    if (port_ == 0) {
        // A negative result means binding failed; it is folded into 0, the single failure value
        // tested below.
        port_ = http.bind_to_any_port(address_);
        if (port_ < 0)
            port_ = 0;
    } else if (!http.bind_to_port(address_, port_)) {
        port_ = 0;
    }
    if (port_ == 0) {
        error = "Página de status: não foi possível escutar em " + address_ + " porta " +
                std::to_string(port) +
                " (endereço inválido ou porta em uso); os terminais "
                "continuam sendo atendidos.";
        return false;
    }
    // Captures the httplib::Server by reference. This holds because stop(), also run by the
    // destructor, joins the thread while server_ still exists.
    acceptor_ = std::thread([&http] {
        lowerThisThreadsPriority();
        http.listen_after_bind();
    });
    // stop() must find the server running, or its stop would not reach the acceptor.
    for (int i = 0; i < 2000 && !http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns true even when the server has not reported running after about two seconds of
    // polling.
    return true;
}

std::string StatusServer::url() const {
    const bool ipv6 = address_.find(':') != std::string::npos;
    return (tls_ ? "https://" : "http://") + (ipv6 ? "[" + address_ + "]" : address_) + ":" +
           std::to_string(port_) + "/";
}

void StatusServer::stop() {
    // Makes stop() a no-op before start(), after a failed start() and on a second call, since
    // join() leaves the thread unjoinable.
    if (!acceptor_.joinable())
        return;
    // Closes the gate first, then stops the accept loop, and only then joins the thread.
    gate_.close();
    server_->stop();
    acceptor_.join();
}

}  // namespace taliv::web
