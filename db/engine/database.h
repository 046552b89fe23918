// An open database file (DAO Database). Made by Engine::OpenDatabase; the owner closes it (or
// lets it go). While it is open the lock file <NAME>.LDB sits beside the file. Single-threaded:
// one database object is used from one thread.
//
// SQL runs in the engine's Access dialect: the Jet function names the layer writes (UCASE, MID,
// INSTR, VAL, Int, NOW, ISNULL, CDBL, CVDATE, DateValue, FORMAT, IIF, ...) are available, as are
// #date# literals and & for concatenation. Identifiers are case-insensitive; text compares
// exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/engine/action_statement.h"
#include "db/engine/constants.h"
#include "db/engine/query_def.h"
#include "db/engine/read_hold.h"
#include "db/engine/recordset.h"
#include "db/engine/table_def.h"
#include "platform/transaction.h"

namespace taliv::dao {

namespace detail {
class Connection;
}

class Database {
  public:
    explicit Database(std::shared_ptr<detail::Connection> connection);
    ~Database();  // closes
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The path the file was opened with.
    const std::string& Name() const;
    bool IsOpen() const;
    // Closes the file (and removes the lock file when this was its last user); idempotent.
    void Close();

    // Table definitions, links included; a missing name raises 3265.
    TableDef TableDefs(std::string_view name) const;
    std::vector<std::string> TableDefNames() const;
    // Records a link to a table of another database (name in this file, connect string, name at
    // the source, the field names as the source showed them). An existing name raises 3012.
    void CreateTableLink(const std::string& name, const std::string& connect,
                         const std::string& sourceTableName,
                         const std::vector<std::string>& fieldNames);
    // Removes a link (TableDefs.Delete of a linked table); a name that is not a link raises 3265.
    void DeleteTableLink(std::string_view name);

    // Stored queries; a missing name raises 3265.
    QueryDef QueryDefs(std::string_view name) const;
    std::vector<std::string> QueryDefNames() const;
    // Re-reads the list of stored queries (QueryDefs.Refresh); the file is always current here.
    void QueryDefsRefresh();
    // An existing name raises 3012.
    QueryDef CreateQueryDef(const std::string& name, const std::string& sql);
    void DeleteQueryDef(std::string_view name);

    // A recordset over a table name, a stored query name or an SQL SELECT. type: dbOpenTable
    // (the default: updatable), dbOpenDynaset, dbOpenSnapshot; options: dbSeeChanges.
    std::unique_ptr<Recordset> OpenRecordset(const std::string& source, int32_t type = dbOpenTable,
                                             int32_t options = 0);

    // The reads that follow share one read transaction until the hold goes (read_hold.h).
    ReadHold HoldReads();

    // Runs one action query (INSERT, UPDATE, DELETE, DDL). Any failure raises and the statement
    // leaves nothing changed, with or without dbFailOnError (Jet without it skipped failing rows
    // silently; reporting them is the safe reading). A SELECT raises 3065.
    void Execute(const std::string& sql, int32_t options = 0);
    // Rows touched by the last Execute (or run of a prepared action query).
    int32_t RecordsAffected() const;
    // An INSERT, UPDATE or DELETE with `?` where values go, prepared once to be run many times
    // (action_statement.h). A SELECT raises 3065, any other statement 3219; a text that does not
    // prepare raises what Execute raises for it.
    std::unique_ptr<ActionStatement> PrepareAction(const std::string& sql);

    // Transactions of this connection (DAO keeps them on the Workspace).
    void BeginTrans();
    void CommitTrans();
    void Rollback();

    // Changes the file's password (bare passwords, not connect strings). Needs the file opened
    // exclusively (3262 otherwise); a wrong old password raises 3031.
    void NewPassword(const std::string& oldPassword, const std::string& newPassword);

  private:
    std::shared_ptr<detail::Connection> connection_;
};

// The steps of a Transaction (platform/transaction.h) on a database: Transaction t(database).
inline void beginTransaction(Database& database) {
    database.BeginTrans();
}
inline void commitTransaction(Database& database) {
    database.CommitTrans();
}
inline void rollbackTransaction(Database& database) {
    database.Rollback();
}

}  // namespace taliv::dao
