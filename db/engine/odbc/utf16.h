// UTF-16 (the SQLWCHAR of unixODBC) to UTF-8. Text values are read from drivers as wide
// characters so that no code page stands between the server and the program.
#pragma once

#include <string>
#include <string_view>

namespace taliv::dao::odbc {

// Unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

}  // namespace taliv::dao::odbc
