// Internal: the prepared reads of one connection kept for the next read of the same shape
// (read_shape.h), so that a scan does not parse and plan the same SELECT again. Only idle
// statements are kept - reset, bindings cleared, so they hold no read lock on the file; a
// recordset takes its statement out while it reads and gives it back when it closes, so a
// statement is never used by two recordsets at once (a second open of the same shape meanwhile
// prepares its own, and a few such are kept too: a scan reads the product row twice, nested).
// Bounded: the least recently used statement is finalized first. The
// connection finalizes them all before it closes. Single-threaded, like the connection.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/engine/detail/column_types.h"
#include "db/engine/detail/statement.h"

namespace taliv::dao::detail {

// What a read's columns are: names, declared types and the kinds of their values.
struct ReadColumns {
    std::vector<std::string> names;
    std::vector<std::string> declaredTypes;
    std::vector<ColumnKind> kinds;
};

// A read's statement with its columns as last read from it.
struct PreparedRead {
    std::string shape;  // its key in the cache; empty for a statement that is not kept
    Statement stmt;
    std::shared_ptr<const ReadColumns> columns;
    // SQLite prepares a statement again when the schema changed; the columns are read again
    // when this count moved.
    int columnsAt = 0;
};

// The columns of the statement as it is prepared now, and the count to compare with.
std::shared_ptr<const ReadColumns> readColumnsOf(sqlite3_stmt* stmt);
int timesPrepared(sqlite3_stmt* stmt);

class StatementCache {
  public:
    static constexpr size_t kCapacity = 64;
    static constexpr size_t kPerShape = 4;  // idle statements kept of one shape at most

    // The idle statement of this shape, taken out of the cache; nullopt when none is kept.
    std::optional<PreparedRead> take(const std::string& shape);
    // A statement its recordset no longer uses, already reset with its bindings cleared.
    void give(PreparedRead read);
    // Finalizes every kept statement.
    void clear();
    size_t size() const { return entries_.size(); }

  private:
    std::list<PreparedRead> entries_;  // the most recently given first
    std::unordered_multimap<std::string, std::list<PreparedRead>::iterator> index_;
};

}  // namespace taliv::dao::detail
