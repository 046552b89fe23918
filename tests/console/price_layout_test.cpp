// The description split, the centring and the colour and font lists of the price answer.
#include <gtest/gtest.h>

#include <string>

#include "console/display_choices.h"
#include "console/price_layout.h"
#include "console/window_caption.h"

namespace taliv {
namespace {

TEST(DescriptionSplit, SplitsAtTheLastBreakAmongCharacters4To25) {
    static const struct {
        const char* description;
        const char* line1;
        const char* line2;
    } cases[] = {
        // 25 characters: one line, untouched.
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY", ""},
        {"  CAFE  ", "  CAFE  ", ""},
        {"", "", ""},
        // 26 characters without a break: hard cut after 25.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXY", "Z"},
        // 19th character a space: 18 + the last 7, the space in neither line.
        {"AAAAAAAAAAAAAAAAAA BBBBBBB", "AAAAAAAAAAAAAAAAAA", "BBBBBBB"},
        // 30 characters, no break at 4..25: hard cut, the next 5 on line two.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWXY", "Z1234"},
        // "-", "." and "/" stay on both lines.
        {"ABCDEFGHIJKLMNOPQRSTU-VWXYZ12", "ABCDEFGHIJKLMNOPQRSTU-", "-VWXYZ12"},
        {"SABAO EM PO 1KG CX.12 UNIDADES", "SABAO EM PO 1KG CX.12", "UNIDADES"},
        {"ABCDEFGHIJKLMNOPQRST/UVWXYZ", "ABCDEFGHIJKLMNOPQRST/", "/UVWXYZ"},
        // A space at 25 is the last break: it vanishes from both lines.
        {"OLEO SOJA 900ML PET 20/1 LIQ", "OLEO SOJA 900ML PET 20/1", "LIQ"},
        // A break only at position 3 does not count.
        {"AB CDEFGHIJKLMNOPQRSTUVWXYZ", "AB CDEFGHIJKLMNOPQRSTUVWX", "YZ"},
        // The last break wins; the rest of a long description is not shown.
        {"CAMISA MASCULINA MANGA LONGA AZUL", "CAMISA MASCULINA MANGA", "LONGA AZUL"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
         "ABCDEFGHIJKLMNOPQRSTUVWXY", "ZABCDEFGHIJKLMNOPQRSTUVWX"},
        {"ABCDEFGHIJKLMNOPQR STUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQR",
         "STUVWXYZABCDEFGHIJKLMNOP"},
        // A space at position 25: line one loses it, line two starts after it.
        {"ABCDEFGHIJKLMNOPQRSTUVWX YZ", "ABCDEFGHIJKLMNOPQRSTUVWX", "YZ"},
    };
    for (const auto& testCase : cases) {
        const SplitDescription lines = splitDescription(testCase.description);
        EXPECT_EQ(lines.line1, testCase.line1) << testCase.description;
        EXPECT_EQ(lines.line2, testCase.line2) << testCase.description;
        EXPECT_LE(lines.line2.size(), 25u) << testCase.description;
    }
}

TEST(Centring, DescriptionAndPricePositions) {
    EXPECT_EQ(descriptionPosX(25), 24);
    EXPECT_EQ(descriptionPosX(18), 80);
    EXPECT_EQ(descriptionPosX(0), 224);
    EXPECT_EQ(pricePosX(0), 300);  // empty price
    EXPECT_EQ(pricePosX(8), 180);
    EXPECT_EQ(pricePosX(20), 0);
    EXPECT_EQ(pricePosX(23), 0);  // cut to 20 for the centring only
}

TEST(FillField, ZerosAfterTheTextNoZeroWhenFull) {
    uint8_t field[8];
    fillField(field, sizeof field, "AB");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 8), std::string("AB\0\0\0\0\0\0", 8));
    fillField(field, sizeof field, "ABCDEFGHIJ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 8), "ABCDEFGH");
}

TEST(WithoutLineBreaks, RemovesEveryCarriageReturnAndLineFeed) {
    EXPECT_EQ(withoutLineBreaks("\r\n789\r1\n23\r\n"), "789123");
}

TEST(ConverteCor, EveryListPositionAndOutside) {
    const int16_t expectedCodes[] = {256, 268, 270, 263, 258, 257, 260,
                                     259, 261, 265, 264, 271, 267};
    for (int16_t i = 0; i < 13; ++i)
        EXPECT_EQ(ConverteCor(i), expectedCodes[i]) << i;
    EXPECT_EQ(ConverteCor(-1), 0);
    EXPECT_EQ(ConverteCor(13), 0);
    EXPECT_STREQ(colourNames()[2], "ÀGUA");
    EXPECT_STREQ(colourNames()[kDefaultTextColourIndex], "AZUL MARINHO");
    EXPECT_STREQ(colourNames()[kDefaultBackColourIndex], "BRANCO");
}

TEST(FontNames, SeventyFiveEntriesWithVeraAt72) {
    EXPECT_EQ(fontNames().size(), 75u);
    EXPECT_STREQ(fontNames()[0], "courbi.pfa");
    EXPECT_STREQ(fontNames()[5], "DejaVuSans-");
    EXPECT_STREQ(fontNames()[6], "BoldOblique.ttf");
    EXPECT_STREQ(fontNames()[kDefaultFontIndex], "Vera.ttf");
    EXPECT_STREQ(fontNames()[74], "LUMOS.TTF");
}

TEST(MainCaption, MinorTwoDigitsRevisionThree) {
    EXPECT_EQ(mainCaption(10, 4, 2), "Servidor Taliv TC506M - v10.04.002");
    EXPECT_EQ(mainCaption(9, 12, 345), "Servidor Taliv TC506M - v9.12.345");
}

}  // namespace
}  // namespace taliv
