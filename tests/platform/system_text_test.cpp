#include "platform/system_text.h"

#include <gtest/gtest.h>

#include <string>

namespace taliv {
namespace {

// The C library's messages with accents, as they come in the code set of the locale, cross the
// link library's boundary as CP1252 bytes; the console reads them back as written.
TEST(SystemText, MessagesWithAccentsBecomeCp1252) {
    static const struct {
        const char* codeSet;
        std::string text;
        std::string cp1252;
    } cases[] = {
        {"UTF-8", "Endereço já em uso", "Endere\xe7o j\xe1 em uso"},
        {"UTF-8", "Permissão negada", "Permiss\xe3o negada"},
        {"UTF-8", "Arquivo ou diretório inexistente", "Arquivo ou diret\xf3rio inexistente"},
        {"UTF-8", "Não é possível atribuir o endereço requisitado",
         "N\xe3o \xe9 poss\xedvel atribuir o endere\xe7o requisitado"},
        {"UTF-8", "€ «Ç»", "\x80 \xab\xc7\xbb"},
        {"ISO-8859-1", "Endere\xe7o j\xe1 em uso", "Endere\xe7o j\xe1 em uso"},
        {"ANSI_X3.4-1968", "Address already in use", "Address already in use"},
        // Nothing near in CP1252, a byte that is no UTF-8, an unknown code set: '?' stands in.
        {"UTF-8", "漢 x", "? x"},
        {"UTF-8", "a\xc3(b", "a?(b"},
        {"NO-SUCH-CODE-SET", "ação", "a????o"},  // each byte past ASCII
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp1252FromSystemText(c.text, c.codeSet), c.cp1252) << c.codeSet << " " << c.text;
}

TEST(SystemText, ConversionBetweenCodeSets) {
    EXPECT_EQ(convertCodeSet("Endere\xe7o", "ISO-8859-1", "UTF-8"), "Endereço");
    EXPECT_EQ(convertCodeSet("a\xc3(b", "UTF-8", "ISO-8859-1"), std::nullopt);
    EXPECT_EQ(convertCodeSet("x", "NO-SUCH-CODE-SET", "UTF-8"), std::nullopt);
    const std::string longText(5000, 'a');
    EXPECT_EQ(convertCodeSet(longText + "ç", "UTF-8", "ISO-8859-1"), longText + "\xe7");
}

}  // namespace
}  // namespace taliv
