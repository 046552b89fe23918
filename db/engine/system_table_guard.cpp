#include "db/engine/system_table_guard.h"

#include <sqlite3.h>

#include <array>

#include "db/engine/detail/connection.h"
#include "db/engine/system_tables.h"
#include "platform/text.h"

namespace taliv::dao::detail {
namespace {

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

int authorize(void* user, int action, const char* third, const char* fourth,
              const char* /*database*/, const char* trigger) {
    auto& connection = *static_cast<Connection*>(user);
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
    return SQLITE_OK;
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

}  // namespace taliv::dao::detail
