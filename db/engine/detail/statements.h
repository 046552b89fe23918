// Internal: running the caller's SQL - a SELECT into a recordset, an action query for Execute -
// and pass-through batches through the transport.
#pragma once

#include <memory>
#include <string>

#include "db/engine/action_statement.h"
#include "db/engine/detail/connection.h"
#include "db/engine/pass_through.h"
#include "db/engine/recordset.h"

namespace taliv::dao::detail {

// Jet SQL (translated) or a table name's SELECT; raises 3219 for a statement without rows.
std::unique_ptr<Recordset> openSelect(const std::shared_ptr<Connection>& connection,
                                      const std::string& jetSql, int32_t type, const char* source);

// Steps a prepared write to its end and resets it. A failure raises the engine's error; when
// the statement ran in its own transaction (`ownTransaction`: none was open before it) and a
// refusal at its commit left that transaction open, holding the file, it is undone first.
void runWrite(Connection& connection, sqlite3_stmt* stmt, bool ownTransaction,
              const std::string& sql, const char* source);

// An action query; returns the rows it touched. A SELECT raises 3065.
int32_t executeAction(Connection& connection, const std::string& jetSql, const char* source);

// An INSERT, UPDATE or DELETE with `?` placeholders, prepared for many runs; a SELECT raises 3065,
// any other statement 3219, a failure to prepare what Execute raises for the same text.
std::unique_ptr<ActionStatement> prepareAction(const std::shared_ptr<Connection>& connection,
                                               const std::string& jetSql, const char* source);

// Sends the batch through the database's transport; failures raise 3146 or 3151 after the
// driver's entries.
std::unique_ptr<Recordset> openPassThrough(const std::shared_ptr<Connection>& connection,
                                           const PassThroughRequest& request, int32_t type,
                                           const char* source);

bool isOdbcConnect(const std::string& connect);

}  // namespace taliv::dao::detail
