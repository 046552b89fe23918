// Internal: the forms of Jet's ALTER TABLE that SQLite lacks. ALTER COLUMN gives a column a new
// type or size: the table is made again with that column's new type (constraints, indexes and
// triggers kept) and its rows copied, all in one savepoint; a new text size shorter than a value
// already stored is refused with 3163, leaving the table as it was. ADD CONSTRAINT name PRIMARY
// KEY | UNIQUE (columns) becomes a unique index of that name, DROP CONSTRAINT name drops it.
#pragma once

#include <optional>
#include <string>

namespace taliv::dao::detail {

class Connection;

// Whether the (translated) statement creates, alters or drops a table: the size rules are made
// again around it (declared_sizes.h).
bool changesTables(const std::string& sql);

// ADD CONSTRAINT and DROP CONSTRAINT as the index statements SQLite runs; nullopt for any other
// statement.
std::optional<std::string> constraintStatement(const std::string& sql);

// Whether the statement is an ALTER TABLE ... ALTER COLUMN.
bool isAlterColumn(const std::string& sql);
// Runs an ALTER TABLE ... ALTER COLUMN; false (nothing done) for any other statement.
bool alterColumn(const Connection& connection, const std::string& sql, const char* source);

}  // namespace taliv::dao::detail
