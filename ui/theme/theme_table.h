// The theme tables of the suite's windows: theme code -> display name, theme file, resource
// section, command-bar style and ribbon option; the odd-row colour and the control styles chosen
// by the theme code. Plain data, no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace taliv::theme {

inline constexpr int32_t kTemaPadrao = 2899;       // "Branco 2013"
inline constexpr int32_t kTemaAlternativo = 2902;  // used when a theme file is missing
inline constexpr int32_t kEstiloAlternativo = 1;

// Colours are Windows colour values: 0x00BBGGRR, or 0x80000000 plus a system colour index.
inline constexpr uint32_t kBranco = 0xFFFFFF;
inline constexpr uint32_t kFaceBotao = 0x8000000F;
inline constexpr uint32_t kSombraBotao = 0x80000010;

struct ThemeEntry {
    int32_t codigo;
    std::string_view nome;     // display name, empty for none
    std::string_view arquivo;  // theme file relative to the current folder, empty for none
    std::string_view secao;    // section of the theme file
    int32_t estilo;            // visual style number of the command bars
    int32_t opcaoRibbon;
};

struct ControlStyle {
    int32_t aparencia;
    int32_t estilo1;
    int32_t estilo2;
};

// The entry of a code; codes outside the table get the entry "any other" (code 0 there).
const ThemeEntry& EntradaDoTema(int32_t codigo);
// Background colour of odd rows of grids for a theme code.
uint32_t CorLinhaImparDoTema(int32_t codigo);
// Appearance and the two style values of the control pass for a theme code.
ControlStyle EstiloControlesDoTema(int32_t codigo);
// Background colour B of the control pass: white for 2899, else the button face.
uint32_t CorFundoDoTema(int32_t codigo);

}  // namespace taliv::theme

namespace taliv {

// The display name of a theme code ("Branco 2013"), or the empty text.
std::string NomeTema(int32_t codigo);
// The theme file name without its folder ("Office2013.dll"), or the empty text.
std::string ArquivoTema(int32_t codigo);

}  // namespace taliv
