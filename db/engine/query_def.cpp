/*
 * Implements the QueryDef handle over the stored-query rows of the database. Each getter loads the
 * whole row by name through detail::findQuery, and each setter writes one column through
 * detail::updateQuery, so the handle caches nothing. A query that has been removed or renamed
 * behind the handle raises kItemNotFound on the next access. OpenRecordset loads the row once and
 * chooses the pass-through path or the local path from its connect string.
 */
#include "db/engine/query_def.h"

#include "db/engine/detail/connection.h"
#include "db/engine/detail/statements.h"
#include "db/engine/detail/system_tables.h"
#include "db/engine/error_numbers.h"
#include "db/engine/recordset.h"

namespace taliv::dao {
namespace {

constexpr const char* kSource = "DAO.QueryDef";

// A missing row raises kItemNotFound, and the same happens on every property read.
detail::QueryRow load(const detail::Connection& c, const std::string& name) {
    c.db(kSource);
    auto row = detail::findQuery(c, name);
    if (!row)
        c.engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
    return *row;
}

template <typename T>
void store(const detail::Connection& c, const std::string& name, const char* column, T value) {
    c.db(kSource);
    if (!detail::updateQuery(c, name, column, value)) {
        c.engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
    }
}

}  // namespace

QueryDef::QueryDef(std::shared_ptr<detail::Connection> connection, std::string name)
    : connection_(std::move(connection)), name_(std::move(name)) {}

std::string QueryDef::SQL() const {
    return load(*connection_, name_).sql;
}
void QueryDef::SQL(const std::string& sql) {
    store(*connection_, name_, "sql", sql);
}
std::string QueryDef::Connect() const {
    return load(*connection_, name_).connect;
}
void QueryDef::Connect(const std::string& connect) {
    store(*connection_, name_, "connect", connect);
}
int32_t QueryDef::ODBCTimeout() const {
    return load(*connection_, name_).odbcTimeout;
}
void QueryDef::ODBCTimeout(int32_t seconds) {
    // Integer and boolean properties are stored as int64. ReturnsRecords writes true as 1 and
    // false as 0.
    store(*connection_, name_, "odbc_timeout", static_cast<int64_t>(seconds));
}
bool QueryDef::ReturnsRecords() const {
    return load(*connection_, name_).returnsRecords;
}
void QueryDef::ReturnsRecords(bool returnsRecords) {
    store(*connection_, name_, "returns_records", static_cast<int64_t>(returnsRecords ? 1 : 0));
}
bool QueryDef::IsPassThrough() const {
    return detail::isOdbcConnect(load(*connection_, name_).connect);
}

// The options argument is not used.
std::unique_ptr<Recordset> QueryDef::OpenRecordset(int32_t type, int32_t /*options*/) {
    detail::QueryRow row = load(*connection_, name_);
    if (detail::isOdbcConnect(row.connect)) {
        // All four fields come from the single row loaded above, so the SQL, connect string,
        // time-out and returns-records flag sent together belong to the same read of the query.
        PassThroughRequest request{row.connect, row.sql, row.odbcTimeout, row.returnsRecords};
        return detail::openPassThrough(connection_, request, type, kSource);
    }
    // Any query whose connect string is not ODBC runs its SQL as a local SELECT in the engine.
    return detail::openSelect(connection_, row.sql, type, kSource);
}

}  // namespace taliv::dao
