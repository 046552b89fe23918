/*
 * Converts between UTF-8 bytes and code points one character at a time: decodeUtf8 validates and
 * decodes, appendUtf8 encodes, and utf8CharLength measures a character by decoding it into a
 * scratch index.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace taliv {

// Decodes one UTF-8 character at `i`, advancing `i`; nullopt for a malformed sequence (one byte
// is consumed so that the next call resynchronises).
std::optional<char32_t> decodeUtf8(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length;
    char32_t cp;
    char32_t minimum;
    // The lead byte sets the length and the payload bits it carries: 110xxxxx starts 2 bytes,
    // 1110xxxx 3, 11110xxx 4; a continuation byte, or 0xF8 and above, as lead falls to the else
    // branch.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return std::nullopt;
    }
    // A sequence that runs past the end of the text is malformed, and only its lead byte is
    // consumed.
    if (i + length > text.size()) {
        ++i;
        return std::nullopt;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Rejects overlong forms and UTF-16 surrogate values: e.g. C0 80 decodes to 0, which is below
    // the 2-byte minimum of 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += length;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t utf8CharLength(std::string_view text, size_t pos) {
    size_t next = pos;
    return decodeUtf8(text, next) ? next - pos : 1;
}

}  // namespace taliv
