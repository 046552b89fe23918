// The theme tables: names, files, styles and colours per theme code.
#include <gtest/gtest.h>

#include "ui/theme/theme_table.h"

namespace taliv {
namespace {

TEST(TabelaTemas, EntryOfEveryCode) {
    const struct {
        int32_t codigo;
        const char* nome;
        const char* arquivo;
        const char* secao;
        int32_t estilo;
        int32_t ribbon;
        uint32_t linhaImpar;
    } casos[] = {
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
    for (const auto& c : casos) {
        const theme::ThemeEntry& e = theme::EntradaDoTema(c.codigo);
        EXPECT_EQ(NomeTema(c.codigo), c.nome) << c.codigo;
        EXPECT_EQ(ArquivoTema(c.codigo), c.arquivo) << c.codigo;
        EXPECT_EQ(e.secao, c.secao) << c.codigo;
        EXPECT_EQ(e.estilo, c.estilo) << c.codigo;
        EXPECT_EQ(e.opcaoRibbon, c.ribbon) << c.codigo;
        EXPECT_EQ(theme::CorLinhaImparDoTema(c.codigo), c.linhaImpar) << c.codigo;
    }
    EXPECT_EQ(theme::EntradaDoTema(2899).arquivo, "Dlls\\Office2013.dll");
}

TEST(TabelaTemas, ControlStylesAndBackground) {
    const struct {
        int32_t codigo;
        int32_t aparencia, estilo1, estilo2;
        uint32_t fundo;
    } casos[] = {
        {2890, 6, 12, 65535, theme::kFaceBotao}, {2893, 6, 12, 65535, theme::kFaceBotao},
        {2894, 1, 0, 1, theme::kFaceBotao},      {2895, 6, 12, 65535, theme::kFaceBotao},
        {2897, 6, 12, 65535, theme::kFaceBotao}, {2898, 1, 0, 1, theme::kFaceBotao},
        {2899, 12, 14, 2048, 0xFFFFFF},          {2900, 1, 0, 1, theme::kFaceBotao},
        {2902, 4, 0, 1, theme::kFaceBotao},      {2903, 5, 0, 65535, theme::kFaceBotao},
        {0, 1, 0, 1, theme::kFaceBotao},
    };
    for (const auto& c : casos) {
        const theme::ControlStyle e = theme::EstiloControlesDoTema(c.codigo);
        EXPECT_EQ(e.aparencia, c.aparencia) << c.codigo;
        EXPECT_EQ(e.estilo1, c.estilo1) << c.codigo;
        EXPECT_EQ(e.estilo2, c.estilo2) << c.codigo;
        EXPECT_EQ(theme::CorFundoDoTema(c.codigo), c.fundo) << c.codigo;
    }
}

}  // namespace
}  // namespace taliv
