// A table definition of the open database file: a local table, or a link to a table of another
// database (SQL Server through ODBC), which the file records with its connect string, the name of
// the table at the source and the field names seen when the link was made. A snapshot taken by
// Database::TableDefs; it does not change when the file does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/engine/field.h"

namespace taliv::dao {

class TableDef {
  public:
    TableDef() = default;
    TableDef(std::string name, std::string connect, std::string sourceTableName,
             std::vector<Field> fields)
        : name_(std::move(name)),
          connect_(std::move(connect)),
          sourceTableName_(std::move(sourceTableName)),
          fields_(std::move(fields)) {}

    // The name as the file spells it (lookups by name are case-insensitive).
    const std::string& Name() const { return name_; }
    // Empty for a local table; "ODBC;DRIVER=...;SERVER=...;..." for a link.
    const std::string& Connect() const { return connect_; }
    const std::string& SourceTableName() const { return sourceTableName_; }
    bool IsLink() const { return !connect_.empty(); }

    // Field by name, case-insensitively; a missing name raises 3265.
    const Field& Fields(std::string_view name) const;
    // Field by position (0-based); out of range raises 3265.
    const Field& Fields(int32_t index) const;
    int32_t FieldCount() const { return static_cast<int32_t>(fields_.size()); }
    const std::vector<Field>& fields() const { return fields_; }

  private:
    std::string name_;
    std::string connect_;
    std::string sourceTableName_;
    std::vector<Field> fields_;
};

}  // namespace taliv::dao
