// The console's start-up database check and its shutdown counterpart. Start-up ends the program
// (after a critical box) unless TALIV.MDB exists in the current folder, opens on the program-wide
// layer instance and is in version "10"; a failure to open ends it inside the layer, with the
// layer's own message. Window thread only.
#pragma once

#include <string>

#include "db/layer/program_layer.h"
#include "platform/host.h"

namespace taliv {

inline constexpr const char* kDatabaseFileName = "TALIV.MDB";

// connect: ";pwd=" + the configured password (InstallationSettings::databaseConnect()).
void checkDatabaseAtStartup(ProgramLayer& layer, Host& host, const std::string& connect);
// Releases the program-wide instance, which closes the database; errors ignored.
void closeDatabaseAtShutdown(ProgramLayer& layer);

}  // namespace taliv
