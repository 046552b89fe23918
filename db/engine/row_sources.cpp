/*
 * Holds the two row sources behind a Recordset. SqliteRowSource steps a prepared SQLite statement
 * and reads rows ahead in batches of up to 256. It notices when SQLite has prepared the statement
 * again, so the column kinds stay current. When it is closed or destroyed, it hands the statement
 * back to the connection's cache, keyed by its shape. MemoryRowSource serves rows that were handed
 * over whole.
 */
#include <sqlite3.h>

#include <utility>

#include "db/engine/detail/row_source.h"
#include "db/engine/error_numbers.h"

namespace taliv::dao::detail {

namespace {
constexpr const char* kSource = "DAO.Recordset";
// Rows read ahead at a time: every read by key fits in one batch.
constexpr size_t kBatchRows = 256;
}  // namespace

SqliteRowSource::SqliteRowSource(std::shared_ptr<Connection> connection, PreparedRead read,
                                 std::string sql, std::optional<int> firstStep)
    : connection_(std::move(connection)),
      read_(std::move(read)),
      sql_(std::move(sql)),
      pendingStep_(firstStep) {
    // A freshly prepared statement comes without a column list. One reused from the cache comes
    // with its list and the prepare count that list was read at.
    if (!read_.columns) {
        read_.columns = readColumnsOf(read_.stmt.get());
        read_.columnsAt = timesPrepared(read_.stmt.get());
    }
    // The first batch is read during construction, so a failing query raises here rather than at
    // the first MoveNext.
    readBatch();
    connection_->track(this);
}

SqliteRowSource::~SqliteRowSource() {
    connection_->untrack(this);
    giveBack();
}

bool SqliteRowSource::isOpen() const {
    return !closed_ && connection_->isOpen();
}

void SqliteRowSource::readBatch() {
    while (!done_ && rows_.size() < kBatchRows) {
        // A step result the caller has already taken is used once, before the statement is stepped
        // again.
        int rc = pendingStep_ ? *std::exchange(pendingStep_, std::nullopt)
                              : sqlite3_step(read_.stmt.get());
        // The columns are checked again only after the first step, by comparing the prepare count
        // with the one the cached columns belong to.
        if (!stepped_) {
            stepped_ = true;
            refreshColumns();
        }
        if (rc == SQLITE_ROW) {
            const auto& kinds = columns().kinds;
            std::vector<Variant> row;
            row.reserve(kinds.size());
            for (size_t i = 0; i < kinds.size(); ++i) {
                row.push_back(columnValue(read_.stmt.get(), static_cast<int>(i), kinds[i]));
            }
            rows_.push_back(std::move(row));
            continue;
        }
        // Any result other than a row ends the read. The reset comes before the raise, so the
        // statement is reset even when an error follows.
        done_ = true;
        sqlite3_reset(read_.stmt.get());  // releases the read lock
        if (rc != SQLITE_DONE)
            connection_->raiseSqlite(rc, sql_, kSource);
    }
}

void SqliteRowSource::refreshColumns() {
    int now = timesPrepared(read_.stmt.get());
    if (now != read_.columnsAt) {
        read_.columns = readColumnsOf(read_.stmt.get());
        read_.columnsAt = now;
    }
}

void SqliteRowSource::next() {
    // Needs a current row, which Recordset::MoveNext ensures by checking Eof first. The next batch
    // is read only when the buffer runs empty.
    rows_.pop_front();
    if (rows_.empty() && !done_)
        readBatch();
}

int32_t SqliteRowSource::fieldType(int32_t index) const {
    int32_t type = daoTypeOf(columns().kinds[index], columns().declaredTypes[index].c_str());
    // When the declared type maps to nothing (0), the type is taken from the value in the current
    // buffered row, if there is one.
    if (type == 0 && !rows_.empty())
        type = daoTypeOfValue(rows_.front()[index]);
    return type;
}

void SqliteRowSource::close() {
    closed_ = true;
    rows_.clear();
    giveBack();
}

void SqliteRowSource::giveBack() {
    // The statement has already been returned or dropped, so a second close, or the destructor
    // after close, does nothing.
    if (!read_.stmt)
        return;
    // A read without a shape, or one on a closed connection, is finalised instead of cached.
    if (read_.shape.empty() || !connection_->isOpen()) {
        read_.stmt.reset();
        return;
    }
    sqlite3_reset(read_.stmt.get());
    // Bindings are cleared so the next user of the cached statement starts with none.
    sqlite3_clear_bindings(read_.stmt.get());
    connection_->statements().give(
        {std::move(read_.shape), std::move(read_.stmt), read_.columns, read_.columnsAt});
}

MemoryRowSource::MemoryRowSource(std::shared_ptr<EngineState> engine,
                                 std::vector<std::string> columns,
                                 std::vector<std::vector<Variant>> rows)
    : engine_(std::move(engine)), columns_(std::move(columns)), rows_(std::move(rows)) {}

int32_t MemoryRowSource::fieldType(int32_t index) const {
    // Returns the type of the first non-null value in the column, or 0 when there are no rows or
    // every row holds null there.
    for (const auto& row : rows_) {
        if (static_cast<size_t>(index) < row.size() && !row[index].isNull()) {
            return daoTypeOfValue(row[index]);
        }
    }
    return 0;
}

Variant MemoryRowSource::value(int32_t index) const {
    const auto& row = rows_[current_];
    // A row shorter than the column list reads as Null in the missing places.
    return static_cast<size_t>(index) < row.size() ? row[index] : Variant::null();
}

void MemoryRowSource::close() {
    open_ = false;
    rows_.clear();
}

}  // namespace taliv::dao::detail
