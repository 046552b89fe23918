// Text from terminals (scanned codes, media names) is shown in the log panel and on standard
// output, never obeyed: control characters become visible escapes, so a code holding CR, LF or
// ESC cannot start a forged log line or drive the terminal that shows the output.
#pragma once

#include <string>
#include <string_view>

namespace taliv {

// UTF-8 in, UTF-8 out: CR, LF and TAB as \r, \n and \t; other C0 controls, DEL and the C1
// controls as \xNN; the Unicode line and paragraph separators as \u2028 and \u2029. Everything
// else (backslashes included) passes unchanged.
std::string visibleText(std::string_view utf8);

}  // namespace taliv
