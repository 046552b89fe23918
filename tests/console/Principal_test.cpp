// Start-up, shutdown and the operator keys of the console window.
#include <QtTest/QTest>
#include <fstream>

#include "console/key_codes.h"
#include "window_fixture.h"
#include "platform/modulo.h"
#include "platform/runtime_error.h"

namespace taliv::tests {
namespace {

using ::testing::ElementsAre;

TEST_F(JanelaTeste, SuccessfulStartStartsTimersAndSetsDefaults) {
    janela->Form_Load();

    EXPECT_EQ(janela->TextoLog(), kInicioPorTimer);
    EXPECT_TRUE(janela->Timer1()->isActive());
    EXPECT_EQ(janela->Timer1()->interval(), 1000);
    EXPECT_TRUE(janela->Timer2()->isActive());
    EXPECT_EQ(janela->Timer2()->interval(), 10);
    EXPECT_THAT(link.chamadas, ElementsAre("tc_startserver", "tc_setWorkDir"));
    // The handle's address stays the window's own for the whole run.
    EXPECT_EQ(link.enderecoJanela, &janela->Valores().JanelaServidor);
    EXPECT_EQ(link.pastaDeTrabalho,
              "/opt/taliv/M\xED"
              "dias");  // the program file's folder, ANSI
    EXPECT_EQ(janela->windowTitle().toStdString(), "Servidor Taliv TC506M - v10.04.002");
    EXPECT_TRUE(fs::is_directory(pasta_ / "Dlls"));

    const struct {
        const char* lista;
        const char* texto;
    } padroes[] = {
        {"combo_fonte_produto", "Vera.ttf"},         {"combo_fonte_preco", "Vera.ttf"},
        {"combo_cor_letra_produto", "AZUL MARINHO"}, {"combo_cor_letra_preco", "AZUL MARINHO"},
        {"combo_cor_fundo_produto", "BRANCO"},       {"combo_cor_fundo_preco", "BRANCO"}};
    for (const auto& padrao : padroes) {
        EXPECT_EQ(controle<QComboBox>(padrao.lista)->currentText().toStdString(), padrao.texto)
            << padrao.lista;
    }
    EXPECT_EQ(controle<QLineEdit>("posY_produto")->text(), "50");
    EXPECT_EQ(controle<QLineEdit>("tamanho_produto")->text(), "26");
    EXPECT_EQ(controle<QLineEdit>("posY_preco")->text(), "150");
}

TEST_F(JanelaTeste, WindowGeometryAndSettingsPanel) {
    carregar();
    EXPECT_EQ(janela->width(), 867);
    EXPECT_EQ(janela->height(), 388);
    EXPECT_TRUE(painel()->isHidden());
    EXPECT_EQ(painel()->count(), 2);
    EXPECT_EQ(painel()->tabText(0), "Consultas");
    EXPECT_EQ(painel()->tabText(1), "Configuração");
    EXPECT_EQ(painel()->currentIndex(), 1);
    auto* log = controle<QPlainTextEdit>("listLogs");
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(JanelaTeste, FailedStartLeavesTimersOffAndListsWithoutChoice) {
    link.resultadoInicio = 0;
    janela->Form_Load();

    EXPECT_EQ(janela->TextoLog(), "FALHA NA INICIALIZAÇÃO DO SERVIDOR!");
    EXPECT_FALSE(janela->Timer1()->isActive());
    EXPECT_FALSE(janela->Timer2()->isActive());
    EXPECT_THAT(link.chamadas, ElementsAre("tc_startserver"));
    EXPECT_EQ(controle<QComboBox>("combo_cor_fundo_preco")->currentIndex(), -1);
    EXPECT_EQ(controle<QComboBox>("combo_fonte_produto")->currentText(), "");
}

TEST_F(JanelaTeste, StartUpCheckRunsFirstAndCanEndTheProgram) {
    janela->DefinirVerificacaoInicial([this] {
        static_cast<Host&>(host).messageBox("O banco de dados do Taliv não foi encontrado!",
                                            MsgIcon::Critical);
        host.endProgram(0);
    });
    EXPECT_THROW(janela->Form_Load(), ProgramEnded);
    EXPECT_EQ(carregamentos, 0);
    EXPECT_TRUE(link.chamadas.empty());
    EXPECT_FALSE(fs::exists(pasta_ / "Dlls"));
}

TEST_F(JanelaTeste, LibraryLyingInTheProgramFolderIsMovedIntoDllsBeforeLoading) {
    fs::create_directories(pasta_ / "Dlls");
    { std::ofstream(pasta_ / "Dlls" / "SC504.DLL") << "old"; }
    fs::copy_file(STUB_SC504_FULL, pasta_ / "SC504.DLL");
    janela->DefinirCarregadorBiblioteca([] { return loadLinkOperations("Dlls\\SC504.DLL"); });

    janela->Form_Load();

    EXPECT_EQ(janela->TextoLog(), kInicioPorTimer);
    EXPECT_FALSE(fs::exists(pasta_ / "SC504.DLL"));
    EXPECT_EQ(fs::file_size(pasta_ / "Dlls" / "SC504.DLL"), fs::file_size(STUB_SC504_FULL));
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(JanelaTeste, MissingLibraryOrOperationIsLoggedNotFatal) {
    const struct {
        const char* biblioteca;  // nullptr: no file at all
        const char* nomeado;
    } casos[] = {{nullptr, "Dlls\\SC504.DLL"}, {STUB_SC504_PARTIAL, "GetTabConectados"}};
    for (const auto& caso : casos) {
        fs::remove_all(pasta_ / "Dlls");
        fs::create_directories(pasta_ / "Dlls");
        if (caso.biblioteca != nullptr)
            fs::copy_file(caso.biblioteca, pasta_ / "Dlls" / "SC504.DLL");
        Principal outra(*programa);
        outra.Form_Load();

        const std::string log = outra.TextoLog();
        EXPECT_EQ(log.rfind("FALHA NA INICIALIZAÇÃO DO SERVIDOR!\r\n", 0), 0u) << log;
        EXPECT_NE(log.find(caso.nomeado), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_FALSE(outra.Timer1()->isActive());
        EXPECT_FALSE(outra.Timer2()->isActive());
    }
}

TEST_F(JanelaTeste, UnloadStopsTheServerDeletesTheLibraryLogAndEnds) {
    carregar();
    janela->Timer1()->start();
    janela->Timer2()->start();
    std::vector<std::string> ordem;
    janela->DefinirLiberacaoCamada([&] { ordem = link.chamadas; });
    { std::ofstream(pasta_ / "log_dll.txt") << "x"; }

    try {
        janela->Form_Unload();
        FAIL() << "the program did not end";
    } catch (const ProgramEnded& fim) {
        EXPECT_EQ(fim.exitCode, 0);
    }
    EXPECT_FALSE(janela->Timer1()->isActive());
    EXPECT_FALSE(janela->Timer2()->isActive());
    EXPECT_EQ(ordem.back(), "tc_finishserver");  // the layer is released after the server stops
    EXPECT_FALSE(fs::exists(pasta_ / "log_dll.txt"));
}

TEST_F(JanelaTeste, UnloadAfterAFailedLoadStillEnds) {
    janela->DefinirCarregadorBiblioteca([]() -> std::shared_ptr<const LinkOperations> {
        throw RuntimeError(err::kFileNotLoaded, "Não foi possível carregar Dlls\\SC504.DLL", "");
    });
    janela->Form_Load();
    EXPECT_THROW(janela->Form_Unload(), ProgramEnded);
}

TEST_F(JanelaTeste, F1TogglesEscHidesHeightFollows) {
    carregar();
    QWidget* log = controle<QWidget>("listLogs");
    const struct {
        Qt::Key tecla;
        bool visivel;
        int altura;
    } passos[] = {
        {Qt::Key_Escape, false, 388},  // Esc with the panel hidden leaves it hidden
        {Qt::Key_F1, true, 592},      {Qt::Key_A, true, 592},       {Qt::Key_F1, false, 388},
        {Qt::Key_F1, true, 592},      {Qt::Key_Escape, false, 388},
    };
    for (const auto& passo : passos) {
        // Sent to a control: the window sees the key first, and only once.
        QTest::keyRelease(log, passo.tecla);
        EXPECT_EQ(!painel()->isHidden(), passo.visivel) << passo.tecla;
        EXPECT_EQ(janela->height(), passo.altura) << passo.tecla;
    }
}

TEST(CodigoTecla, ClassicNumbers) {
    EXPECT_EQ(CodigoTecla(Qt::Key_F1), 112);
    EXPECT_EQ(CodigoTecla(Qt::Key_F2), 113);
    EXPECT_EQ(CodigoTecla(Qt::Key_Escape), 27);
    EXPECT_EQ(CodigoTecla(Qt::Key_A), 65);
}

}  // namespace
}  // namespace taliv::tests
