#include "db/engine/detail/declared_sizes.h"

#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/engine/detail/column_types.h"
#include "db/engine/detail/connection.h"
#include "db/engine/detail/system_table_guard.h"
#include "db/engine/detail/system_tables.h"
#include "db/engine/error_numbers.h"
#include "db/engine/sql_quoting.h"

namespace taliv::dao::detail {
namespace {

constexpr const char* kSource = "DAO.Database";

struct SizedColumn {
    std::string name;
    int32_t size;
};

std::vector<SizedColumn> sizedColumns(const Connection& c, const std::string& table) {
    const std::string sql = "SELECT name, type FROM pragma_table_info(?1)";
    Statement stmt = prepare(c, sql, kSource);
    sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<SizedColumn> out;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::string declared = columnText(stmt.get(), 1);
        // Only positive sizes are kept: "VARCHAR(60)" gives 60, while a plain "TEXT" gives 0 and
        // its column is skipped.
        if (int32_t size = declaredTextSize(declared.c_str()); size > 0)
            out.push_back({columnText(stmt.get(), 0), size});
    }
    // Leaving the loop on anything but SQLITE_DONE means a step failed.
    if (rc != SQLITE_DONE)
        c.raiseSqlite(rc, sql, kSource);
    return out;
}

// BEFORE INSERT / BEFORE UPDATE OF the sized columns: one RAISE per column.
std::string triggerFor(const std::string& table, const std::vector<SizedColumn>& columns,
                       bool update) {
    // The name depends on the table and the trigger kind, such as size_insert_Orders. sizeTriggers
    // later finds these triggers by that prefix.
    std::string sql = "CREATE TEMP TRIGGER " +
                      sqlIdentifier(std::string(update ? "size_update_" : "size_insert_") + table) +
                      (update ? " BEFORE UPDATE OF " : " BEFORE INSERT");
    // Listing the sized columns makes the update trigger fire only when one of them is assigned.
    if (update) {
        for (size_t i = 0; i < columns.size(); ++i)
            sql += (i ? ", " : "") + sqlIdentifier(columns[i].name);
    }
    sql += " ON main." + sqlIdentifier(table) + " BEGIN ";
    for (const auto& column : columns) {
        std::string message = "JET#" + std::to_string(jet::kFieldTooSmall) + "#" +
                              tooLongText(table, column.name, column.size);
        // For a column of size 20, a new value of 21 characters meets length(NEW.col) > 20 and
        // aborts with the JET-prefixed message.
        sql += "SELECT RAISE(ABORT, " + sqlLiteral(message) + ") WHERE length(NEW." +
               sqlIdentifier(column.name) + ") > " + std::to_string(column.size) + "; ";
    }
    return sql + "END";
}

void execOrRaise(const Connection& c, const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(c.db(), sql.c_str(), nullptr, nullptr, &error);
    // The returned message is freed unread; raiseSqlite words the error from rc and the
    // connection.
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        c.raiseSqlite(rc, sql, kSource);
}

// The connection's size triggers (they are the only temporary triggers named so).
std::vector<std::string> sizeTriggers(const Connection& c) {
    // The underscores are escaped because _ is a LIKE wildcard, so only the literal prefixes
    // match.
    const std::string sql =
        "SELECT name FROM temp.sqlite_schema WHERE type = 'trigger' AND "
        "(name LIKE 'size\\_insert\\_%' ESCAPE '\\' OR name LIKE 'size\\_update\\_%' ESCAPE '\\')";
    Statement stmt = prepare(c, sql, kSource);
    std::vector<std::string> names;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        names.push_back(columnText(stmt.get(), 0));
    return names;
}

}  // namespace

int32_t declaredTextSize(const char* declaredType) {
    if (kindOfDeclaredType(declaredType) != ColumnKind::Text)
        return 0;
    std::string declared = declaredType;
    size_t open = declared.find('(');
    if (open == std::string::npos)
        return 0;
    int64_t size = 0;
    size_t i = open + 1;
    // Blanks after the parenthesis are allowed, so "CHAR( 3)" gives 3.
    while (i < declared.size() && declared[i] == ' ')
        ++i;
    size_t digits = i;
    for (; i < declared.size() && std::isdigit(static_cast<unsigned char>(declared[i])); ++i) {
        size = size * 10 + (declared[i] - '0');
        // The check runs after every digit, so the int64 value never overflows, and a size above
        // INT32_MAX counts as no size.
        if (size > INT32_MAX)
            return 0;
    }
    // Without a digit after "(", as in "TEXT()", the result is 0.
    return i > digits ? static_cast<int32_t>(size) : 0;
}

std::string tooLongText(const std::string& table, const std::string& column, int32_t size) {
    return "O campo '" + table + "." + column +
           "' é pequeno demais para aceitar a quantidade de dados que você tentou adicionar (no "
           "máximo " +
           std::to_string(size) + " caracteres). Tente inserir ou colar menos dados.";
}

void installSizeRules(const Connection& c) {
    // Held for the whole loop, so the CREATE TEMP TRIGGER statements count as the engine's own for
    // the system-table guard.
    EngineStatements own(c);
    for (const auto& table : localTableNames(c)) {
        std::vector<SizedColumn> columns = sizedColumns(c, table);
        if (columns.empty())
            continue;
        for (bool update : {false, true})
            execOrRaise(c, triggerFor(table, columns, update));
    }
}

SizeRulesRefresh::SizeRulesRefresh(const Connection& connection, const char* source)
    : connection_(connection) {
    // Calling db(source) first raises 3420 for a closed connection before any savepoint exists.
    connection_.db(source);
    EngineStatements own(connection_);
    execOrRaise(connection_, "SAVEPOINT taliv_size_rules");
    // open_ is set only after the savepoint exists, so the destructor never rolls back to a
    // missing savepoint.
    open_ = true;
    for (const std::string& trigger : sizeTriggers(connection_))
        execOrRaise(connection_, "DROP TRIGGER temp." + sqlIdentifier(trigger));
}

void SizeRulesRefresh::done(const char* source) {
    connection_.db(source);
    installSizeRules(connection_);
    // open_ is cleared before RELEASE, so the destructor does not undo again after a failed
    // release that is handled below.
    open_ = false;
    EngineStatements own(connection_);
    if (int rc =
            sqlite3_exec(connection_.db(), "RELEASE taliv_size_rules", nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        // The release was the commit of the statement's own transaction, and it failed.
        if (!sqlite3_get_autocommit(connection_.db()))
            sqlite3_exec(connection_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        connection_.raiseSqlite(rc, "COMMIT", source);
    }
}

SizeRulesRefresh::~SizeRulesRefresh() {
    // A failure that ended the whole transaction took the savepoint with it.
    if (!open_ || !connection_.isOpen() || sqlite3_get_autocommit(connection_.db()))
        return;
    EngineStatements own(connection_);
    // This rollback restores the dropped triggers and undoes the statement's changes, and the
    // release that follows removes the savepoint.
    sqlite3_exec(connection_.db(), "ROLLBACK TO taliv_size_rules", nullptr, nullptr, nullptr);
    sqlite3_exec(connection_.db(), "RELEASE taliv_size_rules", nullptr, nullptr, nullptr);
}

}  // namespace taliv::dao::detail
