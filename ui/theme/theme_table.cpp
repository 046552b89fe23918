#include "ui/theme/theme_table.h"

#include <algorithm>
#include <array>

namespace taliv::theme {

namespace {

constexpr std::array<ThemeEntry, 12> kTemas = {{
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
constexpr ThemeEntry kOutroTema = {0, "", "", "", 2, 0};

struct ColourByTheme {
    std::array<int32_t, 4> codigos;
    uint32_t cor;
};
constexpr std::array<ColourByTheme, 2> kCoresLinhaImpar = {{
    {{2892, 2897, 0, 0}, 15066597},        // 0xE5E5E5
    {{2891, 2893, 2896, 2899}, 15658218},  // 0xEEECEA
}};
constexpr uint32_t kCorLinhaImparOutros = 16575196;  // 0xFCEADC

struct StyleByRange {
    int32_t de;
    int32_t ate;
    ControlStyle estilo;
};
constexpr std::array<StyleByRange, 5> kEstilosControles = {{
    {2890, 2893, {6, 12, 65535}},
    {2895, 2897, {6, 12, 65535}},
    {2899, 2899, {12, 14, 2048}},
    {2902, 2902, {4, 0, 1}},
    {2903, 2903, {5, 0, 65535}},
}};
constexpr ControlStyle kEstiloControlesOutros = {1, 0, 1};

}  // namespace

const ThemeEntry& EntradaDoTema(int32_t codigo) {
    for (const ThemeEntry& entrada : kTemas) {
        if (entrada.codigo == codigo)
            return entrada;
    }
    return kOutroTema;
}

uint32_t CorLinhaImparDoTema(int32_t codigo) {
    for (const ColourByTheme& linha : kCoresLinhaImpar) {
        if (codigo != 0 && std::ranges::find(linha.codigos, codigo) != linha.codigos.end())
            return linha.cor;
    }
    return kCorLinhaImparOutros;
}

ControlStyle EstiloControlesDoTema(int32_t codigo) {
    for (const StyleByRange& faixa : kEstilosControles) {
        if (codigo >= faixa.de && codigo <= faixa.ate)
            return faixa.estilo;
    }
    return kEstiloControlesOutros;
}

uint32_t CorFundoDoTema(int32_t codigo) {
    return codigo == kTemaPadrao ? kBranco : kFaceBotao;
}

}  // namespace taliv::theme

namespace taliv {

std::string NomeTema(int32_t codigo) {
    return std::string(theme::EntradaDoTema(codigo).nome);
}

std::string ArquivoTema(int32_t codigo) {
    const std::string_view arquivo = theme::EntradaDoTema(codigo).arquivo;
    const size_t barra = arquivo.find_last_of("\\/");
    return std::string(barra == std::string_view::npos ? arquivo : arquivo.substr(barra + 1));
}

}  // namespace taliv
