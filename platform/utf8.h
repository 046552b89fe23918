// UTF-8, the program's internal text encoding: decoding and encoding one character. Shared by
// the CP1252 and UTF-16 conversions and the character-counting text functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace taliv {

// Decodes the character at `i` and advances `i` past it. A malformed sequence (bad lead or
// continuation byte, cut short, overlong, a surrogate, past U+10FFFF) gives nullopt and consumes
// one byte, so that the next call resynchronises.
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& i);

// Appends the UTF-8 bytes of one code point.
void appendUtf8(std::string& out, char32_t cp);

// Bytes taken by the character at `pos`: 1 for a malformed sequence.
size_t utf8CharLength(std::string_view text, size_t pos);

}  // namespace taliv
