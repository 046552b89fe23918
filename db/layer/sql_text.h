// Small text routines of the layer's SQL composition: no engine, no state. Letter case and
// blanks come from platform/text.h.
#pragma once

#include <string>
#include <string_view>

namespace taliv::sql_text {

inline constexpr std::string_view kCrLf = "\r\n";

std::string replaceAll(std::string texto, std::string_view de, std::string_view para);
bool contains(std::string_view texto, std::string_view parte);
bool startsWith(std::string_view texto, std::string_view inicio);
std::string repeat(char c, int vezes);  // empty for 0 or fewer

// Joins the pieces of `modelo` split at every "{E}" with `expressao` between them; the operand
// is never scanned, so it may itself contain "{E}".
std::string fillPattern(std::string_view modelo, const std::string& expressao);

}  // namespace taliv::sql_text
