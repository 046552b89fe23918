// A scanned code travels from a virtual terminal through SC504.DLL to the console and back to the
// terminal's display: the real library, the real terminal process, the real window (in-process or
// as the servidor-tc506m process), each test on a free port in a temporary data folder.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/Principal.h"
#include "platform/recording_host.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;

// The build's program folder: servidor-tc506m, tc506m-terminal, Dlls/SC504.DLL.
fs::path pastaDoPrograma() {
    return fs::path(TALIV_PASTA_PROGRAMA);
}

int portaLivre() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
    socklen_t tamanho = sizeof endereco;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    ::close(s);
    return ntohs(endereco.sin_port);
}

// Runs the event loop until `condicao` holds or 20 seconds have passed.
bool esperar(const std::function<bool()>& condicao) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class PontaAPonta : public ::testing::Test {
  protected:
    void SetUp() override {
        anterior_ = fs::current_path();
        pasta_ = fs::temp_directory_path() /
                 ("e2e_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(pasta_);
        fs::create_directories(pasta_ / "Dlls");
        fs::create_symlink(pastaDoPrograma() / "Dlls" / "SC504.DLL", pasta_ / "Dlls" / "SC504.DLL");
        fs::current_path(pasta_);
        porta_ = portaLivre();
        ambiente_ = QProcessEnvironment::systemEnvironment();
        ambiente_.insert("SC504_PORT", QString::number(porta_));
        ambiente_.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override {
        fs::current_path(anterior_);
        fs::remove_all(pasta_);
    }

    // A terminal that scans `codigos` and stays connected `permanenciaMs` afterwards.
    void iniciarTerminal(QProcess& terminal, const QStringList& codigos, int permanenciaMs) {
        QStringList argumentos = {"--server",           QString("127.0.0.1:%1").arg(porta_),
                                  "--linger-ms",        QString::number(permanenciaMs),
                                  "--scan-interval-ms", "50"};
        for (const QString& codigo : codigos)
            argumentos << "--scan" << codigo;
        terminal.setProcessEnvironment(ambiente_);
        terminal.start(QString::fromStdString((pastaDoPrograma() / "tc506m-terminal").string()),
                       argumentos);
        ASSERT_TRUE(terminal.waitForStarted());
    }

  public:
    // Runs build/bin/taliv-db in the data folder; true when it exits 0.
    bool talivDb(const QStringList& argumentos) {
        QProcess ferramenta;
        ferramenta.setProcessEnvironment(ambiente_);
        ferramenta.setWorkingDirectory(QString::fromStdString(pasta_.string()));
        ferramenta.start(QString::fromStdString((pastaDoPrograma() / "taliv-db").string()),
                         argumentos);
        return ferramenta.waitForFinished(60000) && ferramenta.exitCode() == 0;
    }

    void iniciarConsole(QProcess& console) {
        console.setProcessEnvironment(ambiente_);
        console.setWorkingDirectory(QString::fromStdString(pasta_.string()));
        console.start(QString::fromStdString((pastaDoPrograma() / "servidor-tc506m").string()), {});
        ASSERT_TRUE(console.waitForStarted());
    }

  protected:
    // Starts the console and waits for the terminal server to be up.
    void iniciarConsoleServindo(QProcess& console, QByteArray& log) {
        iniciarConsole(console);
        ASSERT_TRUE(esperar([&] {
            log += console.readAllStandardOutput();
            return log.contains("SERVIDOR INICIALIZADO COM SUCESSO!");
        })) << log.toStdString()
            << console.readAllStandardError().toStdString();
    }

    fs::path pasta_;
    int porta_ = 0;
    QProcessEnvironment ambiente_;

  private:
    fs::path anterior_;
};

const char* const kAvisoNaoEncontrado =
    "CLEAR 271\n"
    "TEXT x=65 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=Produto não encontrado!\n";

TEST_F(PontaAPonta, InProcessWindowAnswersAScanAndListsTheTerminal) {
    ::setenv("SC504_PORT", std::to_string(porta_).c_str(), 1);
    RecordingHost host;
    Principal janela(host);
    janela.Form_Load();
    ASSERT_EQ(janela.TextoLog(), "SERVIDOR INICIALIZADO COM SUCESSO!");

    QProcess terminal;
    iniciarTerminal(terminal, {"7891000100103"}, 60000);
    auto* roster = janela.findChild<QListWidget*>("listTerminais");
    QByteArray tela;
    ASSERT_TRUE(esperar([&] {
        tela += terminal.readAllStandardOutput();
        return tela.contains("text=Produto") && roster->count() == 1;
    })) << tela.toStdString()
        << janela.TextoLog();

    EXPECT_EQ(tela.toStdString(), kAvisoNaoEncontrado);
    EXPECT_EQ(roster->item(0)->text(), "127.0.0.1");
    EXPECT_NE(janela.TextoLog().find("Produto não encontrado: 7891000100103"), std::string::npos);

    EXPECT_THROW(janela.Form_Unload(), ProgramEnded);
    // The server stopped: the terminal loses its link and ends.
    EXPECT_TRUE(terminal.waitForFinished(20000));
}

// Our library's wake-up descriptor alone, with Timer2 stopped, brings the scans to the console;
// every code of a terminal is answered, in its order.
TEST_F(PontaAPonta, InProcessWindowAnswersOnArrivalWithoutTheTimer) {
    ::setenv("SC504_PORT", std::to_string(porta_).c_str(), 1);
    RecordingHost host;
    Principal janela(host);
    janela.DefinirBuscarProduto([](const std::string& codigo, std::string& descricao,
                                   std::string& preco) {
        descricao = "PRODUTO " + codigo;
        preco = "$ 1";
        return true;
    });
    janela.Form_Load();
    ASSERT_TRUE(janela.DespertaNaChegada());
    janela.Timer2()->stop();

    QProcess terminal;
    iniciarTerminal(terminal, {"11", "22", "33"}, 60000);
    QByteArray tela;
    ASSERT_TRUE(esperar([&] {
        tela += terminal.readAllStandardOutput();
        return tela.contains("text=PRODUTO 33");
    })) << tela.toStdString();
    const std::string texto = tela.toStdString();
    EXPECT_LT(texto.find("text=PRODUTO 11"), texto.find("text=PRODUTO 22"));
    EXPECT_LT(texto.find("text=PRODUTO 22"), texto.find("text=PRODUTO 33"));
    EXPECT_FALSE(janela.Timer2()->isActive());

    EXPECT_THROW(janela.Form_Unload(), ProgramEnded);
    EXPECT_TRUE(terminal.waitForFinished(20000));
}

// The operator reads a terminal's settings, sends them back changed, stores a file in its
// memory and lists its media: every command through the real library to the real terminal.
TEST_F(PontaAPonta, SettingsAndMediaRoundTripWithARealTerminal) {
    ::setenv("SC504_PORT", std::to_string(porta_).c_str(), 1);
    { std::ofstream("feijoada.bmp") << "BM fake picture"; }
    RecordingHost host;
    Principal janela(host);
    janela.DefinirPastaDoExecutavel(pasta_.string());
    janela.Form_Load();
    ASSERT_EQ(janela.TextoLog(), "SERVIDOR INICIALIZADO COM SUCESSO!");

    QProcess terminal;
    terminal.setProcessEnvironment(ambiente_);
    terminal.start(QString::fromStdString((pastaDoPrograma() / "tc506m-terminal").string()),
                   {"--server", QString("127.0.0.1:%1").arg(porta_), "--volume", "40",
                    "--brightness", "70", "--audio", "1", "--sensor", "257", "--memory-dir",
                    QString::fromStdString((pasta_ / "memoria").string())});
    ASSERT_TRUE(terminal.waitForStarted());
    QByteArray saida;
    auto leu = [&](const char* linha) {
        saida += terminal.readAllStandardOutput();
        return saida.contains(linha);
    };

    // The operator selects the listed terminal; the next roster tick takes the selection.
    auto* roster = janela.findChild<QListWidget*>("listTerminais");
    ASSERT_TRUE(esperar([&] { return roster->count() == 1; }));
    roster->setCurrentRow(0);
    ASSERT_TRUE(esperar([&] { return janela.TerminalSelecionado() == 1; }));

    janela.findChild<QPushButton*>("button_receber_confiuracao")->click();
    auto* volume = janela.findChild<QSlider*>("slider_volume");
    auto* brilho = janela.findChild<QSlider*>("slider_brilho");
    auto* audio = janela.findChild<QCheckBox*>("checked_audio_habilitado");
    auto* habilitado = janela.findChild<QCheckBox*>("checked_sensor_habilitado");
    auto* ativado = janela.findChild<QCheckBox*>("checked_sensor_ativado");
    ASSERT_TRUE(esperar([&] {
        return volume->value() == 40 && brilho->value() == 70 && audio->isChecked() &&
               habilitado->isChecked() && ativado->isChecked();
    })) << saida.toStdString();
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "CONFIGURAÇÃO RECEBIDA COM SUCESSO!");

    volume->setValue(65);
    audio->setChecked(false);
    janela.findChild<QPushButton*>("button_enviar_configuracao")->click();
    EXPECT_EQ(host.boxes.back().text, "CONFIGURAÇÃO ENVIADA COM SUCESSO!");
    ASSERT_TRUE(esperar([&] { return leu("SET brightness=70"); })) << saida.toStdString();
    EXPECT_TRUE(saida.contains("SET volume=65"));
    EXPECT_TRUE(saida.contains("SET audio=0"));
    EXPECT_TRUE(saida.contains("SET sensor=1"));

    janela.findChild<QLineEdit*>("text_midia_mem_interna")->setText("feijoada.bmp");
    janela.findChild<QPushButton*>("button_enviar_mem_interna")->click();
    ASSERT_TRUE(esperar([&] { return leu("MEDIA stored"); })) << saida.toStdString();
    janela.findChild<QPushButton*>("button_listar_midias")->click();
    ASSERT_TRUE(esperar([&] {
        return janela.TextoLog().find("feijoada.bmp") != std::string::npos;
    })) << janela.TextoLog();
    EXPECT_NE(janela.TextoLog().find("LISTA DE MÍDIAS"), std::string::npos);
    EXPECT_TRUE(janela.Timer1()->isActive());  // the roster runs again after the list

    EXPECT_THROW(janela.Form_Unload(), ProgramEnded);
    EXPECT_TRUE(terminal.waitForFinished(20000));
}

TEST_F(PontaAPonta, ServerProcessAnswersScansAndEndsCleanlyOnSigterm) {
    ASSERT_TRUE(talivDb({"init"}));
    { std::ofstream("log_dll.txt") << "old"; }
    QProcess console;
    QByteArray log;
    iniciarConsoleServindo(console, log);

    QProcess terminal;
    iniciarTerminal(terminal, {"123", "ABÇ"}, 1500);
    ASSERT_TRUE(terminal.waitForFinished(20000));
    EXPECT_EQ(terminal.exitCode(), 0) << terminal.readAllStandardError().toStdString();
    EXPECT_EQ(terminal.readAllStandardOutput().toStdString(),
              std::string(kAvisoNaoEncontrado) + kAvisoNaoEncontrado);
    ASSERT_TRUE(esperar([&] {
        log += console.readAllStandardOutput();
        return log.contains("127.0.0.1") && log.contains("Produto não encontrado: ABÇ");
    })) << log.toStdString();
    EXPECT_TRUE(log.contains("Produto não encontrado: 123"));

    console.terminate();  // SIGTERM
    ASSERT_TRUE(console.waitForFinished(20000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
    EXPECT_FALSE(fs::exists(pasta_ / "log_dll.txt"));
}

// Brazilian regional settings: the price text carries "R$ " and a decimal comma.
TEST_F(PontaAPonta, ScansOfTheDemoDatabaseShowDescriptionsAndPrices) {
    if (std::system("locale -a 2>/dev/null | grep -qi '^pt_BR.utf-\\?8$'") != 0)
        GTEST_SKIP() << "locale pt_BR.UTF-8 not installed";
    ambiente_.insert("LC_ALL", "pt_BR.UTF-8");
    ambiente_.insert("LANG", "pt_BR.UTF-8");
    ASSERT_TRUE(talivDb({"demo"}));
    // The box barcode answers with the box price on the installation designated for it; its
    // 26-character description splits at the last blank.
    { std::ofstream("servidor-tc506m.ini") << "[Instalacao]\nCodigoBarrasCaixa=1\n"; }
    QProcess console;
    QByteArray log;
    iniciarConsoleServindo(console, log);

    QProcess terminal;
    iniciarTerminal(terminal, {"1001", "17891000053505", "3001", "' OR '1'='1"}, 1500);
    ASSERT_TRUE(terminal.waitForFinished(30000));
    EXPECT_EQ(terminal.readAllStandardOutput().toStdString(),
              "CLEAR 271\n"
              "TEXT x=96 y=75 font=Vera.ttf size=26 fg=260 bg=271 text=ARROZ TIPO 1 5KG\n"
              "TEXT x=105 y=150 font=Vera.ttf size=38 fg=260 bg=271 text=R$ 27,90 / UN\n"
              "CLEAR 271\n"
              "TEXT x=32 y=50 font=Vera.ttf size=26 fg=260 bg=271 text=LEITE INTEGRAL 1L ( x 12\n"
              "TEXT x=216 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=)\n"
              "TEXT x=105 y=150 font=Vera.ttf size=38 fg=260 bg=271 text=R$ 30,00 / UN\n"
              "CLEAR 271\n"
              "TEXT x=40 y=50 font=Vera.ttf size=26 fg=260 bg=271 text=TOALHA DE BANHO GIGANTE\n"
              "TEXT x=64 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=100% ALGODAO EGIPCIO\n"
              "TEXT x=105 y=150 font=Vera.ttf size=38 fg=260 bg=271 text=R$ 89,90 / UN\n" +
                  std::string(kAvisoNaoEncontrado));
    console.terminate();
    ASSERT_TRUE(console.waitForFinished(20000));
}

// A price query that fails (a product without a description) is logged and the next scan is
// answered as usual.
TEST_F(PontaAPonta, AFailedPriceQueryIsLoggedAndTheNextScanAnswered) {
    ASSERT_TRUE(talivDb({"demo"}));
    ASSERT_TRUE(talivDb({"sql",
                         "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) "
                         "VALUES ('SEMNOME', NULL, 1)"}));
    QProcess console;
    QByteArray log;
    iniciarConsoleServindo(console, log);

    QProcess terminal;
    iniciarTerminal(terminal, {"SEMNOME", "1001"}, 1500);
    ASSERT_TRUE(terminal.waitForFinished(30000));
    const std::string tela = terminal.readAllStandardOutput().toStdString();
    EXPECT_NE(tela.find("text=ARROZ TIPO 1 5KG"), std::string::npos) << tela;
    ASSERT_TRUE(esperar([&] {
        log += console.readAllStandardOutput();
        return log.contains("Enviou o código de barras: 1001");
    })) << log.toStdString();
    EXPECT_TRUE(log.contains("Ocorreu o erro 94 - ")) << log.toStdString();
    EXPECT_TRUE(log.contains(" - Principal.Consulta")) << log.toStdString();
    console.terminate();
    ASSERT_TRUE(console.waitForFinished(20000));
}

// The console refuses to run without the database in the expected state; each refusal is a
// critical message (on standard error, with no screen) and the program ends with no server.
TEST_F(PontaAPonta, ServerProcessRefusesABadDatabase) {
    static const struct {
        const char* caso;
        std::function<bool(PontaAPonta&)> preparar;
        const char* mensagem;
    } casos[] = {
        {"missing file", [](PontaAPonta&) { return true; },
         "O banco de dados do Taliv não foi encontrado!"},
        {"version 9.5",
         [](PontaAPonta& t) {
             return t.talivDb({"init"}) &&
                    t.talivDb({"sql", "UPDATE tabela_config SET VERSAO = '9.5'"});
         },
         "O banco de dados do TALIV não está na versão 10!"},
        {"wrong password",
         [](PontaAPonta& t) {
             if (!t.talivDb({"init"}))
                 return false;
             std::ofstream("servidor-tc506m.ini") << "[BancoDados]\nSenha=outra\n";
             return true;
         },
         "A base de dados do Taliv não se encontra na versão 9! Erro na linha: 310"},
    };
    for (const auto& caso : casos) {
        fs::remove(pasta_ / "TALIV.MDB");
        fs::remove(pasta_ / "servidor-tc506m.ini");
        ASSERT_TRUE(caso.preparar(*this)) << caso.caso;
        QProcess console;
        iniciarConsole(console);
        ASSERT_TRUE(console.waitForFinished(30000)) << caso.caso;
        EXPECT_EQ(console.exitCode(), 1) << caso.caso;
        const std::string erro = console.readAllStandardError().toStdString();
        EXPECT_NE(erro.find(caso.mensagem), std::string::npos) << caso.caso << ": " << erro;
        EXPECT_EQ(console.readAllStandardOutput().toStdString().find("SERVIDOR"), std::string::npos)
            << caso.caso;
    }
}

}  // namespace
}  // namespace taliv
