/*
 * Converts UTF-16 code units to UTF-8, joining each valid surrogate pair into one code point and
 * writing any lone surrogate as U+FFFD.
 */
#include "db/engine/odbc/utf16.h"

#include "platform/utf8.h"

namespace taliv::dao::odbc {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // A pair such as D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low
            // unit is consumed here by the ++i below.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace taliv::dao::odbc
