// Names and texts written into SQL that SQLite runs: quoted, with their quotes doubled, so that
// no name or value of a table, a file or a user can end the quoting and change the statement.
#pragma once

#include <string>
#include <string_view>

namespace taliv::dao {

// "name", for a table, column or index name.
std::string sqlIdentifier(std::string_view name);
// 'text', for a value.
std::string sqlLiteral(std::string_view text);

}  // namespace taliv::dao
