// The demo database: a TALIV.MDB made with the schema of `taliv-db init` and a handful of
// products whose codes exercise every road of the product lookup (docs/demo.md lists them).
#pragma once

#include <string>
#include <vector>

#include "tools/taliv_db/commands.h"

namespace taliv::dao {
class Database;
}

namespace taliv::tools {

// The rows of the demo, as SQL statements in the engine's dialect.
const std::vector<std::string>& demoStatements();

// Adds the demo rows to a database that holds the schema and nothing else of the lookup's.
void insertDemoRows(dao::Database& db);

// `taliv-db demo [--file F]`: makes F (default TALIV.MDB in the current folder) as `init` does,
// then adds the demo rows. An existing file is left alone and reported. Returns the exit code.
int runDemo(const std::vector<std::string>& args, ToolContext& context);

}  // namespace taliv::tools
