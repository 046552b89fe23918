// A thin owner of one SQLite connection and its prepared statements, for the journal's writer
// and readers. Errors come back as JournalError carrying SQLite's message. One thread per
// connection.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/transaction.h"

struct sqlite3;
struct sqlite3_stmt;

namespace taliv::journal {

class JournalError : public std::runtime_error {
  public:
    explicit JournalError(const std::string& what, int code = 0)
        : std::runtime_error(what), code_(code) {}
    // SQLite's (extended) result code; 0 when the error is not SQLite's.
    int code() const { return code_; }
    // Another connection holds the lock it needed: worth trying again later.
    bool busy() const;

  private:
    int code_;
};

class Statement {
  public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds by position (from 1). An empty optional text binds NULL.
    Statement& bind(int index, const std::string& text);
    Statement& bind(int index, int64_t value);
    Statement& bindNull(int index);
    // Steps once: true while a row is available.
    bool step();
    // Runs a statement that returns no rows, then resets it for the next use.
    void run();
    void reset();

    int64_t integer(int column) const;
    std::string text(int column) const;  // NULL reads as ""
    bool isNull(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

class SqliteConnection {
  public:
    enum class Mode { ReadWrite, ReadOnly };
    // Opens (and for ReadWrite creates) the file; throws JournalError with SQLite's reason. For
    // ReadWrite a link at the file or beside it (-wal, -shm, -journal) is refused, named.
    SqliteConnection(const std::string& path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(const char* sql);
    void setBusyTimeout(int milliseconds);
    // The value of a pragma that answers one number ("PRAGMA page_count").
    int64_t pragmaNumber(const char* pragma);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int64_t changes() const;
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// The steps of a Transaction (platform/transaction.h) on a connection. A Read transaction
// ("BEGIN") keeps one snapshot for several reads; a Write one ("BEGIN IMMEDIATE") takes the
// write lock at its start, so that a file another writer holds fails there, not halfway.
enum class TransactionKind { Read, Write };
void beginTransaction(SqliteConnection& connection, TransactionKind kind);
void commitTransaction(SqliteConnection& connection);
void rollbackTransaction(SqliteConnection& connection);

}  // namespace taliv::journal
