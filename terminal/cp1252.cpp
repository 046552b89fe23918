/*
 * Converts between Windows-1252 bytes and UTF-8 using one table for bytes 0x80..0x9F; every other
 * byte stands for the code point of the same value. Decoding turns the five unmapped bytes into
 * U+FFFD. Encoding decodes each UTF-8 sequence by hand and passes through unchanged any byte that
 * does not start a complete, well-formed sequence.
 */
#include "cp1252.h"

#include <cstdint>

namespace tc506m {
namespace {

// 0x80..0x9F; 0 marks the five bytes with no character.
constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// This writes at most three bytes, which covers up to U+FFFF: enough for the table and for U+FFFD.
// Example: U+00E9 gives C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<std::uint8_t>(ch);
        // Only this range goes through the table; bytes 0x00..0x7F and 0xA0..0xFF keep their value
        // as code points.
        if (b >= 0x80 && b < 0xA0) {
            appendUtf8(out, kHigh[b - 0x80] ? kHigh[b - 0x80] : U'\uFFFD');
        } else {
            appendUtf8(out, b);
        }
    }
    return out;
}

std::string utf8ToCp1252(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        // The sequence length comes from the lead byte alone; ASCII bytes and stray continuation
        // bytes (below 0xC0) get 0 and are copied.
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        // A sequence that would run past the end is not decoded; its lead byte is copied as it is.
        if (extra == 0 || i + extra >= text.size()) {
            out.push_back(text[i++]);
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F for one extra byte, 0x0F for two and
        // 0x07 for three.
        char32_t c = b & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<std::uint8_t>(text[i + k]);
            if ((cont & 0xC0) != 0x80)
                valid = false;
            c = (c << 6) | (cont & 0x3F);
        }
        if (!valid) {
            // Only the lead byte is consumed, so the bytes after it are looked at again on the
            // next pass.
            out.push_back(text[i++]);
            continue;
        }
        i += extra + 1;
        // Code points 0xA0..0xFF map to the byte of the same value; any other code point is looked
        // up in the table, and if it is not found it becomes '?'.
        if (c >= 0xA0 && c <= 0xFF) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            if (kHigh[k] == c)
                mapped = static_cast<char>(0x80 + k);
        }
        out.push_back(mapped);
    }
    return out;
}

}  // namespace tc506m
