// The rewriting of the layer's Access SQL before SQLite prepares it, on any text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/engine/jet_sql.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string sql(reinterpret_cast<const char*>(data), size);
    std::string translated = taliv::dao::detail::translateJetSql(sql);
    // Every rewrite is local and bounded: no input may make the text explode.
    if (translated.size() > 16 * sql.size() + 64)
        __builtin_trap();
    return 0;
}
