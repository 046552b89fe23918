// A stored query of the database file (QueryDef): its name, SQL text, connect string, ODBC
// time-out and whether it returns records. A handle: every property is read from and written to
// the file at once, so two handles of the same query agree. A query whose Connect starts with
// "ODBC;" is a pass-through query: OpenRecordset sends its SQL unchanged, with its ODBCTimeout,
// to the server through the engine's pass-through transport.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/engine/constants.h"

namespace taliv::dao {

class Recordset;
namespace detail {
class Connection;
}

class QueryDef {
  public:
    QueryDef(std::shared_ptr<detail::Connection> connection, std::string name);

    const std::string& Name() const { return name_; }
    std::string SQL() const;
    void SQL(const std::string& sql);
    std::string Connect() const;
    void Connect(const std::string& connect);
    // Seconds; 60 for a new query, as the engine's default.
    int32_t ODBCTimeout() const;
    void ODBCTimeout(int32_t seconds);
    bool ReturnsRecords() const;
    void ReturnsRecords(bool returnsRecords);
    bool IsPassThrough() const;

    // Runs the query: a pass-through query through the transport (failures raise 3146 or 3151
    // and fill Engine::Errors with the driver's entries first), a local one in the engine.
    std::unique_ptr<Recordset> OpenRecordset(int32_t type = dbOpenSnapshot, int32_t options = 0);

  private:
    std::shared_ptr<detail::Connection> connection_;
    std::string name_;
};

}  // namespace taliv::dao
