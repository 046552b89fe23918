// The pass-through road to SQL Server over unixODBC. OdbcConnectionPool keeps the connections
// per connect string (logging in costs more than a read); OdbcTransport is the transport of one
// open database: it holds one connection per connect string while the database is open, gives
// them back to the pool when it goes, and turns driver failures into failed replies - a
// connection that could not be made or was lost (SQLSTATE class 08, HYT01, the natives of a
// reset or closed link, or a connection the driver marks dead after the failed call) is
// ConnectionFailed (the engine's 3151) and is dropped, so the next use opens a new one; any
// other failure, a statement time-out included, is CallFailed (3146). Every diagnostic record
// the driver gave is in the reply, errors first and the server's notices (class 01) after.
//
// The password is not part of any connect string the engine sees: the pool asks its password
// provider each time it opens a connection and adds it to the string handed to the driver only.
// Nothing here logs or shows a connect string. Used from the thread that owns the database; the
// pool may be shared by the databases of several threads.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/engine/odbc/odbc_handles.h"
#include "db/engine/pass_through.h"
#include "platform/clock.h"

namespace taliv::dao::odbc {

using PasswordProvider = std::function<std::string()>;
// Opens a connection from the driver's connect string (password included) and a login time-out.
using Connector = std::function<std::unique_ptr<OdbcConnection>(
    const std::shared_ptr<OdbcEnvironment>&, const std::string& driverConnect, int loginTimeout)>;

struct OdbcPoolOptions {
    PasswordProvider password;  // empty result: the connect string's own PWD, if any
    int loginTimeoutSeconds = 20;
    // A connection unused for this long is closed and opened again before its next use, as a
    // server or a firewall may have dropped it meanwhile.
    std::chrono::seconds idleLimit{600};
    size_t maxIdlePerConnect = 2;  // connections kept for reuse after their database closed
    Connector connector;           // a real OdbcConnection when empty
    // Its monotonic time (the idle limit); called from any thread, as the pool may be shared.
    Clock* clock = &systemClock();
};

// True when the records say the connection failed or is gone.
bool isConnectionLoss(const std::vector<DriverDiagnostic>& diagnostics);

class OdbcConnectionPool {
  public:
    explicit OdbcConnectionPool(OdbcPoolOptions options = {});
    ~OdbcConnectionPool();

    // A kept connection for this connect string (as the front end stores it, without password),
    // or a new one. Raises OdbcFailure when no connection can be made.
    std::unique_ptr<OdbcConnection> acquire(const std::string& connect);
    // Keeps the connection for reuse (or closes it when enough are kept).
    void release(const std::string& connect, std::unique_ptr<OdbcConnection> connection);

    std::chrono::steady_clock::time_point now() const;
    std::chrono::seconds idleLimit() const { return options_.idleLimit; }
    size_t connectionsOpened() const;
    size_t idleConnections() const;

  private:
    struct Kept {
        std::string connect;
        std::unique_ptr<OdbcConnection> connection;
        std::chrono::steady_clock::time_point since;
    };

    OdbcPoolOptions options_;
    mutable std::mutex mutex_;
    std::shared_ptr<OdbcEnvironment> environment_;
    std::vector<Kept> kept_;
    size_t opened_ = 0;
};

class OdbcTransport : public PassThroughTransport {
  public:
    explicit OdbcTransport(std::shared_ptr<OdbcConnectionPool> pool);
    ~OdbcTransport() override;

    // The batch runs with request.timeoutSeconds as the statement time-out (0 = none).
    PassThroughReply run(const PassThroughRequest& request) override;

  private:
    struct Held {
        std::unique_ptr<OdbcConnection> connection;
        std::chrono::steady_clock::time_point lastUsed;
    };
    OdbcConnection& connectionFor(const std::string& connect);

    std::shared_ptr<OdbcConnectionPool> pool_;
    std::map<std::string, Held> held_;
};

// A factory for Engine::SetTransportFactory: one OdbcTransport per open database, all drawing
// on the same pool.
TransportFactory makeOdbcTransportFactory(std::shared_ptr<OdbcConnectionPool> pool);

}  // namespace taliv::dao::odbc
