// Text from outside (terminals' codes and media names, journal cells, database values) shown to a
// person - the log panel, standard output, a report, the status page - and never obeyed: every
// control character becomes a visible escape, so no text can start a forged line or drive the
// terminal that shows it. The one rule, on UTF-8 text:
//
//   CR, LF, TAB                                         \r  \n  \t
//   other C0 controls (U+0000..U+001F) and DEL          \xNN (two lower-case hex digits)
//   C1 controls U+0080..U+009F, and a byte 0x80..0x9F   \xNN
//     outside any well-formed sequence (a terminal
//     reading bytes takes it for a C1 control)
//   line and paragraph separators U+2028, U+2029        \u2028  \u2029
//   backslash                                           \\ with Backslash::Double, else kept
//   everything else, other malformed bytes included     unchanged
//
// Double the backslash where the output must read back unambiguously (reports, tab-separated
// values); keep it in log lines and pages, where the system's paths ("INT_MEM\promo.jpg") are
// shown as they are written.
#pragma once

#include <string>
#include <string_view>

namespace taliv {

enum class Backslash { Keep, Double };

std::string visibleText(std::string_view utf8, Backslash backslash = Backslash::Keep);

}  // namespace taliv
