/*
 * Looks theme codes up in fixed tables: themes by exact code, odd-row colours by lists of codes
 * and control styles by inclusive code ranges, each with a value for codes not listed. NomeTema
 * and ArquivoTema expose an entry's name and bare file name.
 */
#include "ui/theme/theme_table.h"

#include <algorithm>
#include <array>

namespace taliv::theme {

namespace {

constexpr std::array<ThemeEntry, 12> kThemes = {{
    {2890, "Azul 2007", "Dlls\\Office2007.dll", "Office2007Blue.ini", 6, 0},
    {2891, "Prata 2007", "Dlls\\Office2007.dll", "Office2007Silver.ini", 6, 0},
    {2892, "Preto 2007", "Dlls\\Office2007.dll", "Office2007Black.ini", 6, 0},
    {2893, "Aqua 2007", "Dlls\\Office2007.dll", "Office2007Aqua.ini", 6, 0},
    {2895, "Azul 2010", "Dlls\\Office2010.dll", "Office2010Blue.ini", 6, 1},
    {2896, "Prata 2010", "Dlls\\Office2010.dll", "Office2010Silver.ini", 6, 1},
    {2897, "Preto 2010", "Dlls\\Office2010.dll", "Office2010Black.ini", 6, 1},
    {2899, "Branco 2013", "Dlls\\Office2013.dll", "Office2013White.ini", 12, 1},
    {2900, "", "", "", 3, 1},
    {2901, "", "", "", 0, 1},
    {2902, "Azul 2003", "", "", 1, 1},
    {2903, "Azul 2003", "", "", 2, 1},
}};
// Returned for unknown codes: empty name and file and style 2, so CarregarTema loads no resources
// for them.
constexpr ThemeEntry kOtherTheme = {0, "", "", "", 2, 0};

struct ColourByTheme {
    std::array<int32_t, 4> codes;
    uint32_t colour;
};
// Zero slots only pad the first list; oddRowColour skips code 0 so it cannot match them and falls
// to the default colour.
constexpr std::array<ColourByTheme, 2> kOddRowColours = {{
    {{2892, 2897, 0, 0}, 15066597},        // 0xE5E5E5
    {{2891, 2893, 2896, 2899}, 15658218},  // 0xEEECEA
}};
constexpr uint32_t kOddRowColourOthers = 16575196;  // 0xFCEADC

struct StyleByRange {
    int32_t from;
    int32_t to;
    ControlStyle style;
};
// Ranges are inclusive; codes in the gaps, such as 2894, 2898, 2900 and 2901, get
// kControlStyleOthers.
constexpr std::array<StyleByRange, 5> kControlStyles = {{
    {2890, 2893, {6, 12, 65535}},
    {2895, 2897, {6, 12, 65535}},
    {2899, 2899, {12, 14, 2048}},
    {2902, 2902, {4, 0, 1}},
    {2903, 2903, {5, 0, 65535}},
}};
constexpr ControlStyle kControlStyleOthers = {1, 0, 1};

}  // namespace

const ThemeEntry& themeEntry(int32_t code) {
    for (const ThemeEntry& entry : kThemes) {
        if (entry.code == code)
            return entry;
    }
    return kOtherTheme;
}

uint32_t oddRowColour(int32_t code) {
    for (const ColourByTheme& line : kOddRowColours) {
        // Example: 2896 is in the second list and gets 15658218; 2890 is in neither and gets
        // 16575196.
        if (code != 0 && std::ranges::find(line.codes, code) != line.codes.end())
            return line.colour;
    }
    return kOddRowColourOthers;
}

ControlStyle controlStyle(int32_t code) {
    for (const StyleByRange& range : kControlStyles) {
        if (code >= range.from && code <= range.to)
            return range.style;
    }
    return kControlStyleOthers;
}

uint32_t backgroundColour(int32_t code) {
    return code == kDefaultTheme ? kWhite : kButtonFace;
}

}  // namespace taliv::theme

namespace taliv {

std::string NomeTema(int32_t code) {
    return std::string(theme::themeEntry(code).name);
}

std::string ArquivoTema(int32_t code) {
    const std::string_view file = theme::themeEntry(code).file;
    // Cuts after the last '\' or '/': "Dlls\Office2013.dll" gives "Office2013.dll"; an entry
    // without a file gives the empty text.
    const size_t slash = file.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? file : file.substr(slash + 1));
}

}  // namespace taliv
