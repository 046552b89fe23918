/*
 * Escapes control characters of a UTF-8 text byte by byte so that it shows as plain text. The
 * multibyte C1 and separator sequences are matched by looking ahead.
 */
#include "console/visible_text.h"

#include <cstdio>

namespace taliv {
namespace {

std::string hexEscape(unsigned code) {
    char text[8];
    // "\x", two hex digits and the terminator fit the 8-byte buffer; ESC becomes "\x1b".
    std::snprintf(text, sizeof text, "\\x%02x", code);
    return text;
}

}  // namespace

std::string visibleText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const auto next = [&](std::size_t k) {
            // Past the end it yields 0, which matches no pattern, so a sequence cut short at the
            // end is copied as it is.
            return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0u;
        };
        if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += hexEscape(byte);
        } else if (byte == 0xc2 && next(1) >= 0x80 && next(1) <= 0x9f) {
            out += hexEscape(next(1));  // C1 control, U+0080..U+009F
            ++i;
        } else if (byte == 0xe2 && next(1) == 0x80 && (next(2) == 0xa8 || next(2) == 0xa9)) {
            out += next(2) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace taliv
