// Peer text made visible: each control becomes an escape, everything else passes unchanged.
#include <gtest/gtest.h>

#include "console/visible_text.h"

namespace taliv {
namespace {

TEST(VisibleText, EscapesControlsAndLineBreaksOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"7891000100103", "7891000100103"},
        {"a\r\nb", "a\\r\\nb"},
        {"\x1b[2J", "\\x1b[2J"},
        {"\t\x7f\x01", "\\t\\x7f\\x01"},
        {"INT_MEM\\promo.jpg", "INT_MEM\\promo.jpg"},  // backslashes are not doubled
        {"Produto não encontrado: ABÇ€", "Produto não encontrado: ABÇ€"},
        {"\xc2\x85x\xc2\x9f", "\\x85x\\x9f"},  // C1 controls (NEL...)
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         "a\\u2028b\\u2029"},
        {"\xe2\x80\xa6", "\xe2\x80\xa6"},  // "…" stays
        {"end\xc2", "end\xc2"},            // a cut sequence passes as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(visibleText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace taliv
