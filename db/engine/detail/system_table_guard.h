// Internal: the system tables belong to the engine. Every connection gets an SQLite authorizer
// that refuses, in SQL the engine did not write itself, any statement that writes, drops,
// alters, indexes or puts a trigger on an MSys* table, creates one, or touches the pragmas and
// attachments that would get around the rule (writable_schema, journal_mode, ATTACH...); such
// SQL reads MSysDatabase's password verifier as NULL. The engine's own statements on those
// tables run inside an EngineStatements scope.
//
// What SQLite does not show the authorizer when a statement is prepared - the new name of a
// renamed table, what a new view reads, what a new trigger's body touches - is judged once the
// change is made: the caller's statement then runs inside a savepoint (SchemaChangeCheck), and
// a change that reaches a system table, directly or through another view or trigger, is undone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace taliv::dao::detail {

class Connection;

void installSystemTableGuard(Connection& connection);

// While one lives, the connection's statements are the engine's own.
class EngineStatements {
  public:
    explicit EngineStatements(const Connection& connection);
    ~EngineStatements();
    EngineStatements(const EngineStatements&) = delete;
    EngineStatements& operator=(const EngineStatements&) = delete;

  private:
    const Connection& connection_;
};

// What the guard learnt while the caller's statement was prepared: the table it alters, or the
// view or trigger it creates.
struct SchemaChange {
    enum class Kind { None, AlterTable, View, Trigger };
    Kind kind = Kind::None;
    std::string name;      // the view or trigger
    std::string table;     // a trigger's table
    std::string database;  // where the view or trigger goes: "main" or "temp"
};

// The guard's state on one connection.
struct GuardState {
    SchemaChange change;
    // While set, the statements being prepared are the guard's probes (never run): the system
    // tables they touch, anywhere in the views and triggers they expand, are counted here.
    std::vector<std::string>* touched = nullptr;
};

// Around one run of the caller's statement (Execute). Made before the statement is prepared;
// beforeRun opens the savepoint when the statement's change can only be judged once made, and
// afterRun keeps the change or undoes it and raises: 3027 when it reaches a system table, the
// failure SQLite gives when a new view or trigger cannot be compiled (it names a table that does
// not exist yet, and could reach a system table once it does). A statement that fails in between
// leaves nothing of the savepoint.
class SchemaChangeCheck {
  public:
    explicit SchemaChangeCheck(Connection& connection);
    ~SchemaChangeCheck();
    SchemaChangeCheck(const SchemaChangeCheck&) = delete;
    SchemaChangeCheck& operator=(const SchemaChangeCheck&) = delete;

    void beforeRun(const char* source);
    void afterRun(const char* source);

    // What the change reaches: the system tables, with repeats; for a view or trigger also
    // SQLite's message for each probe statement ("" when it compiled).
    struct Reach {
        std::vector<std::string> tables;
        std::vector<std::string> failures;
    };

  private:
    Reach reach() const;
    void undo();

    Connection& connection_;
    SchemaChange change_;
    std::vector<std::string> probes_;  // statements that read the new view or fire the trigger
    Reach before_;
    bool open_ = false;
};

// The object SQLite itself refused to let SQL create, rename, drop, index or write because its
// name is reserved ("object name reserved for internal use: sqlite_x", "table sqlite_master
// may not be altered"); "" when the message names none, nullopt for any other message.
std::optional<std::string> reservedNameRefused(const std::string& message);

}  // namespace taliv::dao::detail
