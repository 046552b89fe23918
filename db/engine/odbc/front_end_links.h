// Turning a front-end file into a SQL Server front end and back. Linking replaces each table of
// the file by a link to the server's table of the same name: the link records the connect string
// without its password, the table's name at the server and the server's field names, so the
// table-definition tests (Existe_Tabela, Existe_Campo, the engine-kind test of BASE_Definir) see
// it as Jet saw its ODBC links. The local table is not dropped: it is kept as "Local_<name>",
// and unlinking puts it back with its rows. Both run in one transaction of the file: on any
// failure nothing changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/engine/database.h"

namespace taliv::dao::odbc {

inline constexpr const char* kKeptLocalTablePrefix = "Local_";

// The server's field names of a table, in its order; empty when the server has no such table.
using ServerColumns = std::function<std::vector<std::string>(const std::string& table)>;

struct LinkOutcome {
    std::vector<std::string> linked;           // tables now linked
    std::vector<std::string> missingOnServer;  // when not empty, nothing was changed
};

// Links every table of the file (local tables and existing links, which take the new connect
// string) to the server named by `connect` ("ODBC;DRIVER=...;SERVER=...", a PWD part is dropped).
LinkOutcome linkFrontEnd(Database& database, const std::string& connect,
                         const ServerColumns& serverColumns);

struct UnlinkOutcome {
    std::vector<std::string> restored;      // local tables put back in place of their links
    std::vector<std::string> withoutTable;  // links removed that had no kept local table
};

// Removes every ODBC link and puts back the local tables kept when linking.
UnlinkOutcome unlinkFrontEnd(Database& database);

}  // namespace taliv::dao::odbc
