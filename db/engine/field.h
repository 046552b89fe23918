// One field of a table definition (name and type; no value) or of the current row of a
// recordset (name, type and value). A copy: it does not follow the recordset when it moves.
#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

namespace taliv::dao {

class Field {
  public:
    Field() = default;
    Field(std::string name, int32_t type, Variant value = {}, int32_t size = 0)
        : name_(std::move(name)), type_(type), value_(std::move(value)), size_(size) {}

    const std::string& Name() const { return name_; }
    // A DAO type constant (dbText, dbLong, dbCurrency, dbDate, ...) from the declared type;
    // 0 when the column has no declared type (an expression).
    int32_t Type() const { return type_; }
    const Variant& Value() const { return value_; }
    // The declared size of a text column of a table definition, in characters (TEXT(20) ->
    // 20); 0 when none is declared or the field is not text.
    int32_t Size() const { return size_; }

  private:
    std::string name_;
    int32_t type_ = 0;
    Variant value_;
    int32_t size_ = 0;
};

}  // namespace taliv::dao
