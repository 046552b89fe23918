// Internal: the system tables belong to the engine. Every connection gets an SQLite authorizer
// that refuses, in SQL the engine did not write itself, any statement that writes, drops,
// alters, indexes or puts a trigger on an MSys* table, creates one, or touches the pragmas and
// attachments that would get around the rule (writable_schema, journal_mode, ATTACH...). The
// engine's own statements on those tables run inside an EngineStatements scope.
#pragma once

#include <string>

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

}  // namespace taliv::dao::detail
