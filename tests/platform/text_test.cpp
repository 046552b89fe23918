#include <gtest/gtest.h>

#include "platform/text.h"

namespace taliv::lookup {
namespace {

TEST(TextoVbTest, CountsCharactersNotBytes) {
    EXPECT_EQ(Len("balcão"), 6u);
    EXPECT_EQ(UCase("balcão ç ÿ x1"), "BALCÃO Ç Ÿ X1");
    EXPECT_EQ(Left("ção123", 2), "çã");
    EXPECT_EQ(Mid("çãoABC", 4, 2), "AB");
    EXPECT_EQ(Mid("çãoABC", 3), "oABC");
    EXPECT_EQ(Mid("AB", 5), "");
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Len("a\xff"), 2u);  // a stray byte counts as one character
}

}  // namespace
}  // namespace taliv::lookup
