// Internal: one read transaction shared by the reads of a caller's hold (read_hold.h). While a
// hold lives, the first read begins a deferred transaction and the reads after it run in that
// snapshot, instead of beginning and ending one each. The snapshot ends when the last hold goes,
// and before anything that could write: an action query, a transaction of the caller, any
// statement of the engine's own (system tables), the close - so a write never runs on an old
// snapshot. Only on a file in WAL mode, where a reader never stops another program's writer; and
// never inside a transaction of the caller. Single-threaded, like the connection.
#pragma once

#include <optional>

#include "db/engine/detail/statement.h"

struct sqlite3;

namespace taliv::dao::detail {

class Connection;

class ReadSnapshot {
  public:
    void hold() { ++holds_; }
    // The last hold gone ends the snapshot.
    void letGo(sqlite3* db);
    // Before a read: begins the snapshot when a hold wants one and none is open.
    void beginIfHeld(const Connection& connection, sqlite3* db);
    // Ends the snapshot now, if one is open; the next read under a hold begins another.
    void end(sqlite3* db);
    // Finalizes its statements (the connection is closing).
    void clear();

  private:
    int holds_ = 0;
    bool open_ = false;
    std::optional<bool> wal_;
    Statement begin_;
    Statement commit_;
};

}  // namespace taliv::dao::detail
