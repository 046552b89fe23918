/*
 * Prepares the SQLite file behind StandInServer directly with the SQLite library. exec opens the
 * file, runs the SQL and closes it again on every call, and connect builds the ODBC connect string
 * for the same file. ExclusiveLock keeps an exclusive transaction open on that file until it is
 * destroyed.
 */
#include "stand_in.h"

#include <stdexcept>

namespace taliv::dao::odbc::tests {
namespace {

void run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "sqlite3_exec failed";
        sqlite3_free(message);
        throw std::runtime_error(text + ": " + sql);
    }
}

}  // namespace

StandInServer::StandInServer() {
    exec("PRAGMA user_version = 1");  // the file exists from the start
}

void StandInServer::exec(const std::string& sql) {
    sqlite3* db = nullptr;
    // sqlite3_open can return a handle even when it fails, so the handle is closed before
    // throwing.
    if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file_.string());
    }
    try {
        run(db, sql);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

std::string StandInServer::connect(int busyTimeoutMs) const {
    return "ODBC;DRIVER=SQLite3;Database=" + file_.string() +
           ";NoCreat=1;Timeout=" + std::to_string(busyTimeoutMs);
}

ExclusiveLock::ExclusiveLock(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    // BEGIN EXCLUSIVE takes the lock at once; the destructor's ROLLBACK ends the transaction and
    // so releases the lock.
    run(db_, "BEGIN EXCLUSIVE");
}

ExclusiveLock::~ExclusiveLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
}

}  // namespace taliv::dao::odbc::tests
