// Internal: one open database file - the SQLite connection, the lock file that marks it open,
// and the pass-through transport of this database. Shared by the Database object and the
// recordsets and query handles made from it, so that a handle outliving Close fails cleanly
// (3420) instead of touching a closed connection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "db/engine/detail/engine_state.h"
#include "db/engine/detail/read_snapshot.h"
#include "db/engine/detail/statement_cache.h"
#include "db/engine/detail/system_table_guard.h"
#include "db/engine/lock_file.h"

struct sqlite3;
struct sqlite3_stmt;

namespace taliv::dao {
class ActionStatement;
}

namespace taliv::dao::detail {

class SqliteRowSource;

class Connection {
  public:
    Connection(std::shared_ptr<EngineState> engine, std::string path, sqlite3* db, LockFile lock,
               bool exclusive, bool readOnly);
    ~Connection();

    EngineState& engine() const { return *engine_; }
    const std::shared_ptr<EngineState>& sharedEngine() const { return engine_; }
    const std::string& path() const { return path_; }
    bool isOpen() const { return db_ != nullptr; }
    bool exclusive() const { return exclusive_; }
    bool readOnly() const { return readOnly_; }
    // The SQLite handle; raises 3420 when the database was closed.
    sqlite3* db(const char* source = "DAO.Database") const;
    void close();

    // Raises the engine error for the connection's last SQLite failure (rc), given the SQL that
    // was running (used only to tell the statement kind, never shown).
    [[noreturn]] void raiseSqlite(int rc, const std::string& sql, const char* source) const;
    // Raises 3049: the file is damaged.
    [[noreturn]] void raiseDamaged(const char* source) const;
    // Raises 3027 for a statement the system-table guard refused; what names the system table
    // it reached ("" for a pragma, ATTACH or other statement only the engine may run).
    [[noreturn]] void raiseRefused(const std::string& what, const char* source) const;

    // The transport of this database, made on first use; nullptr when none is configured.
    PassThroughTransport* transport();

    int32_t recordsAffected = 0;

    // Recordsets reading from this connection; closing lets their statements go, so a
    // recordset outliving Close holds no lock on the file.
    void track(SqliteRowSource* source) { sources_.insert(source); }
    void untrack(SqliteRowSource* source) { sources_.erase(source); }
    // Likewise the prepared action queries (action_statement.h).
    void track(ActionStatement* action) { actions_.insert(action); }
    void untrack(ActionStatement* action) { actions_.erase(action); }
    // The prepared reads kept for the next read of the same shape; emptied before closing.
    StatementCache& statements() { return statements_; }
    // The read transaction of the caller's holds (read_hold.h).
    ReadSnapshot& snapshot() const { return snapshot_; }

    // The system-table guard (system_table_guard.h): whether the statements being prepared or
    // run are the engine's own, and what the guard refused last ("" for a pragma or ATTACH).
    bool runningEngineStatements() const { return engineStatements_ > 0; }
    void enterEngineStatements() const { ++engineStatements_; }
    void leaveEngineStatements() const { --engineStatements_; }
    void refused(std::string what) const { refused_ = std::move(what); }
    GuardState& guardState() const { return guard_; }

  private:
    std::shared_ptr<EngineState> engine_;
    std::string path_;
    sqlite3* db_;
    LockFile lock_;
    bool exclusive_;
    bool readOnly_;
    std::shared_ptr<PassThroughTransport> transport_;
    std::set<SqliteRowSource*> sources_;
    std::set<ActionStatement*> actions_;
    StatementCache statements_;
    mutable ReadSnapshot snapshot_;
    mutable int engineStatements_ = 0;
    mutable std::optional<std::string> refused_;
    mutable GuardState guard_;
};

// Prepares one statement of our own (system tables), raising on failure.
Statement prepare(const Connection& connection, const std::string& sql, const char* source);

}  // namespace taliv::dao::detail
