// Internal: a prepared SQLite statement, finalized when it goes.
#pragma once

#include <memory>

struct sqlite3_stmt;

namespace taliv::dao::detail {

struct StatementDeleter {
    void operator()(sqlite3_stmt* stmt) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

}  // namespace taliv::dao::detail
