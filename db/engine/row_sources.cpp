#include <sqlite3.h>

#include "db/engine/detail/row_source.h"
#include "db/engine/error_numbers.h"

namespace taliv::dao::detail {

namespace {
constexpr const char* kSource = "DAO.Recordset";
// Rows read ahead at a time: every read by key fits in one batch.
constexpr size_t kBatchRows = 256;
}  // namespace

SqliteRowSource::SqliteRowSource(std::shared_ptr<Connection> connection, Statement stmt,
                                 std::string sql)
    : connection_(std::move(connection)), stmt_(std::move(stmt)), sql_(std::move(sql)) {
    int count = sqlite3_column_count(stmt_.get());
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt_.get(), i);
        const char* declared = sqlite3_column_decltype(stmt_.get(), i);
        names_.emplace_back(name ? name : "");
        declaredTypes_.emplace_back(declared ? declared : "");
        kinds_.push_back(kindOfDeclaredType(declared));
    }
    readBatch();
    connection_->track(this);
}

SqliteRowSource::~SqliteRowSource() {
    connection_->untrack(this);
}

bool SqliteRowSource::isOpen() const {
    return !closed_ && connection_->isOpen();
}

void SqliteRowSource::readBatch() {
    while (!done_ && rows_.size() < kBatchRows) {
        int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW) {
            std::vector<Variant> row;
            row.reserve(kinds_.size());
            for (size_t i = 0; i < kinds_.size(); ++i) {
                row.push_back(columnValue(stmt_.get(), static_cast<int>(i), kinds_[i]));
            }
            rows_.push_back(std::move(row));
            continue;
        }
        done_ = true;
        sqlite3_reset(stmt_.get());  // releases the read lock
        if (rc != SQLITE_DONE)
            connection_->raiseSqlite(rc, sql_, kSource);
    }
}

void SqliteRowSource::next() {
    rows_.pop_front();
    if (rows_.empty() && !done_)
        readBatch();
}

int32_t SqliteRowSource::fieldType(int32_t index) const {
    int32_t type = daoTypeOf(kinds_[index], declaredTypes_[index].c_str());
    if (type == 0 && !rows_.empty())
        type = daoTypeOfValue(rows_.front()[index]);
    return type;
}

void SqliteRowSource::close() {
    closed_ = true;
    rows_.clear();
    stmt_.reset();
}

MemoryRowSource::MemoryRowSource(std::shared_ptr<EngineState> engine,
                                 std::vector<std::string> columns,
                                 std::vector<std::vector<Variant>> rows)
    : engine_(std::move(engine)), columns_(std::move(columns)), rows_(std::move(rows)) {}

int32_t MemoryRowSource::fieldType(int32_t index) const {
    for (const auto& row : rows_) {
        if (static_cast<size_t>(index) < row.size() && !row[index].isNull()) {
            return daoTypeOfValue(row[index]);
        }
    }
    return 0;
}

Variant MemoryRowSource::value(int32_t index) const {
    const auto& row = rows_[current_];
    return static_cast<size_t>(index) < row.size() ? row[index] : Variant::null();
}

void MemoryRowSource::close() {
    open_ = false;
    rows_.clear();
}

}  // namespace taliv::dao::detail
