// CP1252 text: the byte encoding of the system's fixed-size record fields and of what the
// terminal displays. Our strings are UTF-8; these routines convert at the record boundary.
// All 256 bytes decode (the five bytes Windows leaves undefined, 0x81 0x8D 0x8F 0x90 0x9D, become
// U+0081 and friends, as Windows does); a character with no CP1252 byte, or a malformed UTF-8
// sequence, encodes as '?'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace taliv {

char32_t cp1252ToUnicode(uint8_t byte);
std::optional<uint8_t> unicodeToCp1252(char32_t codePoint);

// Whole texts. The CP1252 side is a std::string of raw bytes.
std::string cp1252FromUtf8(std::string_view utf8);
std::string utf8FromCp1252(std::string_view bytes);

// Number of characters of a UTF-8 text as the system counts them (one CP1252 byte each).
size_t cp1252Length(std::string_view utf8);
// The first `count` characters of a UTF-8 text (Left), counted in CP1252 bytes; a character
// with no CP1252 byte comes back as '?', as it would from the record.
std::string cp1252Left(std::string_view utf8, size_t count);

// Fills a fixed byte field the way the system fills its records: byte i is the code of
// character i+1 while i is below the text's length, else 0. A text of `size` characters or
// more fills every byte and leaves no terminating zero.
void fillCp1252Field(uint8_t* field, size_t size, std::string_view utf8);
template <size_t N>
void fillCp1252Field(uint8_t (&field)[N], std::string_view utf8) {
    fillCp1252Field(field, N, utf8);
}

// Reads a byte field up to its first zero, or all of it when there is none, as UTF-8.
std::string readCp1252Field(const uint8_t* field, size_t size);
template <size_t N>
std::string readCp1252Field(const uint8_t (&field)[N]) {
    return readCp1252Field(field, N);
}

}  // namespace taliv
