// Small text routines of the layer's SQL composition: no engine, no state. Letter case and
// blanks come from platform/text.h.
#pragma once

#include <string>
#include <string_view>

namespace taliv::sql_text {

inline constexpr std::string_view kCrLf = "\r\n";

std::string replaceAll(std::string text, std::string_view from, std::string_view to);
bool contains(std::string_view text, std::string_view part);
bool startsWith(std::string_view text, std::string_view prefix);
std::string repeat(char c, int times);  // empty for 0 or fewer

// Joins the pieces of `pattern` split at every "{E}" with `expression` between them; the operand
// is never scanned, so it may itself contain "{E}".
std::string fillPattern(std::string_view pattern, const std::string& expression);

}  // namespace taliv::sql_text
