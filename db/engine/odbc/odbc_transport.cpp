#include "db/engine/odbc/odbc_transport.h"

#include <algorithm>
#include <array>

#include "db/engine/odbc/batch_results.h"
#include "db/engine/odbc/connect_string.h"

namespace taliv::dao::odbc {
namespace {

// Native errors that mean the link to the server is gone: a connection reset by the server's
// side (WSAECONNRESET), and FreeTDS's own numbers for a read or a write that failed on the socket
// and for the server closing it (unexpected EOF, reported with SQLSTATE 01000).
constexpr std::array<int32_t, 4> kLostLinkNatives = {10054, 20004, 20006, 20017};

bool lostLink(const DriverDiagnostic& d) {
    return std::find(kLostLinkNatives.begin(), kLostLinkNatives.end(), d.nativeError) !=
           kLostLinkNatives.end();
}

// The server's notices (class 01, such as "Changed language setting") after the other records,
// each group in the driver's order: the first record is then the failure itself.
void noticesLast(std::vector<DriverDiagnostic>& diagnostics) {
    std::stable_partition(diagnostics.begin(), diagnostics.end(), [](const DriverDiagnostic& d) {
        return !d.sqlState.starts_with("01") || lostLink(d);
    });
}

PassThroughReply failedReply(PassThroughReply::Status status,
                             std::vector<DriverDiagnostic> diagnostics) {
    PassThroughReply reply;
    reply.status = status;
    reply.diagnostics = std::move(diagnostics);
    return reply;
}

}  // namespace

bool isConnectionLoss(const std::vector<DriverDiagnostic>& diagnostics) {
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const DriverDiagnostic& d) {
        return d.sqlState.starts_with("08") || d.sqlState == "HYT01" || lostLink(d);
    });
}

OdbcConnectionPool::OdbcConnectionPool(OdbcPoolOptions options) : options_(std::move(options)) {
    if (!options_.connector) {
        options_.connector = [](const std::shared_ptr<OdbcEnvironment>& environment,
                                const std::string& driverConnect, int loginTimeout) {
            return std::make_unique<OdbcConnection>(environment, driverConnect, loginTimeout);
        };
    }
}

OdbcConnectionPool::~OdbcConnectionPool() = default;

std::chrono::steady_clock::time_point OdbcConnectionPool::now() const {
    return options_.clock->monotonicNow();
}

std::unique_ptr<OdbcConnection> OdbcConnectionPool::acquire(const std::string& connect) {
    std::unique_lock lock(mutex_);
    const auto current = options_.clock->monotonicNow();
    std::erase_if(kept_,
                  [&](const Kept& kept) { return current - kept.since > options_.idleLimit; });
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->connect == connect && !it->connection->reportsDead()) {
            auto connection = std::move(it->connection);
            kept_.erase(it);
            return connection;
        }
    }
    if (!environment_)
        environment_ = std::make_shared<OdbcEnvironment>();
    auto environment = environment_;
    ++opened_;
    lock.unlock();  // logging in may take long; other databases need not wait for it

    std::string password;
    try {
        if (options_.password)
            password = options_.password();
    } catch (const std::exception& failure) {
        // Without its password the connection cannot be made (the text names no secret).
        throw OdbcFailure({{0, "08001", failure.what()}});
    }
    std::string driverConnect = driverConnectString(connect, password);
    std::fill(password.begin(), password.end(), '\0');
    try {
        auto connection =
            options_.connector(environment, driverConnect, options_.loginTimeoutSeconds);
        std::fill(driverConnect.begin(), driverConnect.end(), '\0');
        return connection;
    } catch (...) {
        std::fill(driverConnect.begin(), driverConnect.end(), '\0');
        throw;
    }
}

void OdbcConnectionPool::release(const std::string& connect,
                                 std::unique_ptr<OdbcConnection> connection) {
    if (!connection)
        return;
    std::lock_guard lock(mutex_);
    size_t same = static_cast<size_t>(std::count_if(
        kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.connect == connect; }));
    if (same < options_.maxIdlePerConnect)
        kept_.push_back({connect, std::move(connection), options_.clock->monotonicNow()});
}

size_t OdbcConnectionPool::connectionsOpened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

size_t OdbcConnectionPool::idleConnections() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

OdbcTransport::OdbcTransport(std::shared_ptr<OdbcConnectionPool> pool) : pool_(std::move(pool)) {}

OdbcTransport::~OdbcTransport() {
    const auto current = pool_->now();
    for (auto& [connect, held] : held_) {
        if (current - held.lastUsed <= pool_->idleLimit())
            pool_->release(connect, std::move(held.connection));
    }
}

OdbcConnection& OdbcTransport::connectionFor(const std::string& connect) {
    const auto current = pool_->now();
    auto it = held_.find(connect);
    if (it != held_.end() && (current - it->second.lastUsed > pool_->idleLimit() ||
                              it->second.connection->reportsDead())) {
        held_.erase(it);
        it = held_.end();
    }
    if (it == held_.end())
        it = held_.emplace(connect, Held{pool_->acquire(connect), current}).first;
    return *it->second.connection;
}

PassThroughReply OdbcTransport::run(const PassThroughRequest& request) {
    OdbcConnection* connection = nullptr;
    try {
        connection = &connectionFor(request.connect);
    } catch (const OdbcFailure& failure) {
        auto diagnostics = failure.diagnostics();
        noticesLast(diagnostics);
        return failedReply(PassThroughReply::Status::ConnectionFailed, std::move(diagnostics));
    }
    std::vector<DriverDiagnostic> diagnostics;
    try {
        OdbcStatement statement(*connection);
        statement.setQueryTimeout(request.timeoutSeconds);
        statement.execute(request.sql);
        PassThroughReply reply = readBatchResults(statement);
        held_[request.connect].lastUsed = pool_->now();
        return reply;
    } catch (const OdbcFailure& failure) {
        diagnostics = failure.diagnostics();
    }
    noticesLast(diagnostics);
    // FreeTDS reports a server that closed or reset the link, or stopped answering, with
    // records of many kinds (HY000 "Unknown error", a time-out, 01000 "Unexpected EOF"); the
    // connection itself then knows it is dead.
    if (isConnectionLoss(diagnostics) || connection->reportsDead()) {
        held_.erase(request.connect);  // opened again on the next use
        // A link that died right after a notice may leave the notice as the only record: the
        // loss itself then comes first, so that no reader takes the notice for the failure.
        if (diagnostics.empty() ||
            (diagnostics.front().sqlState.starts_with("01") && !lostLink(diagnostics.front())))
            diagnostics.insert(diagnostics.begin(),
                               DriverDiagnostic{0, "08S01", "Communication link failure"});
        return failedReply(PassThroughReply::Status::ConnectionFailed, std::move(diagnostics));
    }
    held_[request.connect].lastUsed = pool_->now();
    return failedReply(PassThroughReply::Status::CallFailed, std::move(diagnostics));
}

TransportFactory makeOdbcTransportFactory(std::shared_ptr<OdbcConnectionPool> pool) {
    return [pool]() -> std::shared_ptr<PassThroughTransport> {
        return std::make_shared<OdbcTransport>(pool);
    };
}

}  // namespace taliv::dao::odbc
