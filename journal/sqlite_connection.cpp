/*
 * Wraps SQLite's C calls so that each failure becomes a JournalError with SQLite's message and
 * extended code. Statements are prepared when built and finalized when destroyed; binds copy their
 * text, and reset() clears bindings for reuse. Transactions are plain BEGIN, COMMIT and ROLLBACK
 * statements run through exec().
 */
#include "journal/sqlite_connection.h"

#include <sqlite3.h>

#include "platform/no_follow.h"

namespace taliv::journal {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    // A null handle means SQLite could not allocate one, so the message and code are supplied
    // here.
    throw JournalError(what + ": " + (db ? sqlite3_errmsg(db) : "sem memória"),
                       db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM);
}

}  // namespace

bool JournalError::busy() const {
    // Extended codes keep the primary code in the low byte, so SQLITE_BUSY_SNAPSHOT reduces to
    // SQLITE_BUSY.
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
        fail(db, "instrução inválida");
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go before the step.
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset before throwing so that the statement can be stepped again after the error.
    sqlite3_reset(statement_);
    fail(db_, "falha ao gravar ou ler");
}

void Statement::run() {
    step();
    reset();
}

void Statement::reset() {
    sqlite3_reset(statement_);
    // Clearing bindings sets every parameter back to NULL, so a reused statement carries no value
    // from its last use.
    sqlite3_clear_bindings(statement_);
}

int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    if (!bytes)
        return {};
    // The length is read after sqlite3_column_text, so it counts the bytes of the text form.
    return std::string(reinterpret_cast<const char*>(bytes),
                       static_cast<size_t>(sqlite3_column_bytes(statement_, column)));
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

SqliteConnection::SqliteConnection(const std::string& path, Mode mode) {
    // The writer never writes through a link: not at the file (SQLite would make a missing one
    // where a dangling link points), not at the files SQLite keeps beside it. SQLite refuses a
    // link there too (NOFOLLOW), but only the look first can say which file it was.
    if (mode == Mode::ReadWrite) {
        std::string planted = isPlantedLink(path) ? path : plantedSqliteCompanion(path);
        if (!planted.empty())
            throw JournalError(linkRefusal(planted));
    }
    const int flags = mode == Mode::ReadOnly
                          ? SQLITE_OPEN_READONLY
                          : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "sem memória";
        const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
        // A failed open can still leave a handle. It is closed here because the destructor does
        // not run when the constructor throws.
        sqlite3_close(db_);
        db_ = nullptr;
        throw JournalError(message, code);
    }
    // From here on, codes are extended, so JournalError carries them and busy() must mask them.
    sqlite3_extended_result_codes(db_, 1);
}

SqliteConnection::~SqliteConnection() {
    // close_v2 defers the close while statements are still unfinalized, instead of failing.
    sqlite3_close_v2(db_);
}

void SqliteConnection::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db_);
        // The message that sqlite3_exec allocates is freed here; without one, the connection's
        // last error is used.
        sqlite3_free(message);
        throw JournalError(text, sqlite3_extended_errcode(db_));
    }
}

int64_t SqliteConnection::changes() const {
    return sqlite3_changes64(db_);
}

int64_t SqliteConnection::pragmaNumber(const char* pragma) {
    Statement query(db_, pragma);
    return query.step() ? query.integer(0) : 0;
}

void SqliteConnection::setBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

void beginTransaction(SqliteConnection& connection, TransactionKind kind) {
    connection.exec(kind == TransactionKind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

void commitTransaction(SqliteConnection& connection) {
    connection.exec("COMMIT");
}

void rollbackTransaction(SqliteConnection& connection) {
    connection.exec("ROLLBACK");
}

}  // namespace taliv::journal
