// How a column's declared type decides the DAO field type and the Variant of its values
// (INTEGER -> Long, REAL -> Double, TEXT -> String, DATE -> Date, MONEY -> Currency,
// BOOLEAN -> Boolean; NULL -> Null; BLOB -> String bytes).
#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

struct sqlite3_stmt;
struct sqlite3_value;

namespace taliv::dao::detail {

enum class ColumnKind { Untyped, Boolean, Integer, Currency, Date, Double, Text, Binary };

// From SQLite's declared type text (nullptr for an expression column).
ColumnKind kindOfDeclaredType(const char* declaredType);
// The DAO type constant; for an untyped column, from the storage class of the value.
int32_t daoTypeOf(ColumnKind kind, const char* declaredType);
int32_t daoTypeOfValue(const Variant& value);

// The value of column `index` of the current row.
Variant columnValue(sqlite3_stmt* stmt, int index, ColumnKind kind);
// The text of column `index` of the current row ("" for NULL).
std::string columnText(sqlite3_stmt* stmt, int index);
// A function argument as a Variant, by its storage class.
Variant argumentValue(sqlite3_value* value);

}  // namespace taliv::dao::detail
