// A whole database file written by taliv-db (init, import-mdb): never through a link in its place,
// never over a file in use, over an existing file only when forced; built in a private folder
// beside the target and renamed over it, so a failure leaves nothing half made.
#pragma once

#include <functional>
#include <string>

#include "db/engine/database.h"
#include "tools/taliv_db/commands.h"

namespace taliv::tools {

// True, with a message, when `file` is a link: the console may open a link that an installer
// made; these commands write only the file itself.
bool refusedAsLink(const std::string& file, ToolContext& context);

// Makes `file` with the configured password and hands it, opened exclusively, to `fill`; 0 once
// the file is in place, 1 with a message when it is refused. What `fill` throws leaves the
// target as it was and goes on to the caller.
int makeDatabaseFile(const std::string& file, bool force, ToolContext& context,
                     const std::function<void(dao::Database& db)>& fill);

}  // namespace taliv::tools
