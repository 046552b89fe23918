/*
 * Implements Recordset by forwarding each call to its RowSource after checking that the source is
 * still open; once the source is closed or its database is gone, calls raise kObjectInvalid
 * (3420). Reading past the end raises kNoCurrentRecord (3021), and an unknown name or an
 * out-of-range position raises kItemNotFound (3265). IsOpen and Close skip the open check, so they
 * still work on a closed recordset.
 */
#include "db/engine/recordset.h"

#include "db/engine/detail/row_source.h"
#include "db/engine/error_numbers.h"
#include "platform/text.h"

namespace taliv::dao {
namespace {

constexpr const char* kSource = "DAO.Recordset";

const detail::RowSource& openSource(const std::unique_ptr<detail::RowSource>& source,
                                    detail::EngineState* engine) {
    // The engine used for the raise comes from the source itself, which is kept after close.
    if (!source->isOpen()) {
        engine->raise(jet::kObjectInvalid, jet::describe(jet::kObjectInvalid), kSource);
    }
    return *source;
}

}  // namespace

Recordset::Recordset(std::unique_ptr<detail::RowSource> source, int32_t type)
    : source_(std::move(source)), type_(type) {}

Recordset::~Recordset() = default;

bool Recordset::Eof() const {
    return openSource(source_, &source_->engine()).eof();
}

void Recordset::MoveNext() {
    const auto& source = openSource(source_, &source_->engine());
    // MoveNext at Eof raises an error rather than doing nothing.
    if (source.eof()) {
        source_->engine().raise(jet::kNoCurrentRecord, jet::describe(jet::kNoCurrentRecord),
                                kSource);
    }
    source_->next();
}

Field Recordset::Fields(std::string_view name) const {
    const auto& source = openSource(source_, &source_->engine());
    // When names repeat, the first case-insensitive match wins. The position overload then checks
    // Eof, so at Eof a known name raises 3021 while an unknown name raises 3265.
    for (int32_t i = 0; i < source.fieldCount(); ++i) {
        if (equalsIgnoreCase(source.fieldName(i), name))
            return Fields(i);
    }
    source_->engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
}

Field Recordset::Fields(int32_t index) const {
    const auto& source = openSource(source_, &source_->engine());
    // The range is checked before Eof, so a bad position raises 3265 even when there is no current
    // row.
    if (index < 0 || index >= source.fieldCount()) {
        source_->engine().raise(jet::kItemNotFound, jet::describe(jet::kItemNotFound), kSource);
    }
    if (source.eof()) {
        source_->engine().raise(jet::kNoCurrentRecord, jet::describe(jet::kNoCurrentRecord),
                                kSource);
    }
    return Field(source.fieldName(index), source.fieldType(index), source.value(index));
}

int32_t Recordset::FieldCount() const {
    return openSource(source_, &source_->engine()).fieldCount();
}

std::vector<std::string> Recordset::FieldNames() const {
    const auto& source = openSource(source_, &source_->engine());
    // Names come back in column order, including any duplicates.
    std::vector<std::string> names;
    for (int32_t i = 0; i < source.fieldCount(); ++i)
        names.push_back(source.fieldName(i));
    return names;
}

bool Recordset::IsOpen() const {
    return source_->isOpen();
}

void Recordset::Close() {
    source_->close();
}

}  // namespace taliv::dao
