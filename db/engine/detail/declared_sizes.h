// Internal: a text column declared with a size (TEXT(20), VARCHAR(60), CHAR(3)) holds at most
// that many characters, as in Jet, whatever SQL writes it. Each writable connection gets
// temporary triggers (they live with the connection, nothing is stored in the file) that refuse
// a longer text with 3163 naming the column.
#pragma once

#include <cstdint>

namespace taliv::dao::detail {

class Connection;

// The size declared for a text column ("TEXT(20)" -> 20); 0 when none is declared.
int32_t declaredTextSize(const char* declaredType);

void installSizeRules(const Connection& connection);

}  // namespace taliv::dao::detail
