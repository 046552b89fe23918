// Internal: where a recordset's rows come from - a running SQLite statement, or the rows a
// pass-through query brought back from the server.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/engine/detail/column_types.h"
#include "db/engine/detail/connection.h"
#include "platform/variant.h"

namespace taliv::dao::detail {

class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual EngineState& engine() const = 0;
    virtual bool isOpen() const = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    virtual int32_t fieldCount() const = 0;
    virtual const std::string& fieldName(int32_t index) const = 0;
    virtual int32_t fieldType(int32_t index) const = 0;
    virtual Variant value(int32_t index) const = 0;
    virtual void close() = 0;
};

// Reads the statement ahead in batches of rows; the moment it reaches its end the statement is
// reset, so a recordset over a short result (every read by key) holds no read lock on the file
// however long the caller keeps it. A longer result holds one until it is read or closed, at most
// one batch in memory. Closing the recordset (or letting it go) gives a kept statement back to
// the connection's cache (statement_cache.h) and finalizes any other; closing the database
// finalizes it.
class SqliteRowSource : public RowSource {
  public:
    // `sql` is kept only to word errors; the first batch is read here, beginning with the result
    // `firstStep` of a step the caller already made, if any. Columns not given are read here.
    SqliteRowSource(std::shared_ptr<Connection> connection, PreparedRead read, std::string sql,
                    std::optional<int> firstStep = std::nullopt);
    ~SqliteRowSource() override;

    EngineState& engine() const override { return connection_->engine(); }
    bool isOpen() const override;
    bool eof() const override { return rows_.empty(); }
    void next() override;
    int32_t fieldCount() const override { return static_cast<int32_t>(columns().names.size()); }
    const std::string& fieldName(int32_t index) const override { return columns().names[index]; }
    int32_t fieldType(int32_t index) const override;
    Variant value(int32_t index) const override { return rows_.front()[index]; }
    void close() override;
    // The database is closing: let the statement go.
    void release() { read_.stmt.reset(); }

  private:
    const ReadColumns& columns() const { return *read_.columns; }
    void readBatch();
    // After the first step: the columns again if SQLite prepared the statement anew.
    void refreshColumns();
    void giveBack();

    std::shared_ptr<Connection> connection_;
    PreparedRead read_;
    std::string sql_;
    std::optional<int> pendingStep_;
    std::deque<std::vector<Variant>> rows_;  // rows_.front() is the current row
    bool stepped_ = false;
    bool done_ = false;
    bool closed_ = false;
};

class MemoryRowSource : public RowSource {
  public:
    MemoryRowSource(std::shared_ptr<EngineState> engine, std::vector<std::string> columns,
                    std::vector<std::vector<Variant>> rows);

    EngineState& engine() const override { return *engine_; }
    bool isOpen() const override { return open_; }
    bool eof() const override { return current_ >= rows_.size(); }
    void next() override { ++current_; }
    int32_t fieldCount() const override { return static_cast<int32_t>(columns_.size()); }
    const std::string& fieldName(int32_t index) const override { return columns_[index]; }
    int32_t fieldType(int32_t index) const override;
    Variant value(int32_t index) const override;
    void close() override;

  private:
    std::shared_ptr<EngineState> engine_;
    std::vector<std::string> columns_;
    std::vector<std::vector<Variant>> rows_;
    size_t current_ = 0;
    bool open_ = true;
};

}  // namespace taliv::dao::detail
