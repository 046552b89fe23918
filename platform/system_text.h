// Text in the code sets of the C library: what strerror and the locale's names hand back comes in
// the code set of the process's LC_CTYPE (UTF-8 on our servers, but not necessarily). These
// routines turn it into the encodings our boundaries use. No dependencies beyond the C library:
// the link library links them too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace taliv {

// `text` from the code set `from` to `to` (iconv names, "UTF-8", "CP1252//TRANSLIT"); nullopt
// when iconv does not know either name or the text is not valid in `from`.
std::optional<std::string> convertCodeSet(std::string_view text, const char* from, const char* to);

// A text of the C library, in `codeSet` (nullptr: the code set of the process's LC_CTYPE now),
// as CP1252 bytes: a character without a CP1252 byte, or a byte that is not text in that code
// set, becomes '?'; in a code set iconv does not know, every byte past ASCII does.
std::string cp1252FromSystemText(std::string_view text, const char* codeSet = nullptr);

}  // namespace taliv
