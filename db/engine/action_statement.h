// An action query prepared once and run again and again with new values
// (Database::PrepareAction): for writing many rows of the same shape without writing each value
// into SQL text and having it parsed again. Only INSERT, UPDATE and DELETE, in the Jet SQL that
// Execute takes, with a `?` where each value goes (numbered from 1, left to right).
//
// Each Run is what Execute of the same statement with the bound values written as literals
// would be: the same failures with the same numbers and texts, nothing changed by a run that
// fails, the declared text sizes enforced, never on an old read snapshot. A bound value, like a
// literal, has no type of its own: the column's declared type reads it as it reads a literal (a
// number's text into a MONEY or DOUBLE column is that number). Values stay bound from one Run to
// the next until bound again. Closing the database lets the statement go; any later use raises
// 3420. Single-threaded, like the database it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "db/engine/detail/statement.h"

namespace taliv::dao {

namespace detail {
class Connection;
}

class ActionStatement {
  public:
    ActionStatement(std::shared_ptr<detail::Connection> connection, std::string sql,
                    detail::Statement stmt);
    ~ActionStatement();
    ActionStatement(const ActionStatement&) = delete;
    ActionStatement& operator=(const ActionStatement&) = delete;

    int32_t ParameterCount() const { return parameters_; }

    // The value of the index-th `?` (from 1); an index out of range raises 3265.
    void BindNull(int32_t index);
    void BindInteger(int32_t index, int64_t value);
    void BindDouble(int32_t index, double value);
    void BindText(int32_t index, std::string_view text);  // UTF-8, copied

    // Runs the statement with the bound values; returns the rows it touched, which
    // Database::RecordsAffected also gives afterwards.
    int32_t Run();

    // The database is closing: let the statement go.
    void release() { stmt_.reset(); }

  private:
    // The statement, checked open and the index in range, ready for a new value.
    sqlite3_stmt* boundAt(int32_t index);

    std::shared_ptr<detail::Connection> connection_;
    std::string sql_;  // as translated; words the failures
    detail::Statement stmt_;
    int32_t parameters_;
};

}  // namespace taliv::dao
