/*
 * Builds quoted SQL identifiers and literals, doubling each inner quote of the same kind.
 */
#include "db/engine/sql_quoting.h"

namespace taliv::dao {
namespace {

// For example, O'Neil with ' becomes 'O''Neil'.
std::string quotedWith(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char c : text) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

}  // namespace

std::string sqlIdentifier(std::string_view name) {
    return quotedWith(name, '"');
}

std::string sqlLiteral(std::string_view text) {
    return quotedWith(text, '\'');
}

}  // namespace taliv::dao
