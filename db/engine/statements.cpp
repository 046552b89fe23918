#include <sqlite3.h>

#include <optional>
#include <variant>

#include "db/engine/detail/connect_value.h"
#include "db/engine/detail/declared_sizes.h"
#include "db/engine/detail/jet_sql.h"
#include "db/engine/detail/read_shape.h"
#include "db/engine/detail/row_source.h"
#include "db/engine/detail/sql_lexer.h"
#include "db/engine/detail/statements.h"
#include "db/engine/detail/system_table_guard.h"
#include "db/engine/detail/table_changes.h"
#include "db/engine/error_numbers.h"

namespace taliv::dao::detail {
namespace {

// Prepares exactly one statement of the caller's SQL; with `placeholders`, its `?` are values
// the caller binds (a statement kept for many runs).
Statement prepareOne(Connection& connection, const std::string& sql, const char* source,
                     bool placeholders = false) {
    sqlite3* db = connection.db(source);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()),
                                placeholders ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
    if (rc != SQLITE_OK)
        connection.raiseSqlite(rc, sql, source);
    Statement prepared(stmt);
    if (!prepared) {
        connection.engine().raise(jet::kInvalidOperation, jet::describe(jet::kInvalidOperation),
                                  source);
    }
    std::string rest(tail ? trimmed(tail) : std::string_view());
    while (!rest.empty() && rest.front() == ';')
        rest = std::string(trimmed(std::string_view(rest).substr(1)));
    if (!rest.empty()) {
        connection.engine().raise(jet::kCharactersAfterEnd, jet::describe(jet::kCharactersAfterEnd),
                                  source);
    }
    // Jet has no placeholders: a '?' or ':name' left in the text is a parameter never given
    // (a prepared action query binds its plain '?', never a named or numbered one).
    int parameters = 0;
    for (int i = 1; i <= sqlite3_bind_parameter_count(prepared.get()); ++i)
        parameters += !placeholders || sqlite3_bind_parameter_name(prepared.get(), i) != nullptr;
    if (parameters > 0) {
        connection.engine().raise(
            jet::kTooFewParameters,
            "Parâmetros insuficientes. Eram esperados " + std::to_string(parameters) + ".", source);
    }
    return prepared;
}

// A read prepared for its shape, kept for the next read of that shape; nullopt when SQLite does
// not take the shape as one plain read with exactly its parameters.
std::optional<PreparedRead> prepareShape(sqlite3* db, const ReadShape& shape) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db, shape.text.c_str(), static_cast<int>(shape.text.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    Statement prepared(stmt);
    if (rc != SQLITE_OK || !prepared || (tail && !trimmed(tail).empty()) ||
        sqlite3_bind_parameter_count(stmt) != static_cast<int>(shape.values.size()) ||
        sqlite3_column_count(stmt) == 0 || !sqlite3_stmt_readonly(stmt)) {
        return std::nullopt;
    }
    PreparedRead read{shape.text, std::move(prepared), readColumnsOf(stmt), 0};
    read.columnsAt = timesPrepared(stmt);
    return read;
}

bool bindValues(sqlite3_stmt* stmt, const ReadShape& shape) {
    for (size_t i = 0; i < shape.values.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const auto& value = shape.values[i];
        int rc = std::holds_alternative<int64_t>(value)
                     ? sqlite3_bind_int64(stmt, number, std::get<int64_t>(value))
                     : sqlite3_bind_text64(stmt, number, std::get<std::string>(value).data(),
                                           std::get<std::string>(value).size(), SQLITE_TRANSIENT,
                                           SQLITE_UTF8);
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// The read through a statement kept for its shape (or prepared now and kept afterwards);
// nullptr when the shape cannot serve, and the text is then prepared as written - which also
// words any failure exactly as that text does.
std::unique_ptr<Recordset> openShaped(const std::shared_ptr<Connection>& connection,
                                      const ReadShape& shape, const std::string& sql, int32_t type,
                                      const char* source) {
    sqlite3* db = connection->db(source);
    std::optional<PreparedRead> read = connection->statements().take(shape.text);
    const bool kept = read.has_value();
    if (!kept)
        read = prepareShape(db, shape);
    if (!read || !bindValues(read->stmt.get(), shape))
        return nullptr;
    int rc = sqlite3_step(read->stmt.get());
    // A kept statement is prepared again when the schema changed; if that fails (a table or
    // column gone), the failure is the text's own, raised where preparing it raises it.
    if (kept && rc != SQLITE_ROW && rc != SQLITE_DONE &&
        ((rc & 0xff) == SQLITE_ERROR || (rc & 0xff) == SQLITE_SCHEMA ||
         (rc & 0xff) == SQLITE_AUTH)) {
        return nullptr;
    }
    return std::make_unique<Recordset>(
        std::make_unique<SqliteRowSource>(connection, std::move(*read), sql, rc), type);
}

// The name shown in a failed connection's message: the data source or server, never the
// whole connect string (it carries the password).
std::string connectionName(const std::string& connect) {
    for (const char* key : {"DSN=", "SERVER=", "DATABASE="}) {
        if (std::string value = connectValue(connect, key); !value.empty())
            return value;
    }
    return "ODBC";
}

}  // namespace

bool isOdbcConnect(const std::string& connect) {
    return startsWithIgnoreCase(trimmed(connect), "ODBC;");
}

namespace {

std::unique_ptr<Recordset> openSelectText(const std::shared_ptr<Connection>& connection,
                                          const std::string& jetSql, int32_t type,
                                          const char* source) {
    std::string sql = translateJetSql(jetSql);
    if (auto shape = readShapeOf(sql)) {
        if (auto recordset = openShaped(connection, *shape, sql, type, source))
            return recordset;
    }
    Statement stmt = prepareOne(*connection, sql, source);
    if (sqlite3_column_count(stmt.get()) == 0) {
        connection->engine().raise(jet::kInvalidOperation, jet::describe(jet::kInvalidOperation),
                                   source);
    }
    return std::make_unique<Recordset>(
        std::make_unique<SqliteRowSource>(connection, PreparedRead{{}, std::move(stmt), {}, 0},
                                          std::move(sql)),
        type);
}

}  // namespace

std::unique_ptr<Recordset> openSelect(const std::shared_ptr<Connection>& connection,
                                      const std::string& jetSql, int32_t type, const char* source) {
    sqlite3* db = connection->db(source);
    connection->snapshot().beginIfHeld(*connection, db);
    try {
        return openSelectText(connection, jetSql, type, source);
    } catch (...) {
        // The caller may now show the failure and wait for someone: no snapshot waits with it.
        connection->snapshot().end(db);
        throw;
    }
}

void runWrite(Connection& connection, sqlite3_stmt* stmt, bool ownTransaction,
              const std::string& sql, const char* source) {
    sqlite3* db = connection.db(source);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) {
        sqlite3_reset(stmt);
        return;
    }
    // A statement refused at its commit (the file busy) leaves its implicit transaction open,
    // holding the file; the command failed, so it is undone at once. Inside the caller's
    // transaction SQLite undid this statement's changes alone.
    if (ownTransaction && sqlite3_get_autocommit(db) == 0) {
        sqlite3_reset(stmt);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    try {
        connection.raiseSqlite(rc, sql, source);
    } catch (...) {
        sqlite3_reset(stmt);  // its message read first; ready for another run
        throw;
    }
}

int32_t executeAction(Connection& connection, const std::string& jetSql, const char* source) {
    connection.snapshot().end(connection.db(source));  // a write never runs on an old snapshot
    std::string sql = translateJetSql(jetSql);
    if (std::optional<std::string> index = constraintStatement(sql))
        sql = std::move(*index);
    sqlite3* db = connection.db(source);
    int64_t before = sqlite3_total_changes64(db);
    bool ownTransaction = sqlite3_get_autocommit(db) != 0;
    const bool tableChange = !connection.readOnly() && changesTables(sql);
    std::optional<SizeRulesRefresh> sizeRules;
    if (tableChange && isAlterColumn(sql)) {
        sizeRules.emplace(connection, source);
        if (!alterColumn(connection, sql, source)) {
            connection.engine().raise(jet::kSyntaxError, jet::describe(jet::kSyntaxError), source);
        }
        sizeRules->done(source);
        return 0;
    }
    SchemaChangeCheck schemaChange(connection);
    Statement stmt = prepareOne(connection, sql, source);
    if (sqlite3_column_count(stmt.get()) > 0 && sqlite3_stmt_readonly(stmt.get())) {
        connection.engine().raise(jet::kCannotExecuteSelect,
                                  jet::describe(jet::kCannotExecuteSelect), source);
    }
    if (tableChange)
        sizeRules.emplace(connection, source);
    schemaChange.beforeRun(source);
    // A table change's savepoint is taken back once the failure is raised (its message read
    // first), not here.
    runWrite(connection, stmt.get(), ownTransaction && !sizeRules, sql, source);
    schemaChange.afterRun(source);
    stmt.reset();
    if (sizeRules)
        sizeRules->done(source);
    return static_cast<int32_t>(sqlite3_total_changes64(db) - before);
}

std::unique_ptr<ActionStatement> prepareAction(const std::shared_ptr<Connection>& connection,
                                               const std::string& jetSql, const char* source) {
    connection->snapshot().end(connection->db(source));  // as Execute: the file as it is now
    std::string sql = translateJetSql(jetSql);
    std::optional<SqlToken> first = SqlLexer(sql).nextPastSpace();
    const std::string keyword =
        first && first->kind == SqlToken::Kind::Word ? upperAscii(first->text) : std::string();
    if (keyword == "SELECT") {
        connection->engine().raise(jet::kCannotExecuteSelect,
                                   jet::describe(jet::kCannotExecuteSelect), source);
    }
    // Changes of the tables run through Execute, which keeps the size rules with them.
    if (keyword != "INSERT" && keyword != "UPDATE" && keyword != "DELETE") {
        connection->engine().raise(jet::kInvalidOperation, jet::describe(jet::kInvalidOperation),
                                   source);
    }
    Statement stmt = prepareOne(*connection, sql, source, true);
    return std::make_unique<ActionStatement>(connection, std::move(sql), std::move(stmt));
}

std::unique_ptr<Recordset> openPassThrough(const std::shared_ptr<Connection>& connection,
                                           const PassThroughRequest& request, int32_t type,
                                           const char* source) {
    connection->db(source);  // a closed database fails here, as any other use
    EngineState& engine = connection->engine();
    PassThroughTransport* transport = connection->transport();
    const std::string failedConnection =
        "ODBC--falha na conexão com '" + connectionName(request.connect) + "'.";
    if (!transport)
        engine.raise(jet::kOdbcConnectionFailed, failedConnection, source);

    PassThroughReply reply;
    try {
        reply = transport->run(request);
    } catch (const std::exception& failure) {
        reply = PassThroughReply{};
        reply.status = PassThroughReply::Status::CallFailed;
        reply.diagnostics.push_back({0, {}, failure.what()});
    }
    if (reply.status == PassThroughReply::Status::Ok) {
        return std::make_unique<Recordset>(
            std::make_unique<MemoryRowSource>(connection->sharedEngine(), std::move(reply.columns),
                                              std::move(reply.rows)),
            type);
    }
    std::vector<ErrorEntry> entries;
    for (const auto& diagnostic : reply.diagnostics) {
        entries.push_back(
            {diagnostic.nativeError, diagnostic.message, "ODBC.QueryDef", diagnostic.sqlState});
    }
    if (reply.status == PassThroughReply::Status::ConnectionFailed) {
        entries.push_back({jet::kOdbcConnectionFailed, failedConnection, source});
    } else {
        entries.push_back({jet::kOdbcCallFailed, jet::describe(jet::kOdbcCallFailed), source});
    }
    engine.raise(std::move(entries));
}

}  // namespace taliv::dao::detail
