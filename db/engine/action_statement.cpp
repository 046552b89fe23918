/*
 * Runs one prepared SQLite statement repeatedly on a shared connection, with values bound between
 * runs. The statement registers with its connection while it lives, so a closing database can
 * release it. Each bind goes through boundAt, which checks the database and the index. Run ends
 * any read snapshot before writing and counts the rows changed.
 */
#include "db/engine/action_statement.h"

#include <sqlite3.h>

#include "db/engine/detail/connection.h"
#include "db/engine/detail/statements.h"
#include "db/engine/error_numbers.h"

namespace taliv::dao {
namespace {
constexpr const char* kSource = "DAO.Database";
}  // namespace

ActionStatement::ActionStatement(std::shared_ptr<detail::Connection> connection, std::string sql,
                                 detail::Statement stmt)
    : connection_(std::move(connection)),
      sql_(std::move(sql)),
      stmt_(std::move(stmt)),
      parameters_(sqlite3_bind_parameter_count(stmt_.get())) {
    connection_->track(this);
}

ActionStatement::~ActionStatement() {
    connection_->untrack(this);
}

sqlite3_stmt* ActionStatement::boundAt(int32_t index) {
    connection_->db(kSource);  // a closed database raises 3420
    if (index < 1 || index > parameters_) {
        connection_->engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
    }
    return stmt_.get();
}

void ActionStatement::BindNull(int32_t index) {
    sqlite3_bind_null(boundAt(index), index);
}

void ActionStatement::BindInteger(int32_t index, int64_t value) {
    sqlite3_bind_int64(boundAt(index), index, value);
}

void ActionStatement::BindDouble(int32_t index, double value) {
    sqlite3_bind_double(boundAt(index), index, value);
}

void ActionStatement::BindText(int32_t index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after the call.
    sqlite3_bind_text64(boundAt(index), index, text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

int32_t ActionStatement::Run() {
    sqlite3* db = connection_->db(kSource);
    connection_->snapshot().end(db);  // a write never runs on an old snapshot
    // Zeroed first, so the count stays 0 if runWrite leaves by an exception. Otherwise the count
    // is the difference in the change total: 120 before and 123 after gives 3.
    connection_->recordsAffected = 0;
    const int64_t before = sqlite3_total_changes64(db);
    detail::runWrite(*connection_, stmt_.get(), sqlite3_get_autocommit(db) != 0, sql_, kSource);
    connection_->recordsAffected = static_cast<int32_t>(sqlite3_total_changes64(db) - before);
    return connection_->recordsAffected;
}

}  // namespace taliv::dao
