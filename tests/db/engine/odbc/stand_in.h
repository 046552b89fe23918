// The stand-in server of the ODBC tests: an SQLite file in a temporary folder, reached through
// the SQLite ODBC driver (libsqliteodbc, registered as "SQLite3") and prepared directly with
// SQLite. The driver is a real ODBC driver under the real driver manager, so connections,
// statements, diagnostic records and failures are the ones a transport meets in a store; what it
// cannot play is T-SQL (one statement per batch, no SET, no second result).
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace taliv::dao::odbc::tests {

class StandInServer {
  public:
    StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Runs SQL on the file directly (not through ODBC).
    void exec(const std::string& sql);
    // "ODBC;DRIVER=SQLite3;Database=<file>;..." as a front-end link stores it. busyTimeoutMs is
    // the driver's own wait for a locked file (its default is 100 s).
    std::string connect(int busyTimeoutMs = 1000) const;
    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

  private:
    taliv::tests::TempFolder folder_{"taliv-odbc"};
    std::filesystem::path file_ = folder_.path() / "servidor.db";
};

// Holds an exclusive lock on an SQLite file while it lives (another program writing to it).
class ExclusiveLock {
  public:
    explicit ExclusiveLock(const std::filesystem::path& file);
    ~ExclusiveLock();

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace taliv::dao::odbc::tests
