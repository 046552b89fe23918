// Theme resource files: the format, its errors, and the files the build places in Dlls.
#include <gtest/gtest.h>

#include <string>

#include "ui/theme/theme_resources.h"
#include "ui/theme/theme_table.h"

namespace taliv::theme {
namespace {

// The reader accepts "#" and ";" comment lines, leading blanks, CRLF line ends, and spaces around
// '=' or none.
TEST(ThemeResources, SectionsWithPaletteAndStyleSheet) {
    std::string error;
    const ThemeResources r = readThemeResources(
        "# themes\n"
        "[Office2013White.ini]\n"
        "  Paleta.Window = #FFFFFF\r\n"
        "Estilo = QMenuBar { background: #FFFFFF; }\n"
        "; a comment\n"
        "Estilo = QMenu { color: #444444; }\n"
        "[Outra.ini]\n"
        "Paleta.Highlight=#cde6f7\n",
        error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(r.sections.size(), 2u);
    // Section lookup ignores case: "office2013white.INI" finds "[Office2013White.ini]".
    const ResourceSection* white = r.Section("office2013white.INI");
    ASSERT_NE(white, nullptr);
    // The "Paleta." prefix is dropped and the rest is kept as the colour role name.
    EXPECT_EQ(white->palette,
              (std::vector<std::pair<std::string, std::string>>{{"Window", "#FFFFFF"}}));
    // Each Estilo value is appended in file order, each followed by a newline.
    EXPECT_EQ(white->styleSheet, "QMenuBar { background: #FFFFFF; }\nQMenu { color: #444444; }\n");
    // Lower-case hex digits are accepted as a colour.
    EXPECT_EQ(r.Section("Outra.ini")->palette.front().second, "#cde6f7");
    EXPECT_EQ(r.Section("Office2010Blue.ini"), nullptr);
}

TEST(ThemeResources, MalformedLineThemesNothing) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Paleta.Window = #FFFFFF\n", "linha 1: valor fora de uma seção"},
        {"[A]\nPaleta.Janela = #FFFFFF\n", "linha 2: papel de cor desconhecido: Janela"},
        {"[A]\nPaleta.Window = white\n", "linha 2: cor inválida: white"},
        {"[A]\nPaleta.Window = #FFFFF\n", "linha 2: cor inválida: #FFFFF"},
        {"[A]\n\nFonte = Arial\n", "linha 3: chave desconhecida: Fonte"},
        {"[A]\nEstilo QMenuBar {}\n", "linha 2: falta '='"},
        {"[A\n", "linha 1: nome de seção inválido"},
        {"[]\n", "linha 1: nome de seção inválido"},
    };
    for (const auto& c : cases) {
        std::string error;
        const ThemeResources r = readThemeResources(c.text, error);
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(r.sections.empty()) << c.text;
    }
    std::string error;
    // A file that cannot be read gives an error rather than an empty result.
    readThemeResourceFile("/nao/existe/Office2013.dll", error);
    EXPECT_EQ(error, "não foi possível ler o arquivo");
}

// Every theme of the table finds its section, with a palette and a style sheet, in the file
// the build placed in the program's Dlls folder.
TEST(ThemeResources, BuiltFilesHoldEverySectionOfTheTable) {
    // 2890 to 2903 is the span of the table; codes without a file (such as 2894, 2898 and 2900 to
    // 2903) have no section to check.
    for (int32_t code = 2890; code <= 2903; ++code) {
        const ThemeEntry& entry = themeEntry(code);
        if (entry.file.empty())
            continue;
        std::string error;
        const ThemeResources r = readThemeResourceFile(
            std::string(THEME_DLLS_DIR) + "/" + std::string(entry.file.substr(5)), error);
        ASSERT_EQ(error, "") << entry.file;
        const ResourceSection* section = r.Section(std::string(entry.section));
        ASSERT_NE(section, nullptr) << entry.section;
        // The found section keeps the table's spelling of its name.
        EXPECT_EQ(section->name, entry.section);
        EXPECT_FALSE(section->palette.empty()) << entry.section;
        // Each built style sheet must style QMenuBar.
        EXPECT_NE(section->styleSheet.find("QMenuBar"), std::string::npos) << entry.section;
    }
}

}  // namespace
}  // namespace taliv::theme
