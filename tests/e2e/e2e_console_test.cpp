// A scanned code travels from a virtual terminal through SC504.DLL to the console and back to the
// terminal's display: the real library, the real terminal process, the real window (in-process or
// as the servidor-tc506m process), each test on a port of its own in a temporary data folder.
// The library picks a free port and names it in a file; the terminals end once they have shown
// the answers to their scans.
#include <gtest/gtest.h>
#include <locale.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "console/Principal.h"
#include "db/engine/engine.h"
#include "db/engine/odbc/front_end_links.h"
#include "journal/journal_schema.h"
#include "platform/recording_host.h"
#include "tests/support/child_process.h"
#include "tests/support/notify_socket.h"
#include "tests/support/tds_server/scripted_tds_server.h"
#include "tests/support/temp_folder.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;
using tests::builtProgram;
using tests::ChildProcess;
using tests::waitUntil;
using namespace std::chrono_literals;

bool contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

class PontaAPonta : public tests::DataFolderTest {
  protected:
    PontaAPonta() : DataFolderTest("e2e") {
        fs::create_symlink(builtProgram("Dlls/SC504.DLL"), folder_ / "Dlls" / "SC504.DLL");
        opcoes_.folder = folder_;
        opcoes_.environment = {{"SC504_PORT", "0"},
                               {"SC504_PORT_FILE", arquivoPorta_.string()},
                               {"QT_QPA_PLATFORM", "offscreen"}};
    }
    ~PontaAPonta() override {
        ::unsetenv("SC504_PORT");
        ::unsetenv("SC504_PORT_FILE");
    }

    // The link library of this process starts on a free port and names it.
    void servirNesteProcesso() {
        ::setenv("SC504_PORT", "0", 1);
        ::setenv("SC504_PORT_FILE", arquivoPorta_.c_str(), 1);
    }

    // The port the library named once it was listening.
    std::string porta() {
        EXPECT_TRUE(waitUntil([&] { return fs::exists(arquivoPorta_); })) << "no port named";
        std::ifstream arquivo(arquivoPorta_);
        int numero = 0;
        arquivo >> numero;
        return std::to_string(numero);
    }

    // A terminal that scans `codigos` and ends once it has shown `respostas` answers; without
    // codes it stays connected until the server goes.
    std::unique_ptr<ChildProcess> iniciarTerminal(const std::vector<std::string>& codigos,
                                                  int respostas,
                                                  std::vector<std::string> argumentos = {}) {
        argumentos.insert(argumentos.end(),
                          {"--server", "127.0.0.1:" + porta(), "--scan-interval-ms", "50"});
        if (respostas > 0)
            argumentos.insert(argumentos.end(), {"--answers", std::to_string(respostas)});
        for (const std::string& codigo : codigos)
            argumentos.insert(argumentos.end(), {"--scan", codigo});
        return std::make_unique<ChildProcess>(builtProgram("tc506m-terminal"), argumentos, opcoes_);
    }

  public:
    // Runs build/bin/taliv-db in the data folder; true when it exits 0.
    bool talivDb(const std::vector<std::string>& argumentos) {
        return tests::runProgram(builtProgram("taliv-db"), argumentos, opcoes_).status == 0;
    }

  protected:
    std::unique_ptr<ChildProcess> iniciarConsole() {
        fs::remove(arquivoPorta_);  // the port a console before this one named
        return std::make_unique<ChildProcess>(builtProgram("servidor-tc506m"),
                                              std::vector<std::string>{}, opcoes_);
    }

    // Starts the console and waits for the terminal server to be up; its output goes to `log`.
    std::unique_ptr<ChildProcess> iniciarConsoleServindo(std::string& log) {
        auto console = iniciarConsole();
        EXPECT_TRUE(waitUntil([&] {
            log += console->takeOutput();
            return contem(log, "SERVIDOR INICIALIZADO COM SUCESSO!");
        })) << log
            << console->takeErrors();
        return console;
    }

    tests::ChildOptions opcoes_;

  private:
    tests::TempFolder pastaPorta_{"e2e-port"};
    const fs::path arquivoPorta_ = pastaPorta_.path() / "sc504.port";
};

const char* const kAvisoNaoEncontrado =
    "CLEAR 271\n"
    "TEXT x=65 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=Produto não encontrado!\n";

TEST_F(PontaAPonta, InProcessWindowAnswersAScanAndListsTheTerminal) {
    servirNesteProcesso();
    RecordingHost host;
    ProgramContext programa(host, readProgramPaths(), InstallationSettings{}, "R$ ");
    Principal janela(programa);
    janela.Form_Load();
    ASSERT_EQ(
        janela.LogText(),
        "SERVIDOR INICIALIZADO COM SUCESSO!\r\nEventos dos terminais na chegada (descritor de "
        "despertar); Timer2 a cada 10 ms como reserva.");

    auto terminal = iniciarTerminal({"7891000100103"}, 1);
    auto* roster = janela.findChild<QListWidget*>("listTerminais");
    std::string listado;
    ASSERT_TRUE(waitUntil([&] {
        if (roster->count() == 1)
            listado = roster->item(0)->text().toStdString();
        return !listado.empty() && terminal->waitExit(0ms);
    })) << terminal->takeOutput()
        << janela.LogText();

    EXPECT_EQ(terminal->takeOutput(), kAvisoNaoEncontrado);
    EXPECT_EQ(terminal->waitExit(), 0);
    EXPECT_EQ(listado, "127.0.0.1");
    EXPECT_NE(janela.LogText().find("Produto não encontrado: 7891000100103"), std::string::npos);
    EXPECT_THROW(janela.Form_Unload(), ProgramEnded);
}

// Our library's wake-up descriptor alone, with Timer2 stopped, brings the scans to the console;
// every code of a terminal is answered, in its order.
TEST_F(PontaAPonta, InProcessWindowAnswersOnArrivalWithoutTheTimer) {
    servirNesteProcesso();
    RecordingHost host;
    ProgramContext programa(host, readProgramPaths(), InstallationSettings{}, "R$ ");
    Principal janela(programa);
    janela.SetProductLookup(
        [](const std::string& codigo, std::string& descricao, std::string& preco) {
            descricao = "PRODUTO " + codigo;
            preco = "$ 1";
            return true;
        });
    janela.Form_Load();
    ASSERT_TRUE(janela.WakesOnArrival());
    janela.Timer2()->stop();

    auto terminal = iniciarTerminal({"11", "22", "33"}, 3);
    std::string tela;
    ASSERT_TRUE(waitUntil([&] {
        tela += terminal->takeOutput();
        return contem(tela, "text=PRODUTO 33");
    })) << tela;
    EXPECT_LT(tela.find("text=PRODUTO 11"), tela.find("text=PRODUTO 22"));
    EXPECT_LT(tela.find("text=PRODUTO 22"), tela.find("text=PRODUTO 33"));
    EXPECT_FALSE(janela.Timer2()->isActive());
    EXPECT_THROW(janela.Form_Unload(), ProgramEnded);
}

// The operator reads a terminal's settings, sends them back changed, stores a file in its
// memory and lists its media: every command through the real library to the real terminal.
TEST_F(PontaAPonta, SettingsAndMediaRoundTripWithARealTerminal) {
    servirNesteProcesso();
    { std::ofstream("feijoada.bmp") << "BM fake picture"; }
    RecordingHost host;
    ProgramPaths caminhos = readProgramPaths();
    caminhos.programFolder = folder_.string();
    ProgramContext programa(host, caminhos, InstallationSettings{}, "R$ ");
    Principal janela(programa);
    janela.Form_Load();
    ASSERT_TRUE(janela.ServerStarted());

    auto terminal =
        iniciarTerminal({}, 0,
                        {"--volume", "40", "--brightness", "70", "--audio", "1", "--sensor", "257",
                         "--memory-dir", (folder_ / "memoria").string()});
    std::string saida;
    auto leu = [&](const char* linha) {
        saida += terminal->takeOutput();
        return contem(saida, linha);
    };

    // The operator selects the listed terminal; the next roster tick takes the selection.
    auto* roster = janela.findChild<QListWidget*>("listTerminais");
    ASSERT_TRUE(waitUntil([&] { return roster->count() == 1; }));
    roster->setCurrentRow(0);
    ASSERT_TRUE(waitUntil([&] { return janela.TerminalSelecionado() == 1; }));

    janela.findChild<QPushButton*>("button_receber_confiuracao")->click();
    auto* volume = janela.findChild<QSlider*>("slider_volume");
    auto* brilho = janela.findChild<QSlider*>("slider_brilho");
    auto* audio = janela.findChild<QCheckBox*>("checked_audio_habilitado");
    auto* habilitado = janela.findChild<QCheckBox*>("checked_sensor_habilitado");
    auto* ativado = janela.findChild<QCheckBox*>("checked_sensor_ativado");
    ASSERT_TRUE(waitUntil([&] {
        return volume->value() == 40 && brilho->value() == 70 && audio->isChecked() &&
               habilitado->isChecked() && ativado->isChecked();
    })) << saida;
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "CONFIGURAÇÃO RECEBIDA COM SUCESSO!");

    volume->setValue(65);
    audio->setChecked(false);
    janela.findChild<QPushButton*>("button_enviar_configuracao")->click();
    EXPECT_EQ(host.boxes.back().text, "CONFIGURAÇÃO ENVIADA COM SUCESSO!");
    ASSERT_TRUE(waitUntil([&] { return leu("SET brightness=70"); })) << saida;
    EXPECT_TRUE(contem(saida, "SET volume=65"));
    EXPECT_TRUE(contem(saida, "SET audio=0"));
    EXPECT_TRUE(contem(saida, "SET sensor=1"));

    janela.findChild<QLineEdit*>("text_midia_mem_interna")->setText("feijoada.bmp");
    janela.findChild<QPushButton*>("button_enviar_mem_interna")->click();
    ASSERT_TRUE(waitUntil([&] { return leu("MEDIA stored"); })) << saida;
    janela.findChild<QPushButton*>("button_listar_midias")->click();
    ASSERT_TRUE(waitUntil([&] {
        return janela.LogText().find("feijoada.bmp") != std::string::npos;
    })) << janela.LogText();
    EXPECT_NE(janela.LogText().find("LISTA DE MÍDIAS"), std::string::npos);
    EXPECT_TRUE(janela.Timer1()->isActive());  // the roster runs again after the list

    EXPECT_THROW(janela.Form_Unload(), ProgramEnded);
    EXPECT_TRUE(terminal->waitExit()) << "the server stopped: the terminal loses its link and ends";
}

TEST_F(PontaAPonta, ServerProcessAnswersScansAndEndsCleanlyOnSigterm) {
    ASSERT_TRUE(talivDb({"init"}));
    { std::ofstream("log_dll.txt") << "old"; }
    std::string log;
    auto console = iniciarConsoleServindo(log);

    auto terminal = iniciarTerminal({"123", "ABÇ"}, 2);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    EXPECT_EQ(terminal->takeOutput(), std::string(kAvisoNaoEncontrado) + kAvisoNaoEncontrado);
    ASSERT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return contem(log, "127.0.0.1") && contem(log, "Produto não encontrado: ABÇ");
    })) << log;
    EXPECT_TRUE(contem(log, "Produto não encontrado: 123"));

    console->terminate();  // SIGTERM
    EXPECT_EQ(console->waitExit(), 0);
    EXPECT_TRUE(console->exitedNormally());
    EXPECT_FALSE(fs::exists(folder_ / "log_dll.txt"));
}

// Brazilian regional settings: the price text carries "R$ " and a decimal comma.
TEST_F(PontaAPonta, ScansOfTheDemoDatabaseShowDescriptionsAndPrices) {
    if (locale_t brasil = ::newlocale(LC_ALL_MASK, "pt_BR.UTF-8", locale_t{}))
        ::freelocale(brasil);
    else
        GTEST_SKIP() << "locale pt_BR.UTF-8 not installed";
    opcoes_.environment.insert(opcoes_.environment.end(),
                               {{"LC_ALL", "pt_BR.UTF-8"}, {"LANG", "pt_BR.UTF-8"}});
    ASSERT_TRUE(talivDb({"demo"}));
    // The box barcode answers with the box price on the installation designated for it; its
    // 26-character description splits at the last blank.
    { std::ofstream("servidor-tc506m.ini") << "[Instalacao]\nCodigoBarrasCaixa=1\n"; }
    std::string log;
    auto console = iniciarConsoleServindo(log);

    auto terminal = iniciarTerminal({"1001", "17891000053505", "3001", "' OR '1'='1"}, 4);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    EXPECT_EQ(terminal->takeOutput(),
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
    console->terminate();
    EXPECT_EQ(console->waitExit(), 0);
}

// A price query that fails (a product without a description) is logged and the next scan is
// answered as usual.
TEST_F(PontaAPonta, AFailedPriceQueryIsLoggedAndTheNextScanAnswered) {
    ASSERT_TRUE(talivDb({"demo"}));
    ASSERT_TRUE(talivDb({"sql",
                         "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) "
                         "VALUES ('SEMNOME', NULL, 1)"}));
    std::string log;
    auto console = iniciarConsoleServindo(log);

    // The failed answer is the clear alone.
    auto terminal = iniciarTerminal({"SEMNOME", "1001"}, 2);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    const std::string tela = terminal->takeOutput();
    EXPECT_EQ(tela.rfind("CLEAR 271\nCLEAR 271\n", 0), 0u) << tela;
    EXPECT_NE(tela.find("text=ARROZ TIPO 1 5KG"), std::string::npos) << tela;
    ASSERT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return contem(log, "Enviou o código de barras: 1001");
    })) << log;
    EXPECT_TRUE(contem(log, "Ocorreu o erro 94 - ")) << log;
    EXPECT_TRUE(contem(log, " - Principal.Consulta")) << log;
    console->terminate();
    EXPECT_EQ(console->waitExit(), 0);
}

// A price import during opening hours: while taliv-db loads a large file (through a pipe, so the
// test knows the load is holding the file for writing), the console's lookups read the last
// committed prices and every scan is answered as before; once the load commits, its products
// answer too.
TEST_F(PontaAPonta, ScansAreAnsweredWhileAPriceImportWrites) {
    ASSERT_TRUE(talivDb({"demo"}));
    std::string log;
    auto console = iniciarConsoleServindo(log);
    auto scan = [&](const std::string& codigo) {
        auto terminal = iniciarTerminal({codigo}, 1);
        EXPECT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
        return terminal->takeOutput();
    };
    const std::string before = scan("1001");
    ASSERT_TRUE(contem(before, "text=ARROZ TIPO 1 5KG")) << before;

    // The file comes through the tool's standard input, as fast as the test gives it.
    ChildProcess import(builtProgram("taliv-db"), {"import-csv", "tabela_pro", "/dev/stdin"},
                        opcoes_);
    auto rows = [](int first, int count) {
        std::string out;
        for (int i = first; i < first + count; ++i)
            out += "IMP" + std::to_string(i) + ",PRODUTO IMPORTADO " + std::to_string(i) + ",1.5\n";
        return out;
    };
    import.writeStdin("codigo,Descricao,Preco_venda\n" + rows(0, 60000));
    // The load holds the file for writing once another writer is told the file is busy.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !talivDb({"sql", "UPDATE tabela_cor SET Nome = Nome WHERE 1 = 0"});
        },
        60s));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scan("1001"), before) << i;
    EXPECT_FALSE(import.waitExit(0ms)) << "the load ended before the scans";

    import.writeStdin(rows(60000, 1000));
    import.closeStdin();
    EXPECT_EQ(import.waitExit(120s), 0) << import.takeErrors();
    EXPECT_TRUE(contem(scan("IMP60999"), "IMPORTADO"));
    log += console->takeOutput();
    EXPECT_FALSE(contem(log, "3260")) << log;
    console->terminate();
    EXPECT_EQ(console->waitExit(), 0);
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
        fs::remove(folder_ / "TALIV.MDB");
        fs::remove(folder_ / "servidor-tc506m.ini");
        ASSERT_TRUE(caso.preparar(*this)) << caso.caso;
        const tests::ProgramRun console =
            tests::runProgram(builtProgram("servidor-tc506m"), {}, opcoes_);
        EXPECT_EQ(console.status, 1) << caso.caso;
        EXPECT_NE(console.err.find(caso.mensagem), std::string::npos)
            << caso.caso << ": " << console.err;
        EXPECT_EQ(console.out.find("SERVIDOR"), std::string::npos) << caso.caso;
    }
}

// The scan journal of a running console, read by taliv-db's reports while the console writes
// it: two terminals on their own addresses scan known and unknown codes, leave, one comes back.
class DiarioPontaAPonta : public PontaAPonta {
  protected:
    using Linhas = std::vector<std::string>;

    // taliv-db report ... --csv in the data folder: the lines of its output.
    Linhas relatorio(Linhas argumentos) {
        argumentos.insert(argumentos.begin(), "report");
        argumentos.push_back("--csv");
        const auto execucao = tests::runProgram(builtProgram("taliv-db"), argumentos, opcoes_);
        if (execucao.status != 0)
            return {"falhou: " + execucao.err};
        Linhas linhas;
        for (size_t inicio = 0; inicio < execucao.out.size();) {
            size_t fim = execucao.out.find("\r\n", inicio);
            if (fim == std::string::npos)
                fim = execucao.out.size();
            if (fim > inicio)
                linhas.push_back(execucao.out.substr(inicio, fim - inicio));
            inicio = fim + 2;
        }
        return linhas;
    }

    // The CSV lines from `primeira` on, with only the named columns kept (times vary).
    static Linhas colunas(const Linhas& linhas, const std::vector<size_t>& quais,
                          size_t primeira = 0) {
        Linhas saida;
        for (size_t l = primeira; l < linhas.size(); ++l) {
            Linhas celulas;
            std::stringstream linha(linhas[l]);
            for (std::string celula; std::getline(linha, celula, ',');)
                celulas.push_back(celula);
            std::string escolhidas;
            for (size_t i : quais)
                escolhidas +=
                    (escolhidas.empty() ? "" : ",") + (i < celulas.size() ? celulas[i] : "?");
            saida.push_back(escolhidas);
        }
        return saida;
    }

    static std::string texto(const Linhas& linhas) {
        std::string todas;
        for (const auto& linha : linhas)
            todas += linha + "\n";
        return todas;
    }

    // A terminal on `endereco` that scans `codigos` and stays `permanenciaMs` after the last.
    std::unique_ptr<ChildProcess> terminalEm(const std::string& endereco, const Linhas& codigos,
                                             int permanenciaMs) {
        return iniciarTerminal(codigos, 0,
                               {"--bind", endereco, "--linger-ms", std::to_string(permanenciaMs)});
    }
};

TEST_F(DiarioPontaAPonta, ReportsShowTheScansCodesAndOutagesOfARunningConsole) {
    ASSERT_TRUE(talivDb({"demo"}));
    std::string log;
    auto console = iniciarConsoleServindo(log);

    auto a = terminalEm("127.0.0.1", {"1001", "999", "999"}, 2500);
    auto b = terminalEm("127.0.0.2", {"999", "3001", "888"}, 2500);
    ASSERT_EQ(a->waitExit(), 0) << a->takeErrors();
    ASSERT_EQ(b->waitExit(), 0) << b->takeErrors();
    // Both have left; the first comes back and stays.
    Linhas terminais;
    ASSERT_TRUE(waitUntil([&] {
        terminais = relatorio({"terminals"});
        const Linhas resumo = colunas(terminais, {0, 4});
        return resumo.size() > 2 && Linhas(resumo.begin() + 1, resumo.begin() + 3) ==
                                        Linhas{"127.0.0.1,1", "127.0.0.2,1"};
    })) << texto(terminais);
    auto devolta = terminalEm("127.0.0.1", {"777"}, 60000);

    const Linhas esperado = {"TERMINAL,QUEDAS,CONSULTAS", "127.0.0.1,1,4", "127.0.0.2,1,3"};
    ASSERT_TRUE(waitUntil([&] {
        terminais = relatorio({"terminals", "--since", "1d"});
        const Linhas resumo = colunas(terminais, {0, 4, 5});
        return resumo.size() > 2 && Linhas(resumo.begin(), resumo.begin() + 3) == esperado &&
               contem(terminais[1], ",conectado,");
    })) << texto(terminais);
    EXPECT_EQ(colunas(relatorio({"not-found"}), {0, 1, 4}),
              (Linhas{"CÓDIGO,CONSULTAS,TERMINAIS", "999,3,127.0.0.1 127.0.0.2", "777,1,127.0.0.1",
                      "888,1,127.0.0.2"}));
    EXPECT_EQ(colunas(relatorio({"not-found", "--terminal", "127.0.0.2"}), {0, 1}),
              (Linhas{"CÓDIGO,CONSULTAS", "888,1", "999,1"}));
    EXPECT_EQ(colunas(relatorio({"scans", "--by", "terminal"}), {0, 1, 2}),
              (Linhas{"TERMINAL,CONSULTAS,ENCONTRADOS", "127.0.0.1,4,25.0", "127.0.0.2,3,33.3"}));

    console->terminate();
    EXPECT_EQ(console->waitExit(), 0);
    EXPECT_TRUE(devolta->waitExit());
    // The log panel's lines are unchanged: no line of the journal's own.
    log += console->takeOutput();
    EXPECT_FALSE(contem(log, "Diário")) << log;
    EXPECT_TRUE(contem(log, "Produto não encontrado: 888")) << log;

    // After the stop: the first terminal's outage ended when it came back; the second was out
    // until the stop, which ends every connection and every outage.
    terminais = relatorio({"terminals"});
    ASSERT_EQ(terminais.size(), 6u) << texto(terminais);
    EXPECT_EQ(colunas(terminais, {0, 4, 5}).front(), esperado[0]);
    EXPECT_EQ(colunas(terminais, {0, 4, 5}, 1)[0], esperado[1]);
    EXPECT_EQ(colunas(terminais, {0, 4, 5}, 1)[1], esperado[2]);
    EXPECT_FALSE(contem(texto(terminais), "conectado")) << texto(terminais);
    EXPECT_FALSE(contem(texto(terminais), "ainda fora")) << texto(terminais);
    EXPECT_EQ(colunas(terminais, {0}, 3), (Linhas{"TERMINAL", "127.0.0.1", "127.0.0.2"}));
}

// Killed without warning right after answering: the journal file is whole and holds every scan
// answered more than one batch before.
TEST_F(DiarioPontaAPonta, SigkillLeavesAWholeJournalWithEveryScanOfTheLastSecond) {
    ASSERT_TRUE(talivDb({"init"}));
    std::string log;
    auto console = iniciarConsoleServindo(log);
    // Twenty codes, twice each: within the journal's rate of new unknown codes per terminal.
    std::vector<std::string> codigos;
    for (int i = 0; i < 40; ++i)
        codigos.push_back("K" + std::to_string(i % 20));
    auto terminal = iniciarTerminal(codigos, 40);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    // A batch is written within a second of its scans.
    std::this_thread::sleep_for(1s);
    console.reset();  // SIGKILL

    auto diario = journal::openForReading((folder_ / journal::kJournalFileName).string());
    journal::Statement integridade(diario->handle(), "PRAGMA integrity_check");
    ASSERT_TRUE(integridade.step());
    EXPECT_EQ(integridade.text(0), "ok");
    journal::Statement consultas(diario->handle(),
                                 "SELECT count(*), count(DISTINCT code) FROM scans "
                                 "WHERE outcome = 'not_found' AND terminal = '127.0.0.1'");
    ASSERT_TRUE(consultas.step());
    EXPECT_EQ(consultas.integer(0), 40);
    EXPECT_EQ(consultas.integer(1), 20);
}

// Another program holds the journal file with an exclusive lock while the console starts: the
// terminals are served at once, the log says so in one line, and the scans are journaled once
// the file is free.
TEST_F(DiarioPontaAPonta, AJournalHeldByAnotherProgramDelaysNothingAndJoinsOnceFree) {
    ASSERT_TRUE(talivDb({"init"}));
    const std::string caminho = (folder_ / journal::kJournalFileName).string();
    auto outro = std::make_unique<journal::SqliteConnection>(
        caminho, journal::SqliteConnection::Mode::ReadWrite);
    outro->exec("BEGIN EXCLUSIVE; CREATE TABLE outro (x)");

    std::string log;
    auto console = iniciarConsoleServindo(log);
    auto terminal = iniciarTerminal({"K1"}, 1);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    EXPECT_EQ(terminal->takeOutput(), kAvisoNaoEncontrado);
    ASSERT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return contem(log, "Diário de consultas ocupado por outro programa");
    })) << log;
    outro.reset();  // its transaction rolled back, the file free

    auto depois = iniciarTerminal({"K2"}, 1);
    ASSERT_EQ(depois->waitExit(), 0) << depois->takeErrors();
    const auto registrados = [&] {
        try {
            auto diario = journal::openForReading(caminho);
            journal::Statement consultas(diario->handle(),
                                         "SELECT group_concat(code) FROM (SELECT code FROM scans "
                                         "ORDER BY id)");
            return consultas.step() ? consultas.text(0) : std::string();
        } catch (const journal::JournalError&) {
            return std::string();  // not a journal yet
        }
    };
    EXPECT_TRUE(waitUntil([&] { return registrados() == "K1,K2"; })) << registrados();
    console->terminate();
    EXPECT_EQ(console->waitExit(), 0);
    log += console->takeOutput();
    size_t linhas = 0;
    for (size_t em = log.find("Diário de consultas"); em != std::string::npos;
         em = log.find("Diário de consultas", em + 1))
        ++linhas;
    EXPECT_EQ(linhas, 2u) << "held, then free:\n" << log;
}

TEST_F(PontaAPonta, ServerProcessTellsTheServiceManagerItIsReadyAndAlive) {
    ASSERT_TRUE(talivDb({"init"}));
    tests::TempFolder pastaSocket{"e2e-notify"};
    tests::NotifySocket gerente(pastaSocket.path() / "notify");
    opcoes_.environment.push_back({"NOTIFY_SOCKET", gerente.path().string()});
    opcoes_.environment.push_back({"WATCHDOG_USEC", "200000"});
    std::string log;
    auto console = iniciarConsoleServindo(log);

    EXPECT_EQ(gerente.receive(), "READY=1");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gerente.receive(), "WATCHDOG=1");
    console->terminate();
    EXPECT_EQ(console->waitExit(), 0);
}

// A terminal server that cannot serve says why in one log line and, without a screen, ends with
// status 1 so that a service manager sees the failure.
TEST_F(PontaAPonta, ServerProcessThatCannotServeSaysWhyAndEndsWithStatusOne) {
    ASSERT_TRUE(talivDb({"init"}));
    const int ocupada = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    socklen_t tamanho = sizeof endereco;
    ASSERT_EQ(::bind(ocupada, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::listen(ocupada, 1), 0);
    ::getsockname(ocupada, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    const std::string porta = std::to_string(ntohs(endereco.sin_port));
    for (auto& [nome, valor] : opcoes_.environment) {
        if (nome == "SC504_PORT")
            valor = porta;
    }
    const struct {
        const char* caso;
        bool danificarBiblioteca;
        std::string motivo;
    } casos[] = {
        {"port in use", false, "porta TCP 0.0.0.0:" + porta + ": Address already in use"},
        {"damaged library", true, "Dlls\\SC504.DLL: "},
    };
    const std::string falha = "FALHA NA INICIALIZAÇÃO DO SERVIDOR!\n";
    for (const auto& caso : casos) {
        if (caso.danificarBiblioteca) {
            fs::remove(folder_ / "Dlls" / "SC504.DLL");
            std::ofstream(folder_ / "Dlls" / "SC504.DLL") << "MZ not a library";
        }
        const tests::ProgramRun console =
            tests::runProgram(builtProgram("servidor-tc506m"), {}, opcoes_);
        EXPECT_EQ(console.status, 1) << caso.caso;
        const auto onde = console.out.find(falha);
        ASSERT_NE(onde, std::string::npos) << caso.caso << ": " << console.out;
        const std::string motivo = console.out.substr(onde + falha.size());
        EXPECT_NE(motivo.find(caso.motivo), std::string::npos) << caso.caso << ": " << motivo;
        EXPECT_EQ(std::count(motivo.begin(), motivo.end(), '\n'), 1) << caso.caso << ": " << motivo;
    }
    ::close(ocupada);
}

// The console names its way of dispatch once at start-up, in the log, and answers in both: on
// arrival through the library's wake-up descriptor, and every 10 ms when the library withholds it.
TEST_F(PontaAPonta, ServerProcessAnswersOnArrivalAndOnItsTimer) {
    ASSERT_TRUE(talivDb({"demo"}));
    const struct {
        const char* wakeup;
        const char* mode;
    } casos[] = {
        {"1", "\nEventos dos terminais na chegada (descritor de despertar);"},
        {"0", "\nEventos dos terminais a cada 10 ms (Timer2):"},
    };
    for (const auto& caso : casos) {
        opcoes_.environment.push_back({"SC504_WAKEUP", caso.wakeup});
        std::string log;
        auto console = iniciarConsoleServindo(log);
        auto terminal = iniciarTerminal({"1001", "4242"}, 2);
        EXPECT_EQ(terminal->waitExit(), 0) << caso.wakeup << terminal->takeErrors();
        const std::string tela = terminal->takeOutput();
        EXPECT_TRUE(contem(tela, "text=ARROZ TIPO 1 5KG")) << caso.wakeup << tela;
        EXPECT_TRUE(contem(tela, kAvisoNaoEncontrado)) << caso.wakeup << tela;
        console->terminate();
        EXPECT_EQ(console->waitExit(), 0);
        log += console->takeOutput();
        EXPECT_TRUE(contem(log, caso.mode)) << caso.wakeup << log;
        EXPECT_EQ(log.find("Eventos dos terminais"), log.rfind("Eventos dos terminais")) << "once";
        EXPECT_FALSE(contem(console->takeErrors(), "Eventos")) << caso.wakeup;
        opcoes_.environment.pop_back();
    }
}

// The same products in a local installation and in one linked to SQL Server - the scripted TDS
// server through FreeTDS, with CHAR columns padded by the server and NVARCHAR accents - show
// the same texts on the terminal: a product by its code, a grade product by a registered
// barcode (its size "U" left out, its colour named), and an unknown code.
TEST_F(PontaAPonta, ALinkedInstallationShowsWhatALocalOneShows) {
    namespace tds = taliv::tests::tds;
    using tds::ColumnType;
    ASSERT_TRUE(talivDb({"init"}));
    for (const char* sql : {
             "INSERT INTO tabela_pro (codigo, Descricao, Descricao_reduzida, Unidade, grade, "
             "Preco_venda) VALUES ('1001', 'FEIJÃO CARIOCA TIPO 1 1KG', 'FEIJÃO CARIOCA', 'KG', 0, "
             "8.99)",
             "INSERT INTO tabela_pro (codigo, Descricao, Unidade, grade, Preco_venda) VALUES "
             "('2002', 'CAMISETA ALGODÃO', 'UN', 1, 39.9)",
             "INSERT INTO tabela_codigo (BARRAS, Codigo, Cor, Tamanho) VALUES ('7890001', '2002', "
             "'AZ', 'U')",
             "INSERT INTO tabela_cor (codigo, Nome) VALUES ('AZ', 'AZUL')",
             "INSERT INTO tabela_prograde (codigo, tamanho, cor, Preco_venda) VALUES ('2002', "
             "'U', 'AZ', 42.5)",
         })
        ASSERT_TRUE(talivDb({"sql", sql})) << sql;
    auto telaDosCodigos = [this] {
        std::string log;
        auto console = iniciarConsoleServindo(log);
        auto terminal = iniciarTerminal({"1001", "7890001", "4242"}, 3);
        EXPECT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
        const std::string tela = terminal->takeOutput();
        console->terminate();
        EXPECT_EQ(console->waitExit(), 0) << log << console->takeErrors();
        return tela;
    };
    const std::string local = telaDosCodigos();
    EXPECT_NE(local.find("text=FEIJÃO CARIOCA\n"), std::string::npos) << local;
    EXPECT_NE(local.find("text=CAMISETA ALGODÃO AZUL"), std::string::npos) << local;
    EXPECT_NE(local.find(kAvisoNaoEncontrado), std::string::npos) << local;

    // The same rows on the server, the texts in CHAR columns padded to their length.
    tds::ScriptedTdsServer servidor;
    const tds::ResultSet config{{{"DigitosInicio", ColumnType::Int},
                                 {"DigitosCodigo", ColumnType::Int},
                                 {"DigitosPreco", ColumnType::Int},
                                 {"MINHA_UN", ColumnType::Int},
                                 {"VERSAO", ColumnType::Char, 20}},
                                {{2, 4, 7, 1, std::string("10.04.0002")}}};
    const std::vector<tds::Column> produto = {{"codigo", ColumnType::Char, 20},
                                              {"Descricao", ColumnType::NVarChar, 60},
                                              {"Descricao_reduzida", ColumnType::Char, 40},
                                              {"Unidade", ColumnType::Char, 6},
                                              {"grade", ColumnType::Int},
                                              {"Preco_venda", ColumnType::Float},
                                              {"inicio_promocao", ColumnType::DateTime},
                                              {"final_promocao", ColumnType::DateTime},
                                              {"preco_promocao", ColumnType::Float}};
    const std::vector<tds::Column> barras = {{"BARRAS", ColumnType::Char, 30},
                                             {"Codigo", ColumnType::Char, 20},
                                             {"Cor", ColumnType::Char, 3},
                                             {"Tamanho", ColumnType::Char, 10}};
    servidor.answer("FROM TABELA_CONFIG", tds::languageSet().rows(config));
    servidor.answer("FROM tabela_config", tds::languageSet().rows(config));
    servidor.answer("FROM tabela_pro WHERE", tds::languageSet().rows({produto, {}}));
    servidor.answer("FROM tabela_codigo WHERE", tds::languageSet().rows({barras, {}}));
    servidor.answer("FROM tabela_pro WHERE codigo = '1001'",
                    tds::languageSet().rows({produto,
                                             {{std::string("1001"),
                                               std::string("FEIJÃO CARIOCA TIPO 1 1KG"),
                                               std::string("FEIJÃO CARIOCA"),
                                               std::string("KG"),
                                               0,
                                               8.99,
                                               {},
                                               {},
                                               {}}}}));
    servidor.answer("FROM tabela_pro WHERE codigo = '2002'",
                    tds::languageSet().rows({produto,
                                             {{std::string("2002"),
                                               std::string("CAMISETA ALGODÃO"),
                                               {},
                                               std::string("UN"),
                                               1,
                                               39.9,
                                               {},
                                               {},
                                               {}}}}));
    servidor.answer("FROM tabela_codigo WHERE BARRAS = '7890001'",
                    tds::languageSet().rows({barras,
                                             {{std::string("7890001"), std::string("2002"),
                                               std::string("AZ"), std::string("U")}}}));
    servidor.answer(
        "FROM tabela_cor WHERE codigo = 'AZ'",
        tds::languageSet().rows({{{"codigo", ColumnType::Char, 3}, {"Nome", ColumnType::Char, 30}},
                                 {{std::string("AZ"), std::string("AZUL")}}}));
    servidor.answer("FROM tabela_prograde WHERE codigo = '2002' AND tamanho = 'U' AND cor = 'AZ'",
                    tds::languageSet().rows({{{"Preco_venda", ColumnType::Float}}, {{42.5}}}));
    {
        SystemClock relogio;
        dao::Engine motor(relogio, "R$ ");
        auto frontEnd = motor.OpenDatabase("TALIV.MDB", false, false, ";pwd=quintajo");
        const auto ligadas =
            dao::odbc::linkFrontEnd(*frontEnd, servidor.connect(), [&](const std::string& tabela) {
                const dao::TableDef tabelaLocal = frontEnd->TableDefs(tabela);
                std::vector<std::string> campos;
                for (const auto& campo : tabelaLocal.fields())
                    campos.push_back(campo.Name());
                return campos;
            });
        ASSERT_TRUE(ligadas.missingOnServer.empty());
    }
    { std::ofstream("servidor-tc506m.ini") << "[SQLServer]\nSenha=s3nh@\n"; }
    fs::create_directory(folder_ / "perfil");
    opcoes_.environment.push_back({"HOME", (folder_ / "perfil").string()});

    EXPECT_EQ(telaDosCodigos(), local);
    ASSERT_FALSE(servidor.logins().empty());
    EXPECT_EQ(servidor.logins()[0].password, "s3nh@");
    for (const std::string& lote : servidor.batches())
        EXPECT_EQ(lote.rfind(" SET LANGUAGE 'English' \r\n", 0), 0u) << lote;
}

}  // namespace
}  // namespace taliv
