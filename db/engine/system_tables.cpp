/*
 * Reads and writes the engine's system tables (MSysDatabase, MSysLinks, MSysQueries) and lists the
 * file's local tables. Each function prepares its own statement and steps it through run or
 * stepRow, so any SQLite failure raises through the Connection with the source "DAO.Database".
 * Writes, and the verifier read, open an EngineStatements scope first, because the connection's
 * guard treats other SQL on these tables as foreign. The link and query reads and the local table
 * lists run without that scope. A link's field names are stored as one newline-joined column and
 * split again on read.
 */
#include "db/engine/detail/system_tables.h"

#include <sqlite3.h>

#include "db/engine/detail/connection.h"
#include "db/engine/detail/system_table_guard.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

constexpr const char* kSource = "DAO.Database";

// sqlite3_column_text is called before sqlite3_column_bytes, so the length is that of the
// converted text, and bytes past any embedded NUL are kept. A NULL column gives an empty string.
std::string text(sqlite3_stmt* stmt, int column) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
             : std::string();
}

void bindText(sqlite3_stmt* stmt, int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a view of a temporary may end before the
    // statement is stepped.
    sqlite3_bind_text(stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// Steps a statement of ours to its end; raises on failure.
void run(const Connection& c, Statement& stmt, const std::string& sql) {
    int rc;
    // Any rows the statement returns are discarded. Only the final code decides between success
    // and a raise.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        c.raiseSqlite(rc, sql, kSource);
}

// Steps once. It returns true on a row and false at the end, and raises on any other code. Callers
// either loop on it or read a single row.
bool stepRow(const Connection& c, Statement& stmt, const std::string& sql) {
    int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        c.raiseSqlite(rc, sql, kSource);
    return false;
}

std::vector<std::string> names(const Connection& c, const std::string& sql) {
    Statement stmt = prepare(c, sql, kSource);
    std::vector<std::string> out;
    while (stepRow(c, stmt, sql))
        out.push_back(text(stmt.get(), 0));
    return out;
}

// Puts a newline between items with no trailing separator. {"A","B"} gives "A\nB", and an empty
// list gives "".
std::string joinLines(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "\n" : "") + items[i];
    return out;
}

// Undoes joinLines. "A\nB" gives {"A","B"}, "A\n" gives {"A",""}, and "" gives an empty list
// instead of one empty name. When find returns npos, substr takes the rest of the string.
std::vector<std::string> splitLines(const std::string& joined) {
    std::vector<std::string> out;
    if (joined.empty())
        return out;
    size_t start = 0;
    while (true) {
        size_t end = joined.find('\n', start);
        out.push_back(joined.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

}  // namespace

// The CHECK lets MSysDatabase hold only the row with id 1, and readVerifier needs the row inserted
// here. Link and query names are NOCASE primary keys, so "Orders" and "ORDERS" collide and lookups
// by name ignore case.
const char* const kSystemTablesSchema = R"(
CREATE TABLE MSysDatabase (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  format INTEGER NOT NULL,
  password_verifier TEXT
);
CREATE TABLE MSysLinks (
  name TEXT PRIMARY KEY COLLATE NOCASE,
  connect TEXT NOT NULL,
  source_table TEXT NOT NULL,
  field_names TEXT NOT NULL DEFAULT ''
);
CREATE TABLE MSysQueries (
  name TEXT PRIMARY KEY COLLATE NOCASE,
  sql TEXT NOT NULL,
  connect TEXT NOT NULL DEFAULT '',
  odbc_timeout INTEGER NOT NULL DEFAULT 60,
  returns_records INTEGER NOT NULL DEFAULT 1
);
INSERT INTO MSysDatabase (id, format, password_verifier) VALUES (1, 1, NULL);
)";

// The prefix test ignores case, so "msysLinks" and "SQLITE_sequence" both count as system names.
// This keeps them out of local table lookups and lists.
bool isSystemTableName(std::string_view name) {
    return startsWithIgnoreCase(name, "MSys") || startsWithIgnoreCase(name, "sqlite_");
}

std::optional<std::string> readVerifier(const Connection& c) {
    EngineStatements own(c);  // any other SQL reads the verifier as NULL
    const std::string sql = "SELECT password_verifier FROM MSysDatabase WHERE id = 1";
    Statement stmt = prepare(c, sql, kSource);
    if (!stepRow(c, stmt, sql)) {
        // The row is made with the file and never deleted: without it the file was tampered
        // with, and opening it without a password check would be wrong.
        c.raiseDamaged(kSource);
    }
    // A NULL column means no verifier is stored and maps to nullopt. Any text value is returned as
    // stored.
    if (sqlite3_column_type(stmt.get(), 0) == SQLITE_NULL)
        return std::nullopt;
    return text(stmt.get(), 0);
}

void writeVerifier(const Connection& c, const std::optional<std::string>& verifier) {
    EngineStatements own(c);
    const std::string sql = "UPDATE MSysDatabase SET password_verifier = ?1 WHERE id = 1";
    Statement stmt = prepare(c, sql, kSource);
    // A parameter left unbound is NULL, so nullopt clears the verifier.
    if (verifier)
        bindText(stmt.get(), 1, *verifier);
    run(c, stmt, sql);
}

// The NOCASE collation of name makes the match ignore case. The returned row carries the name as
// stored.
std::optional<LinkRow> findLink(const Connection& c, std::string_view name) {
    const std::string sql =
        "SELECT name, connect, source_table, field_names FROM MSysLinks WHERE name = ?1";
    Statement stmt = prepare(c, sql, kSource);
    bindText(stmt.get(), 1, name);
    if (!stepRow(c, stmt, sql))
        return std::nullopt;
    return LinkRow{text(stmt.get(), 0), text(stmt.get(), 1), text(stmt.get(), 2),
                   splitLines(text(stmt.get(), 3))};
}

std::vector<std::string> linkNames(const Connection& c) {
    return names(c, "SELECT name FROM MSysLinks ORDER BY name");
}

void insertLink(const Connection& c, const LinkRow& link) {
    EngineStatements own(c);
    const std::string sql =
        "INSERT INTO MSysLinks (name, connect, source_table, field_names) VALUES (?1, ?2, ?3, ?4)";
    Statement stmt = prepare(c, sql, kSource);
    bindText(stmt.get(), 1, link.name);
    bindText(stmt.get(), 2, link.connect);
    bindText(stmt.get(), 3, link.sourceTable);
    // The field list is stored as one newline-joined TEXT value, which findLink splits back.
    std::string fields = joinLines(link.fieldNames);
    bindText(stmt.get(), 4, fields);
    run(c, stmt, sql);
}

bool deleteLink(const Connection& c, std::string_view name) {
    EngineStatements own(c);
    const std::string sql = "DELETE FROM MSysLinks WHERE name = ?1";
    Statement stmt = prepare(c, sql, kSource);
    bindText(stmt.get(), 1, name);
    run(c, stmt, sql);
    // sqlite3_changes counts the rows changed by this connection's last statement. False means no
    // link had that name.
    return sqlite3_changes(c.db()) > 0;
}

std::optional<QueryRow> findQuery(const Connection& c, std::string_view name) {
    const std::string sql =
        "SELECT name, sql, connect, odbc_timeout, returns_records FROM MSysQueries "
        "WHERE name = ?1";
    Statement stmt = prepare(c, sql, kSource);
    bindText(stmt.get(), 1, name);
    if (!stepRow(c, stmt, sql))
        return std::nullopt;
    // returns_records is read as true for any nonzero value.
    return QueryRow{text(stmt.get(), 0), text(stmt.get(), 1), text(stmt.get(), 2),
                    sqlite3_column_int(stmt.get(), 3), sqlite3_column_int(stmt.get(), 4) != 0};
}

std::vector<std::string> queryNames(const Connection& c) {
    return names(c, "SELECT name FROM MSysQueries ORDER BY name");
}

void insertQuery(const Connection& c, const QueryRow& query) {
    EngineStatements own(c);
    const std::string sql =
        "INSERT INTO MSysQueries (name, sql, connect, odbc_timeout, returns_records) "
        "VALUES (?1, ?2, ?3, ?4, ?5)";
    Statement stmt = prepare(c, sql, kSource);
    bindText(stmt.get(), 1, query.name);
    bindText(stmt.get(), 2, query.sql);
    bindText(stmt.get(), 3, query.connect);
    sqlite3_bind_int(stmt.get(), 4, query.odbcTimeout);
    sqlite3_bind_int(stmt.get(), 5, query.returnsRecords ? 1 : 0);
    run(c, stmt, sql);
}

// The column name is pasted into the SQL text as given, because SQLite parameters carry only
// values. Only the value and the name are bound.
bool updateQuery(const Connection& c, std::string_view name, const char* column,
                 const std::string& value) {
    EngineStatements own(c);
    const std::string sql =
        std::string("UPDATE MSysQueries SET ") + column + " = ?1 WHERE name = ?2";
    Statement stmt = prepare(c, sql, kSource);
    bindText(stmt.get(), 1, value);
    bindText(stmt.get(), 2, name);
    run(c, stmt, sql);
    return sqlite3_changes(c.db()) > 0;
}

// The numeric twin of the overload above. The value is bound as a 64-bit integer, and the result
// is again whether a row matched.
bool updateQuery(const Connection& c, std::string_view name, const char* column, int64_t number) {
    EngineStatements own(c);
    const std::string sql =
        std::string("UPDATE MSysQueries SET ") + column + " = ?1 WHERE name = ?2";
    Statement stmt = prepare(c, sql, kSource);
    sqlite3_bind_int64(stmt.get(), 1, number);
    bindText(stmt.get(), 2, name);
    run(c, stmt, sql);
    return sqlite3_changes(c.db()) > 0;
}

bool deleteQuery(const Connection& c, std::string_view name) {
    EngineStatements own(c);
    const std::string sql = "DELETE FROM MSysQueries WHERE name = ?1";
    Statement stmt = prepare(c, sql, kSource);
    bindText(stmt.get(), 1, name);
    run(c, stmt, sql);
    return sqlite3_changes(c.db()) > 0;
}

std::optional<std::string> findLocalTable(const Connection& c, std::string_view name) {
    // System names answer nullopt before any query, so MSys* and sqlite_* tables never count as
    // local.
    if (isSystemTableName(name))
        return std::nullopt;
    // The match ignores case, and the stored spelling is returned. For example, "customers" finds
    // "Customers".
    const std::string sql =
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE";
    Statement stmt = prepare(c, sql, kSource);
    bindText(stmt.get(), 1, name);
    if (!stepRow(c, stmt, sql))
        return std::nullopt;
    return text(stmt.get(), 0);
}

std::vector<std::string> localTableNames(const Connection& c) {
    std::vector<std::string> out;
    // System tables are filtered out here in C++, not in the SQL, using the same prefix rule as
    // findLocalTable.
    for (auto& name :
         names(c, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
        if (!isSystemTableName(name))
            out.push_back(std::move(name));
    }
    return out;
}

}  // namespace taliv::dao::detail
