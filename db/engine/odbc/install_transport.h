// What the console calls at start-up to let its engine reach SQL Server: the ODBC transport,
// with the SQL Server password read from the installation's settings each time a connection is
// opened (so a changed password takes effect without a restart).
#pragma once

#include <memory>
#include <string>

#include "db/engine/engine.h"
#include "db/engine/odbc/odbc_transport.h"

namespace taliv::dao {

// Plugs the ODBC transport into the engine; returns the pool (connections, counters).
std::shared_ptr<odbc::OdbcConnectionPool> installOdbcTransport(Engine& engine,
                                                               odbc::PasswordProvider password);

// The password of [SQLServer] Senha in the settings file at that path ("" when none), read at
// each call. A relative path is taken from the current folder at this call.
odbc::PasswordProvider sqlServerPasswordFromSettings(std::string settingsPath);

}  // namespace taliv::dao
