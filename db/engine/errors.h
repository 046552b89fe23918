// The engine's error collection (DBEngine.Errors): the entries behind the last failure. An
// ordinary failure leaves one entry, the raised error itself. A failed pass-through query leaves
// the driver's entries first (native number and text, as the server sent them) and then the
// engine's own entry, 3146 or 3151, which is also the error raised.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taliv::dao {

struct ErrorEntry {
    int32_t Number = 0;
    std::string Description;
    std::string Source;      // "DAO.Database", "ODBC.QueryDef", ...
    std::string SqlState{};  // a driver's entry: its SQLSTATE ("01000" informs, "HYT00", ...)
};

class ErrorCollection {
  public:
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // 0-based, as DBEngine.Errors(0) is the first entry; out of range raises 3265.
    const ErrorEntry& Item(int32_t index) const;
    const ErrorEntry& operator[](int32_t index) const { return Item(index); }
    const std::vector<ErrorEntry>& entries() const { return entries_; }

    // Used by the engine: a new failure replaces the whole collection.
    void replace(std::vector<ErrorEntry> entries) { entries_ = std::move(entries); }
    void clear() { entries_.clear(); }

  private:
    std::vector<ErrorEntry> entries_;
};

}  // namespace taliv::dao
