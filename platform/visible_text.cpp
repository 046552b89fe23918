/*
 * Escapes control characters in UTF-8 text by decoding it one character at a time and copying the
 * original bytes of every other character.
 */
#include "platform/visible_text.h"

#include <cstdio>
#include <optional>

#include "platform/utf8.h"

namespace taliv {
namespace {

void appendHexEscape(std::string& out, unsigned code) {
    char text[8];
    // The buffer holds the four characters and the terminating zero; every code passed here is at
    // most 0x9F, so two hex digits are enough.
    std::snprintf(text, sizeof text, "\\x%02x", code);
    out += text;
}

bool isC1(unsigned code) {
    return code >= 0x80 && code <= 0x9f;
}

}  // namespace

std::string visibleText(std::string_view utf8, Backslash backslash) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const std::optional<char32_t> c = decodeUtf8(utf8, i);
        if (!c) {
            // A byte that fails to decode, e.g. a lone 0x85, is escaped only when it is in the C1
            // range; any other malformed byte is copied unchanged.
            const auto byte = static_cast<unsigned char>(utf8[start]);
            if (isC1(byte))
                appendHexEscape(out, byte);
            else
                out += utf8[start];
            continue;
        }
        switch (*c) {
            case U'\r':
                out += "\\r";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\t':
                out += "\\t";
                break;
            case U'\\':
                out += backslash == Backslash::Double ? "\\\\" : "\\";
                break;
            case U'\u2028':
                out += "\\u2028";
                break;
            case U'\u2029':
                out += "\\u2029";
                break;
            default:
                if (*c < 0x20 || *c == 0x7f || isC1(*c))
                    appendHexEscape(out, static_cast<unsigned>(*c));
                else
                    out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace taliv
