// Outside text made visible: each control becomes an escape, everything else passes unchanged;
// backslashes doubled only where the output must read back.
#include "platform/visible_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/utf8.h"

namespace taliv {
namespace {

using namespace std::string_literals;

TEST(VisibleText, EscapesControlsAndLineBreaksOnly) {
    const struct {
        std::string in;
        std::string kept;     // Backslash::Keep
        std::string doubled;  // Backslash::Double
    } cases[] = {
        {"7891000100103", "7891000100103", "7891000100103"},
        {"a\r\nb", "a\\r\\nb", "a\\r\\nb"},
        {"\x1b[2J", "\\x1b[2J", "\\x1b[2J"},
        {"\t\x7f\x01\x1f", "\\t\\x7f\\x01\\x1f", "\\t\\x7f\\x01\\x1f"},
        {"a\0b\v\f"s, "a\\x00b\\x0b\\x0c", "a\\x00b\\x0b\\x0c"},
        {"INT_MEM\\promo.jpg", "INT_MEM\\promo.jpg", "INT_MEM\\\\promo.jpg"},
        {"\\x1b", "\\x1b", "\\\\x1b"},  // only the doubled form tells it from an escaped ESC
        {"Produto não encontrado: ABÇ€", "Produto não encontrado: ABÇ€",
         "Produto não encontrado: ABÇ€"},
        {"\xc2\x85x\xc2\x9f", "\\x85x\\x9f", "\\x85x\\x9f"},        // C1 controls (NEL...)
        {"\xc2\xa0|\xc2\x80", "\xc2\xa0|\\x80", "\xc2\xa0|\\x80"},  // no-break space stays
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\u2028b\\u2029", "a\\u2028b\\u2029"},
        {"\xe2\x80\xa6", "\xe2\x80\xa6", "\xe2\x80\xa6"},  // "…" stays
        // Malformed UTF-8: a lone byte 0x80..0x9F is a C1 control to a terminal reading bytes;
        // any other malformed byte passes as it is.
        {"\x9b"
         "2J",
         "\\x9b2J", "\\x9b2J"},
        {"end\xc2", "end\xc2", "end\xc2"},                   // a cut sequence
        {"\xc0\x8a", "\xc0\\x8a", "\xc0\\x8a"},              // an overlong LF is no line break
        {"\xed\xa0\x80", "\xed\xa0\\x80", "\xed\xa0\\x80"},  // a surrogate
        {"\xff\xfe", "\xff\xfe", "\xff\xfe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibleText(c.in), c.kept) << c.in;
        EXPECT_EQ(visibleText(c.in, Backslash::Double), c.doubled) << c.in;
    }
}

// Whatever comes in, no byte that a terminal obeys comes out: no C0 control, no DEL, no C1
// control byte, no line or paragraph separator.
TEST(VisibleText, NothingThatDrivesATerminalComesOut) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    for (char32_t c1 = 0x80; c1 <= 0x9f; ++c1)
        every += "\xc2"s + static_cast<char>(c1);
    every += "\xe2\x80\xa8\xe2\x80\xa9";
    for (const Backslash backslash : {Backslash::Keep, Backslash::Double}) {
        const std::string out = visibleText(every, backslash);
        for (size_t i = 0; i < out.size();) {
            const size_t at = i;
            const std::optional<char32_t> c = decodeUtf8(out, i);
            const char32_t code = c ? *c : static_cast<unsigned char>(out[at]);
            EXPECT_FALSE(code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 ||
                         code == 0x2029)
                << "U+" << std::hex << static_cast<unsigned>(code) << " at " << std::dec << at;
        }
    }
}

}  // namespace
}  // namespace taliv
