// The journal file: its name in the data folder, its tables (an interface: the reports and the
// status page read them; see docs/journal.md) and how a connection to it is opened.
#pragma once

#include <memory>
#include <string>

#include "journal/sqlite_connection.h"

namespace taliv::journal {

inline constexpr const char* kJournalFileName = "servidor-tc506m-diario.db";
inline constexpr int kSchemaVersion = 1;

// Text values of scans.outcome and presence.event.
inline constexpr const char* kFound = "found";
inline constexpr const char* kNotFound = "not_found";
inline constexpr const char* kError = "error";
inline constexpr const char* kArrival = "arrival";
inline constexpr const char* kDeparture = "departure";
inline constexpr const char* kServerStart = "server_start";
inline constexpr const char* kServerStop = "server_stop";

// The writer's connection: creates the file (with incremental vacuum) and its tables when
// missing, WAL mode. A journal of this version is opened without a write, so another writer's
// lock does not hold it up. A file of a newer schema, or one that is not a journal, raises
// JournalError (busy() when another program's lock kept it from being opened).
std::unique_ptr<SqliteConnection> openForWriting(const std::string& path, int busyTimeoutMs);

// A reader's connection (reports, status page); never writes, works while the console writes.
// A missing file raises JournalError.
std::unique_ptr<SqliteConnection> openForReading(const std::string& path);

}  // namespace taliv::journal
