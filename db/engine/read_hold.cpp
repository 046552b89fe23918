/*
 * Ties each ReadHold to the connection's ReadSnapshot: every hold raises a count, and letting go
 * of the last one ends the read transaction. beginIfHeld opens a deferred transaction only while a
 * hold exists, outside any transaction of the caller and only in WAL mode. It reuses its prepared
 * BEGIN and COMMIT. end commits the transaction, or rolls it back if the commit fails, and clear
 * drops the two prepared statements.
 */
#include "db/engine/read_hold.h"

#include <sqlite3.h>

#include <cstring>

#include "db/engine/detail/connection.h"
#include "db/engine/detail/read_snapshot.h"
#include "db/engine/detail/system_table_guard.h"

namespace taliv::dao {

ReadHold::ReadHold(std::shared_ptr<detail::Connection> connection)
    : connection_(std::move(connection)) {
    connection_->snapshot().hold();
}

// A closed connection passes a null db, so letGo forgets the snapshot without issuing a COMMIT.
ReadHold::~ReadHold() {
    if (connection_)  // null once moved from
        connection_->snapshot().letGo(connection_->isOpen() ? connection_->db() : nullptr);
}

}  // namespace taliv::dao

namespace taliv::dao::detail {
namespace {

// Prepares one of the snapshot's own statements; null when SQLite refuses it.
Statement prepareOwn(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    // The return code is ignored: on failure stmt stays null, and the empty Statement tells the
    // caller. PERSISTENT is used because these statements are kept and reused.
    sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    return Statement(stmt);
}

bool inWalMode(const Connection& connection, sqlite3* db) {
    EngineStatements own(connection);  // the journal pragma is the engine's to read
    Statement mode = prepareOwn(db, "PRAGMA journal_mode");
    bool wal =
        mode && sqlite3_step(mode.get()) == SQLITE_ROW && sqlite3_column_text(mode.get(), 0) &&
        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0)), "wal") == 0;
    return wal;
}

}  // namespace

void ReadSnapshot::letGo(sqlite3* db) {
    // A count already at zero is left alone, so an extra letGo does nothing. Only the step down to
    // zero ends the snapshot.
    if (holds_ > 0 && --holds_ == 0)
        end(db);
}

void ReadSnapshot::beginIfHeld(const Connection& connection, sqlite3* db) {
    // Autocommit off means the caller has a transaction of its own, which is left untouched.
    if (holds_ == 0 || open_ || !sqlite3_get_autocommit(db))
        return;
    // The journal mode is read once per snapshot object and then kept in wal_.
    if (!wal_)
        wal_ = inWalMode(connection, db);
    if (!*wal_)
        return;
    if (!begin_)
        begin_ = prepareOwn(db, "BEGIN DEFERRED");
    if (!begin_)
        return;
    int rc = sqlite3_step(begin_.get());
    sqlite3_reset(begin_.get());
    // open_ is set only when BEGIN completed, so end never commits a transaction that this code
    // did not start.
    open_ = rc == SQLITE_DONE;
}

void ReadSnapshot::end(sqlite3* db) {
    if (!open_)
        return;
    // open_ is cleared first, so the snapshot counts as ended even when the commit below fails.
    open_ = false;
    // If autocommit is already back on, the transaction has ended elsewhere and there is nothing
    // to commit.
    if (!db || sqlite3_get_autocommit(db))
        return;
    if (!commit_)
        commit_ = prepareOwn(db, "COMMIT");
    int rc = commit_ ? sqlite3_step(commit_.get()) : SQLITE_ERROR;
    if (commit_)
        sqlite3_reset(commit_.get());
    if (rc != SQLITE_DONE)  // a read-only transaction: undoing it loses nothing
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void ReadSnapshot::clear() {
    begin_.reset();
    commit_.reset();
}

}  // namespace taliv::dao::detail
