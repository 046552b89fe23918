// CarregarTema: the theme code it settles on, the command bars' style, resources and ribbon
// option, and the fallback when a theme file is missing; AtualizarTemaFuncionario's warning.
#include <QApplication>
#include <QMenuBar>
#include <fstream>
#include <vector>

#include "theme_fixture.h"
#include "ui/theme/windows_colour.h"

namespace taliv::tests {
namespace {

TEST_F(TemaTeste, ThemeCodeFilesAndFallback) {
    const struct {
        const char* caso;
        int32_t pedido;
        std::vector<const char*> arquivos;
        bool ribbon;
        int32_t codigo;     // the code after the call
        int32_t estilo;     // visual style of the bars
        const char* secao;  // resources loaded
        int opcaoRibbon;    // -1: not given
    } casos[] = {
        {"0 with Office2013.dll",
         0,
         {"Office2013.dll"},
         false,
         2899,
         12,
         "Office2013White.ini",
         -1},
        {"0 without Office2013.dll", 0, {"Office2010.dll"}, false, 2902, 1, "", -1},
        {"2895 without Office2010.dll", 2895, {"Office2013.dll"}, true, 2902, 1, "", 1},
        {"2895 with Office2010.dll",
         2895,
         {"Office2010.dll"},
         true,
         2895,
         6,
         "Office2010Blue.ini",
         1},
        {"2892 with Office2007.dll",
         2892,
         {"Office2007.dll"},
         true,
         2892,
         6,
         "Office2007Black.ini",
         0},
        {"2894 has no entry", 2894, {}, true, 2894, 2, "", 0},
        {"2898 has no entry", 2898, {}, false, 2898, 2, "", -1},
        {"2900", 2900, {}, true, 2900, 3, "", 1},
        {"2903", 2903, {}, false, 2903, 2, "", -1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        fs::remove_all(folder_ / "Dlls");
        fs::create_directories(folder_ / "Dlls");
        for (const char* arquivo : c.arquivos)
            colocar({arquivo});
        auto janela = janelaComBarras(c.ribbon);
        CommandBars barras(*janela);
        int32_t codigo = c.pedido;
        menu.CarregarTema(codigo, barras);
        EXPECT_EQ(codigo, c.codigo);
        EXPECT_EQ(barras.VisualStyle(), c.estilo);
        EXPECT_EQ(barras.SecaoCarregada(), c.secao);
        EXPECT_EQ(barras.OpcaoRibbon().value_or(-1), c.opcaoRibbon);
        EXPECT_EQ(barras.BarraMenu()->property("VisualStyle").toInt(), c.estilo);
    }
}

TEST_F(TemaTeste, ProgramThemeItselfChangesAndSetsOddRowsAndFont) {
    colocar({"Office2013.dll"});
    auto janela = janelaComBarras();
    CommandBars barras(*janela);
    menu.CarregarTema(menu.TemaAtual, barras);
    EXPECT_EQ(menu.TemaAtual, 2899);
    EXPECT_EQ(menu.CorLinhaImpar, 0xEEECEAu);
    EXPECT_EQ(menu.FonteNome, "Segoe UI");
    EXPECT_EQ(menu.FonteTamanho, 8);
    // The resources reach the menu bar: palette and style sheet of the section.
    QMenuBar* barra = barras.BarraMenu();
    EXPECT_EQ(barra->palette().color(QPalette::Highlight), QColor(0xCD, 0xE6, 0xF7));
    EXPECT_TRUE(barra->styleSheet().contains(QStringLiteral("QMenuBar { background: #FFFFFF;")));
    // Without UsarFonte the bars keep their font.
    EXPECT_EQ(barra->font().family(), QApplication::font().family());

    // Odd rows follow TemaAtual, not the code handed in.
    menu.TemaAtual = 2892;
    int32_t outro = 2899;
    menu.CarregarTema(outro, barras);
    EXPECT_EQ(menu.CorLinhaImpar, 0xE5E5E5u);
    menu.TemaAtual = 2898;
    outro = 2898;
    menu.CarregarTema(outro, barras);
    EXPECT_EQ(menu.CorLinhaImpar, 0xFCEADCu);
    EXPECT_EQ(barras.SecaoCarregada(), "") << "a theme without file drops the resources";
}

TEST_F(TemaTeste, FontsOfTheBarsWhenAsked) {
    auto janela = janelaComBarras();
    CommandBars barras(*janela);
    menu.UsarFonte = true;
    menu.FonteNome = "DejaVu Sans";
    int32_t codigo = 2902;
    menu.CarregarTema(codigo, barras);
    EXPECT_EQ(menu.FonteTamanho, 8);
    EXPECT_EQ(barras.BarraMenu()->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(barras.BarraMenu()->font().pointSize(), 8);
    EXPECT_FALSE(barras.BarraMenu()->font().italic());
}

TEST_F(TemaTeste, DamagedThemeFileStillOpensTheWindow) {
    std::ofstream(folder_ / "Dlls" / "Office2013.dll")
        << "[Office2013White.ini]\nPaleta.Window=x\n";
    auto janela = janelaComBarras();
    CommandBars barras(*janela);
    int32_t codigo = 0;
    menu.CarregarTema(codigo, barras);
    EXPECT_EQ(codigo, 2899);
    EXPECT_EQ(barras.VisualStyle(), 12);
    EXPECT_EQ(barras.SecaoCarregada(), "");
}

TEST_F(TemaTeste, UpdateWarnsOnlyWhenItFellBack) {
    auto janela = janelaComBarras();
    CommandBars barras(*janela);
    // No stored theme (no database): the default 2899, whose file is missing.
    menu.AtualizarTemaFuncionario(barras);
    EXPECT_EQ(menu.TemaAtual, 2902);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "Não foi possível carregar o tema PADRÃO [Branco 2013], não foi encontrado o aquivo "
              "Office2013.dll na pasta DLLs, foi carregado o tema [Azul 2003] que estava "
              "disponível.");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Exclamation);

    // With the file present the default loads silently; again with the same theme, nothing.
    colocar({"Office2013.dll"});
    menu.AtualizarTemaFuncionario(barras);
    EXPECT_EQ(menu.TemaAtual, 2899);
    menu.AtualizarTemaFuncionario(barras);
    EXPECT_EQ(host.boxes.size(), 1u);
}

}  // namespace
}  // namespace taliv::tests
