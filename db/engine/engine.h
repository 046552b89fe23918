// The database engine (DAO DBEngine): opens database files and keeps the error collection of
// the last failure. The program makes one at start-up and hands it to whoever opens files; tests
// make their own. Used from one thread.
//
// Opening: the file is an SQLite file holding the data and, in system tables, what the engine
// keeps about it: table links, stored queries and a password verifier. The connect string
// ";pwd=X" must match the verifier. Failures: 3024 the file does not exist, 3031 wrong password,
// 3343 not a database file of ours, 3049 damaged, 3356 opened exclusively by someone else (or
// someone else has it open and we asked for exclusive use), 3044 a folder, 3051 no permission,
// 3043 disk or network error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/engine/database.h"
#include "db/engine/errors.h"
#include "db/engine/pass_through.h"
#include "platform/clock.h"
#include "platform/variant.h"

namespace taliv::dao {

namespace detail {
struct EngineState;
}

class Engine {
  public:
    // The SQL functions of every database opened here read `clock` (NOW(), DATE()) and
    // `currencySymbol` (FORMAT(x, 'Currency'), the symbol with its trailing blank); the clock
    // must outlive the engine and every object it makes.
    Engine(Clock& clock, std::string currencySymbol);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Engine-wide tuning (dbMaxLocksPerFile, dbMaxBufferSize, ...). Recorded only: the SQLite
    // engine has no equivalent knobs, and locking is per file here.
    void SetOption(int32_t option, const Variant& value);
    Variant Option(int32_t option) const;  // Empty when never set

    // path: absolute or relative to the current folder ('\' or '/'). connect: ";pwd=..." (other
    // keys are ignored). Raises the numbers listed above, filling Errors().
    std::unique_ptr<Database> OpenDatabase(const std::string& path, bool exclusive = false,
                                           bool readOnly = false, const std::string& connect = {});

    // Creates a new, empty database file with its system tables and the verifier of the password
    // (a bare password; empty = no password). An existing file raises 3204.
    static void CreateDatabase(const std::string& path, const std::string& password);

    // The entries behind the last failure of any object made by this engine.
    const ErrorCollection& Errors() const;

    // How a database reaches the server for pass-through queries. Without a factory a
    // pass-through query fails with 3151 (no connection).
    void SetTransportFactory(TransportFactory factory);

  private:
    std::shared_ptr<detail::EngineState> state_;
};

}  // namespace taliv::dao
