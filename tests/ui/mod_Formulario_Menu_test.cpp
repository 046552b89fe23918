// The employee's stored theme, read from Tabela_Fun on a real database file.
#include <memory>

#include "db/layer/Camada_BaseDados.h"
#include "db/engine/engine.h"
#include "theme_fixture.h"
#include "ui/theme/console_theme.h"

namespace taliv::tests {
namespace {

class TemaFuncionario : public TemaTeste {
  protected:
    void SetUp() override {
        TemaTeste::SetUp();
        dao::Engine::CreateDatabase("TALIV.MDB", "quintajo");
        camada.BancoDados = motor.OpenDatabase("TALIV.MDB", false, false, ";pwd=quintajo");
        for (const char* sql : {"CREATE TABLE Tabela_Fun (Codigo INTEGER, Nome TEXT(40), "
                                "TemaTaliv TEXT(10))",
                                "INSERT INTO Tabela_Fun VALUES (1, 'Ana', '2895')",
                                "INSERT INTO Tabela_Fun VALUES (2, 'Bia', NULL)",
                                "INSERT INTO Tabela_Fun VALUES (3, 'Caio', '')",
                                "INSERT INTO Tabela_Fun VALUES (0, 'Loja', '2899')"}) {
            camada.BancoDados->Execute(sql, dao::dbFailOnError);
        }
    }
    void TearDown() override {
        camada.BancoDados->Close();
        camada.BancoDados.reset();
        TemaTeste::TearDown();
    }

    dao::Engine motor{host, "R$ "};
    Camada_BaseDados camada{host, motor, ProgramPaths{}};
    mod_Formulario_Menu doFuncionario{host, [this] { return &camada; }};
};

TEST_F(TemaFuncionario, StoredThemeOrNoneOrDefault) {
    const struct {
        const char* funcionario;
        bool padrao;
        int32_t tema;
    } casos[] = {
        {"1", false, 2895},     {"1", true, 2895},  // stored
        {"2", false, 0},        {"2", true, 2899},  // NULL
        {"3", false, 0},        {"3", true, 2899},  // empty
        {"9", false, 0},        {"9", true, 2899},  // no row
        {"", false, 2899},                          // empty code reads employee 0
        {"1 OR 1=1", false, 0},                     // not a code: nothing is looked up
    };
    for (const auto& c : casos) {
        EXPECT_EQ(doFuncionario.BuscarTemaFuncionario(c.funcionario, c.padrao), c.tema)
            << c.funcionario << " " << c.padrao;
    }
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(TemaFuncionario, QueryErrorsReachTheCaller) {
    camada.BancoDados->Execute("DROP TABLE Tabela_Fun", dao::dbFailOnError);
    EXPECT_THROW(doFuncionario.BuscarTemaFuncionario("1", false), RuntimeError);
    EXPECT_TRUE(host.boxes.empty()) << "the layer does not report it";
}

TEST_F(TemaFuncionario, ConfiguredThemeMissingItsFileIsReported) {
    doFuncionario.FuncionarioAtual = 1;
    auto janela = janelaComBarras();
    CommandBars barras(*janela);
    doFuncionario.AtualizarTemaFuncionario(barras);
    EXPECT_EQ(doFuncionario.TemaAtual, 2902);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "Não foi possível carregar o tema CONFIGURADO [Azul 2010], não foi encontrado o "
              "aquivo Office2010.dll na pasta DLLs, foi carregado o tema [Azul 2003] que estava "
              "disponível.");
}

// The console's AplicarTema: the stored theme replaces the program's, and the control pass runs
// with the stored code even when its bars fell back.
TEST_F(TemaFuncionario, ConsoleTakesTheStoredTheme) {
    colocar({"Office2013.dll", "Office2010.dll"});
    doFuncionario.FuncionarioAtual = 1;
    auto janela = janelaComBarras();
    TemaJanelaPrincipal(doFuncionario, *janela);
    EXPECT_EQ(doFuncionario.TemaAtual, 2895);
    EXPECT_EQ(janela->property("BackColor").toUInt(), 0x8000000Fu);
    EXPECT_TRUE(janela->findChild<QMenuBar*>()->isHidden());

    // A damaged table leaves the theme of the program and the window still opens.
    camada.BancoDados->Execute("DROP TABLE Tabela_Fun", dao::dbFailOnError);
    mod_Formulario_Menu outro{host, [this] { return &camada; }};
    auto outraJanela = janelaComBarras();
    TemaJanelaPrincipal(outro, *outraJanela);
    EXPECT_EQ(outro.TemaAtual, 2899);
    EXPECT_EQ(outraJanela->property("BackColor").toUInt(), 0xFFFFFFu);
}

}  // namespace
}  // namespace taliv::tests
