/*
 * Looks up a TableDef's fields by name or by 0-based position. A miss either way raises
 * item-not-found with the source "DAO.Fields".
 */
#include "db/engine/table_def.h"

#include "db/engine/error_numbers.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace taliv::dao {
namespace {
[[noreturn]] void itemNotFound() {
    throw RuntimeError(jet::kItemNotFound, jet::describe(jet::kItemNotFound), "DAO.Fields");
}
}  // namespace

const Field& TableDef::Fields(std::string_view name) const {
    // This is a linear scan. If two names differ only in case, the first one wins.
    for (const auto& field : fields_) {
        if (equalsIgnoreCase(field.Name(), name))
            return field;
    }
    itemNotFound();
}

const Field& TableDef::Fields(int32_t index) const {
    if (index < 0 || index >= FieldCount())
        itemNotFound();
    return fields_[static_cast<size_t>(index)];
}

}  // namespace taliv::dao
