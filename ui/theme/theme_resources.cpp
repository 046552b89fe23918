/*
 * Parses theme resource text into named sections, each collecting palette pairs and style-sheet
 * lines in file order, and finds sections by name. readThemeResourceFile reads the whole file and
 * hands it to readThemeResources, which stops at the first bad line and returns no sections at
 * all, with the line number and reason in the error text.
 */
#include "ui/theme/theme_resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/modulo.h"
#include "platform/text.h"

namespace taliv::theme {

namespace {

// Exactly '#' and six hex digits in either case: "#FFFFFF" passes, "#FFF" and "FFFFFF" do not.
bool isHexColour(const std::string& value) {
    return value.size() == 7 && value[0] == '#' &&
           value.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
}

}  // namespace

// Built once on first call; each Paleta. key is checked against it by exact, case-sensitive name.
const std::vector<std::string>& paletteRoles() {
    static const std::vector<std::string> roles = {"Window",
                                                   "WindowText",
                                                   "Base",
                                                   "AlternateBase",
                                                   "ToolTipBase",
                                                   "ToolTipText",
                                                   "Text",
                                                   "Button",
                                                   "ButtonText",
                                                   "BrightText",
                                                   "Light",
                                                   "Midlight",
                                                   "Dark",
                                                   "Mid",
                                                   "Shadow",
                                                   "Highlight",
                                                   "HighlightedText",
                                                   "Link",
                                                   "LinkVisited",
                                                   "PlaceholderText"};
    return roles;
}

const ResourceSection* ThemeResources::Section(const std::string& name) const {
    // Linear search; with two sections of the same name the first one wins.
    for (const ResourceSection& section : sections) {
        if (equalsIgnoreCase(section.name, name))
            return &section;
    }
    return nullptr;
}

ThemeResources readThemeResources(const std::string& text, std::string& error) {
    ThemeResources resources;
    error.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    // Sets the error and returns an empty result, so the sections read before the bad line are
    // dropped.
    auto fail = [&](const std::string& reason) {
        error = "linha " + std::to_string(number) + ": " + reason;
        return ThemeResources{};
    };
    while (std::getline(lines, line)) {
        // Counts blank and comment lines too, so the number in an error matches the line's
        // position in the text.
        ++number;
        line = std::string(trimmed(line));
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[') {
            // Needs both brackets and at least one character between them: "[]" is refused; the
            // name between the brackets is trimmed.
            if (line.back() != ']' || line.size() < 3)
                return fail("nome de seção inválido");
            resources.sections.push_back(
                {std::string(trimmed(std::string_view(line).substr(1, line.size() - 2))), {}, {}});
            continue;
        }
        // Only the first '=' splits, so a style value may itself contain '='.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return fail("falta '='");
        if (resources.sections.empty())
            return fail("valor fora de uma seção");
        ResourceSection& section = resources.sections.back();
        const std::string key(trimmed(std::string_view(line).substr(0, equals)));
        const std::string value(trimmed(std::string_view(line).substr(equals + 1)));
        if (key == "Estilo") {
            // Each Estilo line adds one line to the style sheet, so a rule can span several lines.
            section.styleSheet += value + "\n";
        } else if (key.starts_with("Paleta.")) {
            // Drops the 7 characters of "Paleta.": "Paleta.Window" gives role "Window".
            const std::string role = key.substr(7);
            if (std::ranges::find(paletteRoles(), role) == paletteRoles().end())
                return fail("papel de cor desconhecido: " + role);
            if (!isHexColour(value))
                return fail("cor inválida: " + value);
            section.palette.emplace_back(role, value);
        } else {
            return fail("chave desconhecida: " + key);
        }
    }
    return resources;
}

ThemeResources readThemeResourceFile(const std::string& path, std::string& error) {
    std::ifstream file(nativePath(path), std::ios::binary);
    if (!file) {
        error = "não foi possível ler o arquivo";
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return readThemeResources(text.str(), error);
}

}  // namespace taliv::theme
