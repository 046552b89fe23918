/*
 * Keeps idle prepared reads so they can be reused for later reads of the same shape text. entries_
 * is a list in the order statements were given back, newest first. index_ maps each shape to its
 * list positions and may hold several entries for one shape. take removes one entry and give adds
 * one, dropping the oldest when the cache holds more than kCapacity.
 */
#include "db/engine/detail/statement_cache.h"

#include <sqlite3.h>

#include <iterator>

namespace taliv::dao::detail {

std::shared_ptr<const ReadColumns> readColumnsOf(sqlite3_stmt* stmt) {
    auto columns = std::make_shared<ReadColumns>();
    int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(stmt, i);
        const char* declared = sqlite3_column_decltype(stmt, i);
        // SQLite gives a null declared type for an expression column. That null is stored as an
        // empty string but is passed unchanged to kindOfDeclaredType.
        columns->names.emplace_back(name ? name : "");
        columns->declaredTypes.emplace_back(declared ? declared : "");
        columns->kinds.push_back(kindOfDeclaredType(declared));
    }
    return columns;
}

int timesPrepared(sqlite3_stmt* stmt) {
    // Counts how often SQLite has prepared the statement again by itself, for example after a
    // schema change. A reset flag of 0 leaves the counter as it is.
    return sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
}

// The entry leaves both the list and the index, so one statement is never handed out twice.
std::optional<PreparedRead> StatementCache::take(const std::string& shape) {
    auto found = index_.find(shape);
    if (found == index_.end())
        return std::nullopt;
    PreparedRead read = std::move(*found->second);
    entries_.erase(found->second);
    index_.erase(found);
    return read;
}

void StatementCache::give(PreparedRead read) {
    // An empty shape or a null statement is not kept. Neither is one whose shape already has
    // kPerShape idle entries.
    if (read.shape.empty() || !read.stmt || index_.count(read.shape) >= kPerShape)
        return;  // enough idle statements of this shape: this one is finalized
    entries_.push_front(std::move(read));
    index_.emplace(entries_.front().shape, entries_.begin());
    if (entries_.size() > kCapacity) {
        const auto oldest = std::prev(entries_.end());
        // Several entries may share the oldest entry's shape, so the match is found by comparing
        // list positions.
        const auto [first, last] = index_.equal_range(oldest->shape);
        for (auto it = first; it != last; ++it) {
            if (it->second == oldest) {
                index_.erase(it);
                break;
            }
        }
        entries_.pop_back();
    }
}

void StatementCache::clear() {
    // The index is emptied first because it holds positions in entries_.
    index_.clear();
    entries_.clear();
}

}  // namespace taliv::dao::detail
