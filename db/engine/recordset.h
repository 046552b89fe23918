// A recordset: forward reading of the rows of a table, of an SQL SELECT or of a stored query
// (pass-through queries included). The caller owns it and closes it; closing the database
// invalidates it (any later use raises 3420). Single-threaded, like the database it came from.
//
// Fields are found by name case-insensitively and by position; a missing name raises 3265.
// Values follow the column's declared type: INTEGER -> Long, REAL -> Double, TEXT -> String,
// DATE/DATETIME text -> Date (when it reads as a date), MONEY/CURRENCY/DECIMAL -> Currency
// (rounded half-to-even to four places), BOOLEAN/BIT/YESNO -> Boolean (non-zero = true),
// NULL -> Null, BLOB -> String (the bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/engine/field.h"

namespace taliv::dao {

namespace detail {
class RowSource;
}

class Recordset {
  public:
    explicit Recordset(std::unique_ptr<detail::RowSource> source, int32_t type);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // True when there is no current row (an empty result, or moved past the last row).
    // (Named Eof, not EOF: EOF is a macro of <cstdio>.)
    bool Eof() const;
    // Moves to the next row; raises 3021 when there is no current row.
    void MoveNext();

    // Field of the current row; at Eof() a known name raises 3021 (no current record).
    Field Fields(std::string_view name) const;
    Field Fields(int32_t index) const;
    int32_t FieldCount() const;
    std::vector<std::string> FieldNames() const;

    int32_t Type() const { return type_; }
    bool IsOpen() const;
    // Releases the rows; idempotent. Any other call afterwards raises 3420.
    void Close();

  private:
    std::unique_ptr<detail::RowSource> source_;
    int32_t type_;
};

}  // namespace taliv::dao
