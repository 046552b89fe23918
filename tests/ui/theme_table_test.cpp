// The theme tables: names, files, styles and colours per theme code.
#include <gtest/gtest.h>

#include "ui/theme/theme_table.h"

namespace taliv {
namespace {

// Codes with no entry (2894, 2898, 0, -5) all get empty texts, style 2, ribbon option 0 and
// 0xFCEADC; 2902 and 2903 have a name but no file; 2900 and 2901 set the ribbon option without a
// name.
TEST(ThemeTable, EntryOfEveryCode) {
    const struct {
        int32_t code;
        const char* name;
        const char* file;
        const char* section;
        int32_t style;
        int32_t ribbon;
        uint32_t oddRow;
    } cases[] = {
        {2890, "Azul 2007", "Office2007.dll", "Office2007Blue.ini", 6, 0, 0xFCEADC},
        {2891, "Prata 2007", "Office2007.dll", "Office2007Silver.ini", 6, 0, 0xEEECEA},
        {2892, "Preto 2007", "Office2007.dll", "Office2007Black.ini", 6, 0, 0xE5E5E5},
        {2893, "Aqua 2007", "Office2007.dll", "Office2007Aqua.ini", 6, 0, 0xEEECEA},
        {2894, "", "", "", 2, 0, 0xFCEADC},  // no entry
        {2895, "Azul 2010", "Office2010.dll", "Office2010Blue.ini", 6, 1, 0xFCEADC},
        {2896, "Prata 2010", "Office2010.dll", "Office2010Silver.ini", 6, 1, 0xEEECEA},
        {2897, "Preto 2010", "Office2010.dll", "Office2010Black.ini", 6, 1, 0xE5E5E5},
        {2898, "", "", "", 2, 0, 0xFCEADC},  // no entry
        {2899, "Branco 2013", "Office2013.dll", "Office2013White.ini", 12, 1, 0xEEECEA},
        {2900, "", "", "", 3, 1, 0xFCEADC},
        {2901, "", "", "", 0, 1, 0xFCEADC},
        {2902, "Azul 2003", "", "", 1, 1, 0xFCEADC},
        {2903, "Azul 2003", "", "", 2, 1, 0xFCEADC},
        {0, "", "", "", 2, 0, 0xFCEADC},
        {-5, "", "", "", 2, 0, 0xFCEADC},
    };
    for (const auto& c : cases) {
        const theme::ThemeEntry& e = theme::themeEntry(c.code);
        // NomeTema and ArquivoTema give the bare name and file, while entry.file keeps the folder
        // prefix checked below.
        EXPECT_EQ(NomeTema(c.code), c.name) << c.code;
        EXPECT_EQ(ArquivoTema(c.code), c.file) << c.code;
        EXPECT_EQ(e.section, c.section) << c.code;
        EXPECT_EQ(e.style, c.style) << c.code;
        EXPECT_EQ(e.ribbonOption, c.ribbon) << c.code;
        // The odd-row colour follows the colour scheme rather than the year: blue 0xFCEADC,
        // silver, aqua and white 0xEEECEA, black 0xE5E5E5.
        EXPECT_EQ(theme::oddRowColour(c.code), c.oddRow) << c.code;
    }
    EXPECT_EQ(theme::themeEntry(2899).file, "Dlls\\Office2013.dll");
}

// The 2007 and 2010 themes share appearance 6 with styles 12 and 65535; codes with no entry and
// 2900 get 1, 0, 1; only 2899 has a background other than kButtonFace.
TEST(ThemeTable, ControlStylesAndBackground) {
    const struct {
        int32_t code;
        int32_t appearance, style1, style2;
        uint32_t background;
    } cases[] = {
        {2890, 6, 12, 65535, theme::kButtonFace}, {2893, 6, 12, 65535, theme::kButtonFace},
        {2894, 1, 0, 1, theme::kButtonFace},      {2895, 6, 12, 65535, theme::kButtonFace},
        {2897, 6, 12, 65535, theme::kButtonFace}, {2898, 1, 0, 1, theme::kButtonFace},
        {2899, 12, 14, 2048, 0xFFFFFF},           {2900, 1, 0, 1, theme::kButtonFace},
        {2902, 4, 0, 1, theme::kButtonFace},      {2903, 5, 0, 65535, theme::kButtonFace},
        {0, 1, 0, 1, theme::kButtonFace},
    };
    for (const auto& c : cases) {
        const theme::ControlStyle e = theme::controlStyle(c.code);
        EXPECT_EQ(e.appearance, c.appearance) << c.code;
        EXPECT_EQ(e.style1, c.style1) << c.code;
        EXPECT_EQ(e.style2, c.style2) << c.code;
        // Background comes from its own function, which the window tests also rely on for 2899's
        // 0xFFFFFF.
        EXPECT_EQ(theme::backgroundColour(c.code), c.background) << c.code;
    }
}

}  // namespace
}  // namespace taliv
