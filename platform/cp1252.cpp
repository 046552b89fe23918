/*
 * Converts between UTF-8 strings and CP1252 bytes. Single code points map through a 32-entry table
 * for bytes 0x80..0x9F and unchanged elsewhere. Whole texts go through decodeUtf8 and appendUtf8
 * one character at a time. The Left, length and fixed-field helpers convert to bytes first, so
 * they count and cut in CP1252 characters.
 */
#include "platform/cp1252.h"

#include <algorithm>
#include <cstring>

#include "platform/utf8.h"

namespace taliv {
namespace {

// 0x80..0x9F; the rest of the table is Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char kReplacement = '?';

}  // namespace

char32_t cp1252ToUnicode(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

std::optional<uint8_t> unicodeToCp1252(char32_t codePoint) {
    // Code points below 0x80 and from 0xA0 to 0xFF have the same value as their byte; only the
    // rest need the table search.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return static_cast<uint8_t>(codePoint);
    }
    // Linear search over the 32 table entries; a code point that is not found has no byte and
    // yields nullopt.
    for (size_t k = 0; k < std::size(kHighControls); ++k) {
        if (kHighControls[k] == codePoint)
            return static_cast<uint8_t>(0x80 + k);
    }
    return std::nullopt;
}

std::string cp1252FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        // A sequence that decodes to nothing, or to a code point with no byte, becomes one '?'.
        std::optional<char32_t> cp = decodeUtf8(utf8, i);
        std::optional<uint8_t> byte = cp ? unicodeToCp1252(*cp) : std::nullopt;
        out += byte ? static_cast<char>(*byte) : kReplacement;
    }
    return out;
}

std::string utf8FromCp1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
        appendUtf8(out, cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

size_t cp1252Length(std::string_view utf8) {
    return cp1252FromUtf8(utf8).size();
}

std::string cp1252Left(std::string_view utf8, size_t count) {
    std::string bytes = cp1252FromUtf8(utf8);
    // Cutting the byte string, not the UTF-8 one, makes a multi-byte character count as one, e.g.
    // "ção" with count 2 gives "çã".
    if (bytes.size() > count)
        bytes.resize(count);
    return utf8FromCp1252(bytes);
}

void fillCp1252Field(uint8_t* field, size_t size, std::string_view utf8) {
    const std::string bytes = cp1252FromUtf8(utf8);
    const size_t used = std::min(size, bytes.size());
    std::memcpy(field, bytes.data(), used);
    // The rest of the field is zeroed; when the text has size bytes or more, used equals size and
    // nothing is written past the field.
    std::memset(field + used, 0, size - used);
}

std::string readCp1252Field(const uint8_t* field, size_t size) {
    // end is field+size when there is no zero byte, so the whole field is read.
    const uint8_t* end = std::find(field, field + size, uint8_t{0});
    return utf8FromCp1252(
        std::string_view(reinterpret_cast<const char*>(field), static_cast<size_t>(end - field)));
}

}  // namespace taliv
