// Theme resource files ("Dlls\Office2013.dll" and its two siblings): our own text format, one
// section per colour scheme, named like the scheme's resource ("[Office2013White.ini]"). A
// section holds the palette of the command bars and their style sheet:
//
//   # comment
//   [Office2013White.ini]
//   Paleta.Window = #FFFFFF        (a QPalette colour role and a #RRGGBB colour)
//   Estilo = QMenuBar { background: #FFFFFF; }   (lines of the Qt style sheet, joined in order)
//
// No Qt here: the command bars turn the texts into a palette and a style sheet.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace taliv::theme {

struct ResourceSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> palette;  // role name, "#RRGGBB"
    std::string styleSheet;
};

struct ThemeResources {
    std::vector<ResourceSection> sections;
    // The section of that name (letter case ignored), or nullptr.
    const ResourceSection* Section(const std::string& name) const;
};

// The colour roles a section may set (the names of QPalette::ColorRole).
const std::vector<std::string>& paletteRoles();

// Reads a resource text. On a malformed line `error` tells the line and why, and the result is
// empty: a damaged file themes nothing rather than half of it.
ThemeResources readThemeResources(const std::string& text, std::string& error);
// Reads the file at `path` ('\' or '/'); `error` is set when it cannot be read or parsed.
ThemeResources readThemeResourceFile(const std::string& path, std::string& error);

}  // namespace taliv::theme
