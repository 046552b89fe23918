// The employee's stored theme, read from Tabela_Fun on a real database file.
#include <memory>

#include "db/engine/engine.h"
#include "db/layer/Camada_BaseDados.h"
#include "theme_fixture.h"
#include "ui/theme/console_theme.h"

namespace taliv::tests {
namespace {

// Adds to ThemeTest a real database file whose Tabela_Fun covers a stored theme code (employee 1),
// a NULL code (2), an empty code (3) and employee 0 with 2899; employee 9 has no row.
class EmployeeThemeTest : public ThemeTest {
  protected:
    void SetUp() override {
        ThemeTest::SetUp();
        dao::Engine::CreateDatabase("TALIV.MDB", "quintajo");
        // The password passed when opening matches the one the file was created with; the
        // connection lands in layer.BancoDados, which employeeMenu reaches through its lambda.
        layer.BancoDados = engine.OpenDatabase("TALIV.MDB", false, false, ";pwd=quintajo");
        for (const char* sql : {"CREATE TABLE Tabela_Fun (Codigo INTEGER, Nome TEXT(40), "
                                "TemaTaliv TEXT(10))",
                                "INSERT INTO Tabela_Fun VALUES (1, 'Ana', '2895')",
                                "INSERT INTO Tabela_Fun VALUES (2, 'Bia', NULL)",
                                "INSERT INTO Tabela_Fun VALUES (3, 'Caio', '')",
                                "INSERT INTO Tabela_Fun VALUES (0, 'Loja', '2899')"}) {
            layer.BancoDados->Execute(sql, dao::dbFailOnError);
        }
    }
    void TearDown() override {
        // The connection is closed and released before the base fixture tears down, the reverse of
        // SetUp's order.
        layer.BancoDados->Close();
        layer.BancoDados.reset();
        ThemeTest::TearDown();
    }

    // Members are built in declaration order, so engine has to come before layer, which is
    // constructed from it.
    dao::Engine engine{host, "R$ "};
    Camada_BaseDados layer{host, engine, ProgramPaths{}};
    // Unlike the fixture's own menu, which gets nullptr, this one gets a database layer through a
    // lambda capturing this.
    mod_Formulario_Menu employeeMenu{host, [this] { return &layer; }};
};

// With useDefault false, a missing, NULL or empty code gives 0; with true it gives 2899, which is
// also employee 0's stored code.
TEST_F(EmployeeThemeTest, StoredThemeOrNoneOrDefault) {
    const struct {
        const char* employee;
        bool useDefault;
        int32_t themeCode;
    } cases[] = {
        {"1", false, 2895},     {"1", true, 2895},  // stored
        {"2", false, 0},        {"2", true, 2899},  // NULL
        {"3", false, 0},        {"3", true, 2899},  // empty
        {"9", false, 0},        {"9", true, 2899},  // no row
        {"", false, 2899},                          // empty code reads employee 0
        {"1 OR 1=1", false, 0},                     // not a code: nothing is looked up
    };
    for (const auto& c : cases) {
        EXPECT_EQ(employeeMenu.BuscarTemaFuncionario(c.employee, c.useDefault), c.themeCode)
            << c.employee << " " << c.useDefault;
    }
    // None of these lookups, not even the non-numeric code, shows a message box.
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(EmployeeThemeTest, QueryErrorsReachTheCaller) {
    // Dropping the table makes the next lookup's query fail.
    layer.BancoDados->Execute("DROP TABLE Tabela_Fun", dao::dbFailOnError);
    EXPECT_THROW(employeeMenu.BuscarTemaFuncionario("1", false), RuntimeError);
    EXPECT_TRUE(host.boxes.empty()) << "the layer does not report it";
}

TEST_F(EmployeeThemeTest, ConfiguredThemeMissingItsFileIsReported) {
    // Employee 1 stores 2895 (Azul 2010), and this test places no Office2010.dll in Dlls.
    employeeMenu.FuncionarioAtual = 1;
    auto window = windowWithBars();
    CommandBars bars(*window);
    employeeMenu.AtualizarTemaFuncionario(bars);
    // The bars fall back to 2902 (Azul 2003), which needs no resource file, and one box names both
    // the configured theme and the fallback.
    EXPECT_EQ(employeeMenu.TemaAtual, 2902);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "Não foi possível carregar o tema CONFIGURADO [Azul 2010], não foi encontrado o "
              "aquivo Office2010.dll na pasta DLLs, foi carregado o tema [Azul 2003] que estava "
              "disponível.");
}

// The console's AplicarTema: the stored theme replaces the program's, and the control pass runs
// with the stored code even when its bars fell back.
TEST_F(EmployeeThemeTest, ConsoleTakesTheStoredTheme) {
    // Both files are present, so the stored 2895 can load its bars.
    place({"Office2013.dll", "Office2010.dll"});
    employeeMenu.FuncionarioAtual = 1;
    auto window = windowWithBars();
    themeMainWindow(employeeMenu, *window);
    EXPECT_EQ(employeeMenu.TemaAtual, 2895);
    EXPECT_EQ(window->property("BackColor").toUInt(), 0x8000000Fu);
    EXPECT_TRUE(window->findChild<QMenuBar*>()->isHidden());

    // A damaged table leaves the theme of the program and the window still opens.
    layer.BancoDados->Execute("DROP TABLE Tabela_Fun", dao::dbFailOnError);
    // A fresh menu, so no TemaAtual carries over from the first window.
    mod_Formulario_Menu other{host, [this] { return &layer; }};
    auto otherWindow = windowWithBars();
    themeMainWindow(other, *otherWindow);
    // With the lookup failing, the program's 2899 stays, and the background is 0xFFFFFF, the
    // colour the table gives 2899.
    EXPECT_EQ(other.TemaAtual, 2899);
    EXPECT_EQ(otherWindow->property("BackColor").toUInt(), 0xFFFFFFu);
}

}  // namespace
}  // namespace taliv::tests
