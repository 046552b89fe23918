// A thin owner of one SQLite connection and its prepared statements, for the journal's writer
// and readers. Errors come back as JournalError carrying SQLite's message. One thread per
// connection.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace taliv::journal {

class JournalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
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
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace taliv::journal
