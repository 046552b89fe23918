#include "db/engine/detail/system_table_guard.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "db/engine/detail/connection.h"
#include "db/engine/detail/system_tables.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

constexpr const char* kSource = "DAO.Database";

bool isEngineTable(const char* name) {
    return name && startsWithIgnoreCase(name, "MSys");
}

// Pragmas that would change how the file is written or let the schema be edited by hand.
bool isGuardedPragma(const char* name) {
    constexpr std::array<const char*, 6> guarded = {"writable_schema", "journal_mode",
                                                    "locking_mode",    "schema_version",
                                                    "trusted_schema",  "legacy_alter_table"};
    for (const char* pragma : guarded) {
        if (name && equalsIgnoreCase(name, pragma))
            return true;
    }
    return false;
}

// The table an action works on, for the actions that change a table or its schema.
const char* tableChanged(int action, const char* third, const char* fourth) {
    switch (action) {
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE:
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_TEMP_TABLE:
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_TEMP_VIEW:
        case SQLITE_DROP_VIEW:
        case SQLITE_DROP_TEMP_VIEW:
            return third;
        case SQLITE_ALTER_TABLE:
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TEMP_INDEX:
        case SQLITE_DROP_INDEX:
        case SQLITE_DROP_TEMP_INDEX:
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_TEMP_TRIGGER:
        case SQLITE_DROP_TRIGGER:
        case SQLITE_DROP_TEMP_TRIGGER:
            return fourth;
        default:
            return nullptr;
    }
}

// The table whose rows an action reads or writes.
const char* tableTouched(int action, const char* third) {
    switch (action) {
        case SQLITE_READ:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            return third;
        default:
            return nullptr;
    }
}

bool isVerifierColumn(const char* table, const char* column) {
    return table && column && equalsIgnoreCase(table, "MSysDatabase") &&
           equalsIgnoreCase(column, "password_verifier");
}

// Notes the changes that SchemaChangeCheck judges once made.
void noteSchemaChange(SchemaChange& change, int action, const char* third, const char* fourth,
                      const char* database) {
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    switch (action) {
        case SQLITE_ALTER_TABLE:
            change = {SchemaChange::Kind::AlterTable, text(fourth), {}, text(third)};
            break;
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_TEMP_VIEW:
            change = {SchemaChange::Kind::View, text(third), {}, text(database)};
            break;
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_TEMP_TRIGGER:
            change = {SchemaChange::Kind::Trigger, text(third), text(fourth), text(database)};
            break;
        default:
            break;
    }
}

int authorize(void* user, int action, const char* third, const char* fourth, const char* database,
              const char* trigger) {
    auto& connection = *static_cast<Connection*>(user);
    GuardState& state = connection.guardState();
    if (state.touched) {  // the guard's own probes: prepared, never run
        if (const char* table = tableTouched(action, third); isEngineTable(table))
            state.touched->emplace_back(table);
        return SQLITE_OK;
    }
    // A trigger's body is never the engine's, whoever fired it.
    if (connection.runningEngineStatements() && !trigger)
        return SQLITE_OK;
    if (const char* table = tableChanged(action, third, fourth); isEngineTable(table)) {
        connection.refused(table);
        return SQLITE_DENY;
    }
    if ((action == SQLITE_PRAGMA && isGuardedPragma(third)) || action == SQLITE_ATTACH ||
        action == SQLITE_DETACH) {
        connection.refused("");
        return SQLITE_DENY;
    }
    // The row stays readable (SELECT * over it works); the verifier reads as NULL.
    if (action == SQLITE_READ && isVerifierColumn(third, fourth))
        return SQLITE_IGNORE;
    if (!trigger)
        noteSchemaChange(state.change, action, third, fourth, database);
    return SQLITE_OK;
}

// The system tables the statements touch when prepared, through every view they read and every
// trigger they would fire, and what SQLite said of each statement.
SchemaChangeCheck::Reach reachOf(const Connection& connection,
                                 const std::vector<std::string>& probes) {
    sqlite3* db = connection.db();
    SchemaChangeCheck::Reach reach;
    GuardState& state = connection.guardState();
    state.touched = &reach.tables;  // nothing below throws: the guard is back in force after
    for (const std::string& sql : probes) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
        reach.failures.emplace_back(rc == SQLITE_OK ? "" : sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
    }
    state.touched = nullptr;
    return reach;
}

std::string sqlOf(const char* format, const std::string& a, const std::string& b = {}) {
    char* text = sqlite3_mprintf(format, a.c_str(), b.c_str());
    std::string out = text ? text : "";
    sqlite3_free(text);
    return out;
}

// Statements that fire every trigger a table or view may have: an insert, an update of each of
// its columns, a delete.
std::vector<std::string> triggerProbes(const Connection& connection, const SchemaChange& change) {
    // A temporary trigger may sit on a table of the file: its table is found as SQLite finds it.
    const bool temporary = equalsIgnoreCase(change.database, "temp");
    const std::string table = temporary ? sqlOf("\"%w\"", change.table)
                                        : sqlOf("\"%w\".\"%w\"", change.database, change.table);
    std::string columns;
    {
        EngineStatements own(connection);
        const std::string sql =
            temporary
                ? sqlOf("SELECT name FROM pragma_table_xinfo(%Q) WHERE hidden = 0", change.table)
                : sqlOf("SELECT name FROM pragma_table_xinfo(%Q, %Q) WHERE hidden = 0",
                        change.table, change.database);
        Statement stmt = prepare(connection, sql, kSource);
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
            const std::string column = name ? name : "";
            columns += (columns.empty() ? "" : ", ") + sqlOf("\"%w\" = \"%w\"", column, column);
        }
    }
    std::vector<std::string> probes = {"INSERT INTO " + table + " DEFAULT VALUES",
                                       "DELETE FROM " + table};
    if (!columns.empty())
        probes.push_back("UPDATE " + table + " SET " + columns);
    return probes;
}

}  // namespace

void installSystemTableGuard(Connection& connection) {
    sqlite3_set_authorizer(connection.db(), authorize, &connection);
}

EngineStatements::EngineStatements(const Connection& connection) : connection_(connection) {
    connection_.enterEngineStatements();
}

EngineStatements::~EngineStatements() {
    connection_.leaveEngineStatements();
}

SchemaChangeCheck::SchemaChangeCheck(Connection& connection) : connection_(connection) {
    connection_.guardState().change = {};
}

SchemaChangeCheck::~SchemaChangeCheck() {
    if (open_)
        undo();
}

SchemaChangeCheck::Reach SchemaChangeCheck::reach() const {
    if (change_.kind != SchemaChange::Kind::AlterTable)
        return reachOf(connection_, probes_);
    // A rename's new name: the system tables' names as they stand.
    EngineStatements own(connection_);
    const std::string sql =
        "SELECT name FROM main.sqlite_schema UNION ALL SELECT name FROM temp.sqlite_schema";
    Statement stmt = prepare(connection_, sql, kSource);
    Reach reach;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        if (isEngineTable(name))
            reach.tables.emplace_back(name);
    }
    return reach;
}

void SchemaChangeCheck::beforeRun(const char* source) {
    if (connection_.guardState().change.kind == SchemaChange::Kind::None)
        return;
    change_ = connection_.guardState().change;
    if (change_.kind == SchemaChange::Kind::View) {
        probes_ = {sqlOf("SELECT * FROM \"%w\".\"%w\"", change_.database, change_.name)};
    } else {
        // A new trigger's table may already have triggers that reach a system table, or fail.
        if (change_.kind == SchemaChange::Kind::Trigger)
            probes_ = triggerProbes(connection_, change_);
        before_ = reach();
    }
    sqlite3* db = connection_.db(source);
    if (int rc = sqlite3_exec(db, "SAVEPOINT taliv_schema_change", nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        connection_.raiseSqlite(rc, "SAVEPOINT", source);
    }
    open_ = true;
}

void SchemaChangeCheck::afterRun(const char* source) {
    if (!open_)
        return;
    Reach after = reach();
    auto byName = [](const std::string& a, const std::string& b) {
        return lowerAscii(a) < lowerAscii(b);
    };
    std::sort(before_.tables.begin(), before_.tables.end(), byName);
    std::sort(after.tables.begin(), after.tables.end(), byName);
    std::vector<std::string> reached;
    std::set_difference(after.tables.begin(), after.tables.end(), before_.tables.begin(),
                        before_.tables.end(), std::back_inserter(reached), byName);
    if (!reached.empty()) {
        undo();
        connection_.raiseRefused(reached.front(), source);
    }
    sqlite3* db = connection_.db(source);
    for (size_t i = 0; i < probes_.size(); ++i) {
        const std::string& failure = after.failures[i];
        if (failure.empty() || (i < before_.failures.size() && before_.failures[i] == failure))
            continue;
        // The statement fails again, so its failure is raised as any other; the change is still
        // there, and the destructor undoes it.
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, probes_[i].c_str(), static_cast<int>(probes_[i].size()),
                                    &stmt, nullptr);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            connection_.raiseSqlite(rc, probes_[i], source);
    }
    open_ = false;
    if (int rc = sqlite3_exec(db, "RELEASE taliv_schema_change", nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        // The release was the commit of the statement's own transaction, and it failed.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        connection_.raiseSqlite(rc, "COMMIT", source);
    }
}

void SchemaChangeCheck::undo() {
    open_ = false;
    // A failure that ended the whole transaction took the savepoint with it.
    if (!connection_.isOpen() || sqlite3_get_autocommit(connection_.db()))
        return;
    sqlite3* db = connection_.db();
    sqlite3_exec(db, "ROLLBACK TO taliv_schema_change", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "RELEASE taliv_schema_change", nullptr, nullptr, nullptr);
}

std::optional<std::string> reservedNameRefused(const std::string& message) {
    constexpr std::string_view reserved = "object name reserved for internal use: ";
    if (message.rfind(reserved, 0) == 0)
        return message.substr(reserved.size());
    constexpr std::string_view table = "table ";
    if (size_t notBe = message.find(" may not be ");
        message.rfind(table, 0) == 0 && notBe != std::string::npos) {
        std::string name = message.substr(table.size(), notBe - table.size());
        if (isSystemTableName(name))
            return name;
    }
    if (message == "cannot create trigger on system table")
        return std::string();
    return std::nullopt;
}

}  // namespace taliv::dao::detail
