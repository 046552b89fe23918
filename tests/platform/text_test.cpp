#include <gtest/gtest.h>

#include <clocale>

#include "platform/text.h"

namespace taliv {
namespace {

TEST(TextTest, CountsCharactersNotBytes) {
    EXPECT_EQ(Len("balcão"), 6u);
    EXPECT_EQ(UCase("balcão ç ÿ x1"), "BALCÃO Ç Ÿ X1");
    EXPECT_EQ(Left("ção123", 2), "çã");
    EXPECT_EQ(Mid("çãoABC", 4, 2), "AB");
    EXPECT_EQ(Mid("çãoABC", 3), "oABC");
    EXPECT_EQ(Mid("AB", 5), "");
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Len("a\xff"), 2u);  // a stray byte counts as one character
}

// Every letter pair of the CP1252 repertoire maps both ways; the SQL functions, the layer's
// table-name checks and the lookup all go through this one mapping.
TEST(TextTest, CaseOfEveryCp1252Letter) {
    static const struct {
        const char* lower;
        const char* upper;
    } cases[] = {
        {"a", "A"},
        {"z", "Z"},
        {"à", "À"},
        {"é", "É"},
        {"ç", "Ç"},
        {"ñ", "Ñ"},
        {"ø", "Ø"},
        {"þ", "Þ"},
        {"š", "Š"},
        {"œ", "Œ"},
        {"ž", "Ž"},
        {"ÿ", "Ÿ"},
        {"tabela_oper", "TABELA_OPER"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UCase(c.lower), c.upper) << c.lower;
        EXPECT_EQ(LCase(c.upper), c.lower) << c.upper;
    }
}

TEST(TextTest, CaseKeepsWhatIsNotALetterPair) {
    static const struct {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"ß", "ß", "ß"},                 // no single upper-case letter
        {"÷×", "÷×", "÷×"},              // the two signs inside the Latin-1 letter ranges
        {"µ", "µ", "µ"},                 // no CP1252 upper case
        {"€ 1,50", "€ 1,50", "€ 1,50"},  // three-byte characters pass through
        {"a\xe9z", "A\xe9Z", "a\xe9z"},  // a stray byte is kept as it is
        {"\xc3", "\xc3", "\xc3"},        // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UCase(c.text), c.upper) << c.text;
        EXPECT_EQ(LCase(c.text), c.lower) << c.text;
    }
}

// Identifier comparisons touch ASCII letters only, whatever the C locale says about the bytes
// of a UTF-8 letter.
TEST(TextTest, IgnoringCaseTouchesAsciiLettersOnly) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "pt_BR.ISO-8859-1");  // when present, bytes >= 0x80 have a case
    static const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"ODBC;", "odbc;", true}, {"MSysObjects", "msysobjects", true},
        {"é", "É", false},        {"\xe9", "\xc9", false},
        {"abc", "abcd", false},   {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_TRUE(startsWithIgnoreCase("odbc;DSN=loja", "ODBC;"));
    EXPECT_FALSE(startsWithIgnoreCase("odb", "ODBC;"));
    EXPECT_EQ(upperAscii("msys\xe9ção"), "MSYS\xe9çãO");
    EXPECT_EQ(lowerAscii("PWD=É"), "pwd=É");
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(TextTest, BlankSets) {
    static const struct {
        const char* text;
        const char* spacesOnly;  // Trim
        const char* whiteSpace;  // trimmed(), for file lines and connect strings
    } cases[] = {
        {"  a b  ", "a b", "a b"},
        {"\t a \r\n", "\t a \r\n", "a"},
        {" \v\f", "\v\f", ""},
        {"   ", "", ""},
        {"", "", ""},
        {"\xa0x\xa0", "\xa0x\xa0", "\xa0x\xa0"},  // a no-break space byte is no blank
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(c.text), c.spacesOnly) << '"' << c.text << '"';
        EXPECT_EQ(trimmed(c.text), c.whiteSpace) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace taliv
