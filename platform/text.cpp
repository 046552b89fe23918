/*
 * Text routines on UTF-8 strings: case mapping, ASCII case folding and comparison, trimming, and
 * Len, Left and Mid counted in characters. Positions advance with utf8CharLength, so lengths and
 * offsets are in characters rather than bytes. Case mapping decodes each character, maps it and
 * encodes it again.
 */
#include "platform/text.h"

#include <algorithm>

#include "platform/utf8.h"

namespace taliv {

namespace {

// Byte offset of the character that follows the first `count` ones; the text's size when it
// has fewer.
size_t byteOffset(std::string_view t, size_t count) {
    size_t pos = 0;
    // Stops at the end of the text, so a count past its length gives the text's size.
    while (count > 0 && pos < t.size()) {
        pos += utf8CharLength(t, pos);
        --count;
    }
    return pos;
}

// Maps every well-formed character of a UTF-8 text; malformed bytes are kept as they are.
template <typename Map>
std::string mapCharacters(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        // A byte that does not begin a well-formed character is copied unchanged.
        if (const std::optional<char32_t> c = decodeUtf8(text, pos))
            appendUtf8(out, map(*c));
        else
            out += text[start];
    }
    return out;
}

}  // namespace

char32_t upperCase(char32_t c) {
    // ASCII letters and the Latin-1 letters from à to þ move down by 0x20 to their capitals; 0xF7
    // (÷) is skipped.
    if (c >= U'a' && c <= U'z')
        return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    // These letters have capitals outside that block: ÿ maps to U+0178, and š, œ and ž each sit
    // one code above their capitals.
    switch (c) {
        case 0xFF:
            return 0x178;  // ÿ
        case 0x161:        // š
        case 0x153:        // œ
        case 0x17E:        // ž
            return c - 1;
        default:
            return c;
    }
}

char32_t lowerCase(char32_t c) {
    if (c >= U'A' && c <= U'Z')
        return c + 0x20;
    // Mirrors upperCase: À to Þ, except 0xD7 (×), move up by 0x20.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    switch (c) {
        case 0x178:
            return 0xFF;  // Ÿ
        case 0x160:       // Š
        case 0x152:       // Œ
        case 0x17D:       // Ž
            return c + 1;
        default:
            return c;
    }
}

std::string UCase(std::string_view text) {
    return mapCharacters(text, upperCase);
}

std::string LCase(std::string_view text) {
    return mapCharacters(text, lowerCase);
}

char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c;
}

std::string upperAscii(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return upperAscii(c); });
    return out;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) { return lowerAscii(c); });
    return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Compares byte by byte with ASCII folding only, so accented letters must match exactly, and
    // texts of different sizes are never equal.
    return std::ranges::equal(a, b, [](char x, char y) { return upperAscii(x) == upperAscii(y); });
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool isWhiteSpace(char c) {
    return kWhiteSpace.find(c) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const size_t start = text.find_first_not_of(blanks);
    // A text made only of blanks gives an empty view.
    if (start == std::string_view::npos)
        return {};
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

std::string Trim(std::string_view text) {
    return std::string(trimmed(text, kSpace));
}

size_t Len(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); pos += utf8CharLength(text, pos))
        ++n;
    return n;
}

std::string Left(std::string_view text, size_t count) {
    return std::string(text.substr(0, byteOffset(text, count)));
}

std::string Mid(std::string_view text, size_t start) {
    // Positions are 1-based and a start of 0 counts as 1; a start past the end gives an empty
    // text.
    if (start < 1)
        start = 1;
    return std::string(text.substr(byteOffset(text, start - 1)));
}

std::string Mid(std::string_view text, size_t start, size_t count) {
    // Mid("abcdef", 2, 3) first takes "bcdef", then its first 3 characters, "bcd".
    return Left(Mid(text, start), count);
}

}  // namespace taliv
