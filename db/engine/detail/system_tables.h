// Internal: the system tables in which the file keeps what Jet kept - the password verifier
// (MSysDatabase), table links (MSysLinks) and stored queries (MSysQueries). Names are compared
// case-insensitively. Our system tables are hidden from TableDefs, as are SQLite's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace taliv::dao::detail {

class Connection;

// The statements that make the system tables of a new file (run once, in its creating
// transaction), and the verifier row.
extern const char* const kSystemTablesSchema;

bool isSystemTableName(std::string_view name);

struct LinkRow {
    std::string name;
    std::string connect;
    std::string sourceTable;
    std::vector<std::string> fieldNames;
};

struct QueryRow {
    std::string name;
    std::string sql;
    std::string connect;
    int32_t odbcTimeout = 60;
    bool returnsRecords = true;
};

std::optional<std::string> readVerifier(const Connection& c);
void writeVerifier(const Connection& c, const std::optional<std::string>& verifier);

std::optional<LinkRow> findLink(const Connection& c, std::string_view name);
std::vector<std::string> linkNames(const Connection& c);
void insertLink(const Connection& c, const LinkRow& link);
bool deleteLink(const Connection& c, std::string_view name);

std::optional<QueryRow> findQuery(const Connection& c, std::string_view name);
std::vector<std::string> queryNames(const Connection& c);
void insertQuery(const Connection& c, const QueryRow& query);
// Sets one column ("sql", "connect", "odbc_timeout", "returns_records") of a stored query;
// false when there is no such query.
bool updateQuery(const Connection& c, std::string_view name, const char* column,
                 const std::string& text);
bool updateQuery(const Connection& c, std::string_view name, const char* column, int64_t number);
bool deleteQuery(const Connection& c, std::string_view name);

// A local (non-system) table's name as the file spells it.
std::optional<std::string> findLocalTable(const Connection& c, std::string_view name);
std::vector<std::string> localTableNames(const Connection& c);

}  // namespace taliv::dao::detail
