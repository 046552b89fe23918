/*
 * Tests the conversions between Windows-1252 bytes and UTF-8. It covers round trips for every
 * byte, spot checks of the decoding table, turning unmappable or malformed UTF-8 into '?', and
 * counting and cutting by characters. It also checks reading and writing fixed 128-byte record
 * fields: the writer must zero-pad and truncate, and the reader must stop at the first zero byte.
 */
#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <cstring>

namespace taliv {
namespace {

// Covers all 256 byte values, both as one-byte strings through UTF-8 and as single code points, so
// no byte may be lost or merged with another.
TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = utf8FromCp1252(byte);
        EXPECT_EQ(cp1252FromUtf8(utf8), byte) << "byte " << b;
        EXPECT_EQ(unicodeToCp1252(cp1252ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
    }
}

// Each case pins one byte to its expected code point and UTF-8 text, so a wrong entry in either
// direction of the table shows up.
TEST(Cp1252, DecodesTheWindowsTable) {
    static const struct {
        uint8_t byte;
        char32_t codePoint;
        const char* utf8;
    } cases[] = {
        {0x41, U'A', "A"},          {0x80, 0x20AC, "€"},        {0x81, 0x0081, "\xC2\x81"},
        {0x8D, 0x008D, "\xC2\x8D"}, {0x8F, 0x008F, "\xC2\x8F"}, {0x90, 0x0090, "\xC2\x90"},
        {0x9D, 0x009D, "\xC2\x9D"}, {0x92, 0x2019, "’"},        {0x9F, 0x0178, "Ÿ"},
        {0xA0, 0x00A0, "\xC2\xA0"}, {0xC7, 0x00C7, "Ç"},        {0xE3, 0x00E3, "ã"},
        {0xFF, 0x00FF, "ÿ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252ToUnicode(c.byte), c.codePoint) << int(c.byte);
        EXPECT_EQ(utf8FromCp1252(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
    }
}

// Each unusable unit turns into one '?'. A cut lead byte gives one, the overlong pair two, the
// three bytes of the surrogate three. A character with no byte, even one outside the Basic
// Multilingual Plane, gives a single '?'.
TEST(Cp1252, CharactersWithoutAByteAndMalformedUtf8BecomeQuestionMarks) {
    static const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"Preço R$ 1,99", "Pre\xE7o R$ 1,99"},
        {"日本", "??"},
        {"a😀b", "a?b"},
        {"\xC2\x80", "?"},        // U+0080: its byte is the euro sign's
        {"x\xC3", "x?"},          // cut sequence
        {"\xC0\xAF", "??"},       // overlong '/'
        {"\xED\xA0\x80", "???"},  // surrogate
        {"\xFF"
         "a",
         "?a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp1252FromUtf8(c.utf8), c.bytes) << c.utf8;
}

TEST(Cp1252, CountsAndCutsInCharacters) {
    // Length counts characters, not UTF-8 bytes: "ação" is 4 characters but 6 bytes.
    EXPECT_EQ(cp1252Length("ação"), 4u);
    EXPECT_EQ(cp1252Left("ação", 2), "aç");
    // Asking for more characters than the text has returns the whole text.
    EXPECT_EQ(cp1252Left("ab", 5), "ab");
}

// The field is zero-padded after shorter text and has no terminator at exactly 128 characters or
// more. It is cut by characters: 130 "ç" fill all 128 bytes with one byte each, whereas their
// UTF-8 form has 260 bytes.
TEST(Cp1252, FillsAFieldLikeARecord) {
    static const struct {
        std::string text;
        std::string expectedBytes;  // the whole 128-byte field
    } cases[] = {
        {"", std::string(128, '\0')},
        {"ÁGUA", "\xC1GUA" + std::string(124, '\0')},
        {std::string(127, 'x'), std::string(127, 'x') + '\0'},
        {std::string(128, 'x'), std::string(128, 'x')},
        {std::string(200, 'x'), std::string(128, 'x')},
        {[] {
             std::string s;
             for (int i = 0; i < 130; ++i)
                 s += "ç";
             return s;
         }(),
         std::string(128, '\xE7')},
    };
    for (const auto& c : cases) {
        uint8_t field[128];
        std::memset(field, 0x55, sizeof field);  // what was there before must not survive
        fillCp1252Field(field, c.text);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(field), sizeof field), c.expectedBytes)
            << "text of " << c.text.size() << " bytes";
    }
}

TEST(Cp1252, ReadsAFieldUpToItsFirstZeroOrItsEnd) {
    uint8_t field[8] = {'P', 0xE3, 'o', 0, 'X', 'Y', 0, 0};
    EXPECT_EQ(readCp1252Field(field), "Pão");
    // When the field has no zero byte, it is read to its end.
    const uint8_t full[4] = {'a', 0xE9, 0x80, 'z'};
    EXPECT_EQ(readCp1252Field(full), "aé€z");
    const uint8_t empty[3] = {0, 'a', 'b'};
    EXPECT_EQ(readCp1252Field(empty), "");
}

}  // namespace
}  // namespace taliv
