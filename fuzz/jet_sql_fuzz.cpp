// The rewriting of the layer's Access SQL before SQLite prepares it, and the scan that turns a
// read's WHERE literals into parameters, on any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/engine/detail/jet_sql.h"
#include "db/engine/detail/read_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string sql(reinterpret_cast<const char*>(data), size);
    std::string translated = taliv::dao::detail::translateJetSql(sql);
    // Every rewrite is local and bounded: no input may make the text explode.
    if (translated.size() > 16 * sql.size() + 64)
        __builtin_trap();
    for (const std::string* text : {&sql, &translated}) {
        auto shape = taliv::dao::detail::readShapeOf(*text);
        if (!shape)
            continue;
        // Each parameter replaced a literal of at least one byte by a marker "?n".
        if (shape->text.size() > text->size() + 20 * shape->values.size())
            __builtin_trap();
        if (shape->text.find('\0') != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
