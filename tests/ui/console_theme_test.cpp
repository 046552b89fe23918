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

TEST_F(ThemeTest, ThemeCodeFilesAndFallback) {
    const struct {
        const char* testCase;
        int32_t requested;
        std::vector<const char*> files;
        bool ribbon;
        int32_t code;         // the code after the call
        int32_t style;        // visual style of the bars
        const char* section;  // resources loaded
        int ribbonOption;     // -1: not given
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.testCase);
        fs::remove_all(folder_ / "Dlls");
        fs::create_directories(folder_ / "Dlls");
        for (const char* file : c.files)
            place({file});
        auto window = windowWithBars(c.ribbon);
        CommandBars bars(*window);
        int32_t code = c.requested;
        menu.CarregarTema(code, bars);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(bars.VisualStyle(), c.style);
        EXPECT_EQ(bars.LoadedSection(), c.section);
        EXPECT_EQ(bars.RibbonOption().value_or(-1), c.ribbonOption);
        EXPECT_EQ(bars.MenuBar()->property("VisualStyle").toInt(), c.style);
    }
}

TEST_F(ThemeTest, ProgramThemeItselfChangesAndSetsOddRowsAndFont) {
    place({"Office2013.dll"});
    auto window = windowWithBars();
    CommandBars bars(*window);
    menu.CarregarTema(menu.TemaAtual, bars);
    EXPECT_EQ(menu.TemaAtual, 2899);
    EXPECT_EQ(menu.CorLinhaImpar, 0xEEECEAu);
    EXPECT_EQ(menu.FonteNome, "Segoe UI");
    EXPECT_EQ(menu.FonteTamanho, 8);
    // The resources reach the menu bar: palette and style sheet of the section.
    QMenuBar* bar = bars.MenuBar();
    EXPECT_EQ(bar->palette().color(QPalette::Highlight), QColor(0xCD, 0xE6, 0xF7));
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("QMenuBar { background: #FFFFFF;")));
    // Without UsarFonte the bars keep their font.
    EXPECT_EQ(bar->font().family(), QApplication::font().family());

    // Odd rows follow TemaAtual, not the code handed in.
    menu.TemaAtual = 2892;
    int32_t other = 2899;
    menu.CarregarTema(other, bars);
    EXPECT_EQ(menu.CorLinhaImpar, 0xE5E5E5u);
    menu.TemaAtual = 2898;
    other = 2898;
    menu.CarregarTema(other, bars);
    EXPECT_EQ(menu.CorLinhaImpar, 0xFCEADCu);
    EXPECT_EQ(bars.LoadedSection(), "") << "a theme without file drops the resources";
}

TEST_F(ThemeTest, FontsOfTheBarsWhenAsked) {
    auto window = windowWithBars();
    CommandBars bars(*window);
    menu.UsarFonte = true;
    menu.FonteNome = "DejaVu Sans";
    int32_t code = 2902;
    menu.CarregarTema(code, bars);
    EXPECT_EQ(menu.FonteTamanho, 8);
    EXPECT_EQ(bars.MenuBar()->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(bars.MenuBar()->font().pointSize(), 8);
    EXPECT_FALSE(bars.MenuBar()->font().italic());
}

TEST_F(ThemeTest, DamagedThemeFileStillOpensTheWindow) {
    std::ofstream(folder_ / "Dlls" / "Office2013.dll")
        << "[Office2013White.ini]\nPaleta.Window=x\n";
    auto window = windowWithBars();
    CommandBars bars(*window);
    int32_t code = 0;
    menu.CarregarTema(code, bars);
    EXPECT_EQ(code, 2899);
    EXPECT_EQ(bars.VisualStyle(), 12);
    EXPECT_EQ(bars.LoadedSection(), "");
}

TEST_F(ThemeTest, UpdateWarnsOnlyWhenItFellBack) {
    auto window = windowWithBars();
    CommandBars bars(*window);
    // No stored theme (no database): the default 2899, whose file is missing.
    menu.AtualizarTemaFuncionario(bars);
    EXPECT_EQ(menu.TemaAtual, 2902);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "Não foi possível carregar o tema PADRÃO [Branco 2013], não foi encontrado o aquivo "
              "Office2013.dll na pasta DLLs, foi carregado o tema [Azul 2003] que estava "
              "disponível.");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Exclamation);

    // With the file present the default loads silently; again with the same theme, nothing.
    place({"Office2013.dll"});
    menu.AtualizarTemaFuncionario(bars);
    EXPECT_EQ(menu.TemaAtual, 2899);
    menu.AtualizarTemaFuncionario(bars);
    EXPECT_EQ(host.boxes.size(), 1u);
}

}  // namespace
}  // namespace taliv::tests
