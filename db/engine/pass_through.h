// The road of pass-through queries to the server: the engine hands a batch of SQL, unchanged,
// with the query's connect string and time-out, to a PassThroughTransport and turns the reply
// into a recordset, or into engine errors (3146 call failed, 3151 connection failed) preceded by
// the driver's own diagnostic records. The ODBC transport plugs in through
// Engine::SetTransportFactory; tests use ScriptedTransport (scripted_transport.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/variant.h"

namespace taliv::dao {

// One diagnostic record of the driver: the server's native error number and its text.
struct DriverDiagnostic {
    int32_t nativeError = 0;
    std::string sqlState;  // "42S02", "08001", ... (may be empty)
    std::string message;
};

struct PassThroughRequest {
    std::string connect;  // the query's Connect ("ODBC;DRIVER=...;SERVER=...;...")
    std::string sql;      // sent unchanged
    int32_t timeoutSeconds = 60;
    bool returnsRecords = true;
};

struct PassThroughReply {
    enum class Status {
        Ok,                // rows/columns hold the first result set (empty when none)
        CallFailed,        // the batch failed at the server or in the driver -> 3146
        ConnectionFailed,  // no connection could be made, or it was lost -> 3151
    };
    Status status = Status::Ok;
    std::vector<std::string> columns;
    std::vector<std::vector<Variant>> rows;
    int64_t rowsAffected = -1;  // as the driver counted them; -1 when it did not say
    std::vector<DriverDiagnostic> diagnostics;
};

// Runs batches on one connection to the server. Called from the thread that owns the database.
class PassThroughTransport {
  public:
    virtual ~PassThroughTransport() = default;
    virtual PassThroughReply run(const PassThroughRequest& request) = 0;
};

// Makes the transport of one open database (each open database has its own connection).
using TransportFactory = std::function<std::shared_ptr<PassThroughTransport>()>;

}  // namespace taliv::dao
