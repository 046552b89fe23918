// Transaction: one database transaction held for a scope. The constructor begins it, commit()
// keeps its work, and the destructor rolls back whatever was not committed - on an early return
// and on an exception alike. A failing rollback is ignored there: SQLite may already have undone
// the transaction itself (a full disk), and closing the connection undoes what is left.
//
// A connection type takes part by offering, beside it (found by argument-dependent lookup),
// beginTransaction(connection, ...), commitTransaction(connection) and
// rollbackTransaction(connection); the constructor's further arguments go to
// beginTransaction. The engine's dao::Database and the journal's SqliteConnection do.
#pragma once

#include <utility>

namespace taliv {

template <class Connection>
class Transaction {
  public:
    template <class... BeginArguments>
    explicit Transaction(Connection& connection, BeginArguments&&... arguments)
        : connection_(connection) {
        beginTransaction(connection_, std::forward<BeginArguments>(arguments)...);
    }
    ~Transaction() {
        if (open_) {
            try {
                rollbackTransaction(connection_);
            } catch (...) {
                // The connection undoes an unfinished transaction when it closes.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits; a failed commit leaves the transaction to the destructor's rollback.
    void commit() {
        commitTransaction(connection_);
        open_ = false;
    }

  private:
    Connection& connection_;
    bool open_ = true;
};

template <class Connection, class... BeginArguments>
Transaction(Connection&, BeginArguments&&...) -> Transaction<Connection>;

}  // namespace taliv
