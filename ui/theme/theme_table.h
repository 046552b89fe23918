// The theme tables of the suite's windows: theme code -> display name, theme file, resource
// section, command-bar style and ribbon option; the odd-row colour and the control styles chosen
// by the theme code. Plain data, no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace taliv::theme {

inline constexpr int32_t kDefaultTheme = 2899;   // "Branco 2013"
inline constexpr int32_t kFallbackTheme = 2902;  // used when a theme file is missing
inline constexpr int32_t kFallbackStyle = 1;

// Colours are Windows colour values: 0x00BBGGRR, or 0x80000000 plus a system colour index.
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kButtonFace = 0x8000000F;
inline constexpr uint32_t kButtonShadow = 0x80000010;

struct ThemeEntry {
    int32_t code;
    std::string_view name;     // display name, empty for none
    std::string_view file;     // theme file relative to the current folder, empty for none
    std::string_view section;  // section of the theme file
    int32_t style;             // visual style number of the command bars
    int32_t ribbonOption;
};

struct ControlStyle {
    int32_t appearance;
    int32_t style1;
    int32_t style2;
};

// The entry of a code; codes outside the table get the entry "any other" (code 0 there).
const ThemeEntry& themeEntry(int32_t code);
// Background colour of odd rows of grids for a theme code.
uint32_t oddRowColour(int32_t code);
// Appearance and the two style values of the control pass for a theme code.
ControlStyle controlStyle(int32_t code);
// Background colour B of the control pass: white for 2899, else the button face.
uint32_t backgroundColour(int32_t code);

}  // namespace taliv::theme

namespace taliv {

// The display name of a theme code ("Branco 2013"), or the empty text.
std::string NomeTema(int32_t code);
// The theme file name without its folder ("Office2013.dll"), or the empty text.
std::string ArquivoTema(int32_t code);

}  // namespace taliv
