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

#include "console/Principal.h"
#include "db/engine/engine.h"
#include "db/engine/odbc/front_end_links.h"
#include "journal/journal_schema.h"
#include "platform/recording_host.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_console.h"
#include "tests/support/notify_socket.h"
#include "tests/support/tds_server/scripted_tds_server.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;
using tests::builtProgram;
using tests::ChildProcess;
using tests::stopConsole;
using tests::waitUntil;
using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class EndToEnd : public tests::InstalledConsoleTest {
  protected:
    EndToEnd() : InstalledConsoleTest("e2e") {}
};

const char* const kNotFoundAnswer =
    "CLEAR 271\n"
    "TEXT x=65 y=100 font=Vera.ttf size=26 fg=260 bg=271 text=Produto não encontrado!\n";

TEST_F(EndToEnd, InProcessWindowAnswersAScanAndListsTheTerminal) {
    serveInThisProcess();
    RecordingHost host;
    ProgramContext program(host, readProgramPaths(), InstallationSettings{}, "R$ ");
    Principal window(program);
    window.Form_Load();
    ASSERT_EQ(
        window.LogText(),
        "SERVIDOR INICIALIZADO COM SUCESSO!\r\nEventos dos terminais na chegada (descritor de "
        "despertar); Timer2 a cada 10 ms como reserva.");

    auto terminal = startTerminal({"7891000100103"}, 1);
    auto* roster = window.findChild<QListWidget*>("listTerminais");
    std::string listed;
    ASSERT_TRUE(waitUntil([&] {
        if (roster->count() == 1)
            listed = roster->item(0)->text().toStdString();
        return !listed.empty() && terminal->waitExit(0ms);
    })) << terminal->takeOutput()
        << window.LogText();

    EXPECT_EQ(terminal->takeOutput(), kNotFoundAnswer);
    EXPECT_EQ(terminal->waitExit(), 0);
    EXPECT_EQ(listed, "127.0.0.1");
    EXPECT_NE(window.LogText().find("Produto não encontrado: 7891000100103"), std::string::npos);
    EXPECT_THROW(window.Form_Unload(), ProgramEnded);
}

// Our library's wake-up descriptor alone, with Timer2 stopped, brings the scans to the console;
// every code of a terminal is answered, in its order.
TEST_F(EndToEnd, InProcessWindowAnswersOnArrivalWithoutTheTimer) {
    serveInThisProcess();
    RecordingHost host;
    ProgramContext program(host, readProgramPaths(), InstallationSettings{}, "R$ ");
    Principal window(program);
    window.SetProductLookup(
        [](const std::string& code, std::string& description, std::string& price) {
            description = "PRODUTO " + code;
            price = "$ 1";
            return true;
        });
    window.Form_Load();
    ASSERT_TRUE(window.WakesOnArrival());
    window.Timer2()->stop();

    auto terminal = startTerminal({"11", "22", "33"}, 3);
    std::string screen;
    ASSERT_TRUE(waitUntil([&] {
        screen += terminal->takeOutput();
        return contains(screen, "text=PRODUTO 33");
    })) << screen;
    EXPECT_LT(screen.find("text=PRODUTO 11"), screen.find("text=PRODUTO 22"));
    EXPECT_LT(screen.find("text=PRODUTO 22"), screen.find("text=PRODUTO 33"));
    EXPECT_FALSE(window.Timer2()->isActive());
    EXPECT_THROW(window.Form_Unload(), ProgramEnded);
}

// The operator reads a terminal's settings, sends them back changed, stores a file in its
// memory and lists its media: every command through the real library to the real terminal.
TEST_F(EndToEnd, SettingsAndMediaRoundTripWithARealTerminal) {
    serveInThisProcess();
    { std::ofstream("feijoada.bmp") << "BM fake picture"; }
    RecordingHost host;
    ProgramPaths paths = readProgramPaths();
    paths.programFolder = folder_.string();
    ProgramContext program(host, paths, InstallationSettings{}, "R$ ");
    Principal window(program);
    window.Form_Load();
    ASSERT_TRUE(window.ServerStarted());

    auto terminal =
        startTerminal({}, 0,
                      {"--volume", "40", "--brightness", "70", "--audio", "1", "--sensor", "257",
                       "--memory-dir", (folder_ / "memoria").string()});
    std::string output;
    auto shows = [&](const char* line) {
        output += terminal->takeOutput();
        return contains(output, line);
    };

    // The operator selects the listed terminal; the next roster tick takes the selection.
    auto* roster = window.findChild<QListWidget*>("listTerminais");
    ASSERT_TRUE(waitUntil([&] { return roster->count() == 1; }));
    roster->setCurrentRow(0);
    ASSERT_TRUE(waitUntil([&] { return window.TerminalSelecionado() == 1; }));

    window.findChild<QPushButton*>("button_receber_confiuracao")->click();
    auto* volume = window.findChild<QSlider*>("slider_volume");
    auto* brightness = window.findChild<QSlider*>("slider_brilho");
    auto* audio = window.findChild<QCheckBox*>("checked_audio_habilitado");
    auto* sensorEnabled = window.findChild<QCheckBox*>("checked_sensor_habilitado");
    auto* sensorActive = window.findChild<QCheckBox*>("checked_sensor_ativado");
    ASSERT_TRUE(waitUntil([&] {
        return volume->value() == 40 && brightness->value() == 70 && audio->isChecked() &&
               sensorEnabled->isChecked() && sensorActive->isChecked();
    })) << output;
    ASSERT_FALSE(host.boxes.empty());
    EXPECT_EQ(host.boxes.back().text, "CONFIGURAÇÃO RECEBIDA COM SUCESSO!");

    volume->setValue(65);
    audio->setChecked(false);
    window.findChild<QPushButton*>("button_enviar_configuracao")->click();
    EXPECT_EQ(host.boxes.back().text, "CONFIGURAÇÃO ENVIADA COM SUCESSO!");
    ASSERT_TRUE(waitUntil([&] { return shows("SET brightness=70"); })) << output;
    EXPECT_TRUE(contains(output, "SET volume=65"));
    EXPECT_TRUE(contains(output, "SET audio=0"));
    EXPECT_TRUE(contains(output, "SET sensor=1"));

    window.findChild<QLineEdit*>("text_midia_mem_interna")->setText("feijoada.bmp");
    window.findChild<QPushButton*>("button_enviar_mem_interna")->click();
    ASSERT_TRUE(waitUntil([&] { return shows("MEDIA stored"); })) << output;
    window.findChild<QPushButton*>("button_listar_midias")->click();
    ASSERT_TRUE(waitUntil([&] {
        return window.LogText().find("feijoada.bmp") != std::string::npos;
    })) << window.LogText();
    EXPECT_NE(window.LogText().find("LISTA DE MÍDIAS"), std::string::npos);
    EXPECT_TRUE(window.Timer1()->isActive());  // the roster runs again after the list

    EXPECT_THROW(window.Form_Unload(), ProgramEnded);
    EXPECT_TRUE(terminal->waitExit()) << "the server stopped: the terminal loses its link and ends";
}

TEST_F(EndToEnd, ServerProcessAnswersScansAndEndsCleanlyOnSigterm) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    { std::ofstream("log_dll.txt") << "old"; }
    std::string log;
    auto console = startServingConsole(log);

    auto terminal = startTerminal({"123", "ABÇ"}, 2);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    EXPECT_EQ(terminal->takeOutput(), std::string(kNotFoundAnswer) + kNotFoundAnswer);
    ASSERT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return contains(log, "127.0.0.1") && contains(log, "Produto não encontrado: ABÇ");
    })) << log;
    EXPECT_TRUE(contains(log, "Produto não encontrado: 123"));

    EXPECT_EQ(stopConsole(*console), 0);
    EXPECT_TRUE(console->exitedNormally());
    EXPECT_FALSE(fs::exists(folder_ / "log_dll.txt"));
}

// Brazilian regional settings: the price text carries "R$ " and a decimal comma.
TEST_F(EndToEnd, ScansOfTheDemoDatabaseShowDescriptionsAndPrices) {
    if (locale_t brazil = ::newlocale(LC_ALL_MASK, "pt_BR.UTF-8", locale_t{}))
        ::freelocale(brazil);
    else
        GTEST_SKIP() << "locale pt_BR.UTF-8 not installed";
    options.environment.insert(options.environment.end(),
                               {{"LC_ALL", "pt_BR.UTF-8"}, {"LANG", "pt_BR.UTF-8"}});
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    // The box barcode answers with the box price on the installation designated for it; its
    // 26-character description splits at the last blank.
    writeSettings("[Instalacao]\nCodigoBarrasCaixa=1\n");
    std::string log;
    auto console = startServingConsole(log);

    auto terminal = startTerminal({"1001", "17891000053505", "3001", "' OR '1'='1"}, 4);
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
                  std::string(kNotFoundAnswer));
    EXPECT_EQ(stopConsole(*console), 0);
}

// A price query that fails (a product without a description) is logged and the next scan is
// answered as usual.
TEST_F(EndToEnd, AFailedPriceQueryIsLoggedAndTheNextScanAnswered) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    ASSERT_EQ(talivDb({"sql",
                       "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) "
                       "VALUES ('SEMNOME', NULL, 1)"})
                  .status,
              0);
    std::string log;
    auto console = startServingConsole(log);

    // The failed answer is the clear alone.
    auto terminal = startTerminal({"SEMNOME", "1001"}, 2);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    const std::string screen = terminal->takeOutput();
    EXPECT_EQ(screen.rfind("CLEAR 271\nCLEAR 271\n", 0), 0u) << screen;
    EXPECT_NE(screen.find("text=ARROZ TIPO 1 5KG"), std::string::npos) << screen;
    ASSERT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return contains(log, "Enviou o código de barras: 1001");
    })) << log;
    EXPECT_TRUE(contains(log, "Ocorreu o erro 94 - ")) << log;
    EXPECT_TRUE(contains(log, " - Principal.Consulta")) << log;
    EXPECT_EQ(stopConsole(*console), 0);
}

// A price import during opening hours: while taliv-db loads a large file (through a pipe, so the
// test knows the load is holding the file for writing), the console's lookups read the last
// committed prices and every scan is answered as before; once the load commits, its products
// answer too.
TEST_F(EndToEnd, ScansAreAnsweredWhileAPriceImportWrites) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    std::string log;
    auto console = startServingConsole(log);
    auto scan = [&](const std::string& code) {
        auto terminal = startTerminal({code}, 1);
        EXPECT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
        return terminal->takeOutput();
    };
    const std::string before = scan("1001");
    ASSERT_TRUE(contains(before, "text=ARROZ TIPO 1 5KG")) << before;

    // The file comes through the tool's standard input, as fast as the test gives it.
    ChildProcess import(builtProgram("taliv-db"), {"import-csv", "tabela_pro", "/dev/stdin"},
                        options);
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
            return talivDb({"sql", "UPDATE tabela_cor SET Nome = Nome WHERE 1 = 0"}).status != 0;
        },
        60s));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scan("1001"), before) << i;
    EXPECT_FALSE(import.waitExit(0ms)) << "the load ended before the scans";

    import.writeStdin(rows(60000, 1000));
    import.closeStdin();
    EXPECT_EQ(import.waitExit(120s), 0) << import.takeErrors();
    EXPECT_TRUE(contains(scan("IMP60999"), "IMPORTADO"));
    log += console->takeOutput();
    EXPECT_FALSE(contains(log, "3260")) << log;
    EXPECT_EQ(stopConsole(*console), 0);
}

// A daily price update while the store runs: the console has answered a code (its prepared
// reads are kept), an import in --modo atualizar changes that product's price, and the next scan
// of the same code shows the new price - no restart, no stale read.
TEST_F(EndToEnd, APriceUpdatedFromAFileShowsOnTheNextScan) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    std::string log;
    auto console = startServingConsole(log);
    auto scan = [&](const std::string& code) {
        auto terminal = startTerminal({code}, 1);
        EXPECT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
        return terminal->takeOutput();
    };
    const std::string before = scan("1001");
    ASSERT_TRUE(contains(before, "text=ARROZ TIPO 1 5KG")) << before;
    ASSERT_TRUE(contains(before, "27,90") || contains(before, "27.90")) << before;
    EXPECT_EQ(scan("1001"), before);

    // As a Brazilian Excel saves it: semicolons, a decimal comma.
    std::ofstream(folder_ / "precos.csv") << "codigo;Preco_venda\r\n1001;31,45\r\n";
    const auto import = talivDb({"import-csv", "--modo", "atualizar", "tabela_pro", "precos.csv"});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.out,
              "0 inseridas, 1 atualizadas, 0 sem alteração, 0 excluídas em tabela_pro\n");

    const std::string after = scan("1001");
    EXPECT_TRUE(contains(after, "31,45") || contains(after, "31.45")) << after;
    EXPECT_TRUE(contains(after, "text=ARROZ TIPO 1 5KG")) << after;
    EXPECT_TRUE(contains(scan("1002"), "text=")) << "other products still answer";
    EXPECT_EQ(stopConsole(*console), 0);
}

// The console refuses to run without the database in the expected state; each refusal is a
// critical message (on standard error, with no screen) and the program ends with no server.
TEST_F(EndToEnd, ServerProcessRefusesABadDatabase) {
    static const struct {
        const char* name;
        std::function<bool(EndToEnd&)> prepare;
        const char* message;
    } cases[] = {
        {"missing file", [](EndToEnd&) { return true; },
         "O banco de dados do Taliv não foi encontrado!"},
        {"version 9.5",
         [](EndToEnd& t) {
             return t.talivDb({"init"}).status == 0 &&
                    t.talivDb({"sql", "UPDATE tabela_config SET VERSAO = '9.5'"}).status == 0;
         },
         "O banco de dados do TALIV não está na versão 10!"},
        {"wrong password",
         [](EndToEnd& t) {
             if (t.talivDb({"init"}).status != 0)
                 return false;
             t.writeSettings("[BancoDados]\nSenha=outra\n");
             return true;
         },
         "A base de dados do Taliv não se encontra na versão 9! Erro na linha: 310"},
    };
    for (const auto& c : cases) {
        fs::remove(folder_ / "TALIV.MDB");
        fs::remove(folder_ / "servidor-tc506m.ini");
        ASSERT_TRUE(c.prepare(*this)) << c.name;
        const tests::ProgramRun console = runConsole();
        EXPECT_EQ(console.status, 1) << c.name;
        EXPECT_NE(console.err.find(c.message), std::string::npos) << c.name << ": " << console.err;
        EXPECT_EQ(console.out.find("SERVIDOR"), std::string::npos) << c.name;
    }
}

// The scan journal of a running console, read by taliv-db's reports while the console writes
// it: two terminals on their own addresses scan known and unknown codes, leave, one comes back.
class JournalEndToEnd : public EndToEnd {
  protected:
    using Lines = std::vector<std::string>;

    // taliv-db report ... --csv in the data folder: the lines of its output.
    Lines report(Lines args) {
        args.insert(args.begin(), "report");
        args.push_back("--csv");
        const auto run = talivDb(args);
        if (run.status != 0)
            return {"falhou: " + run.err};
        Lines lines;
        for (size_t start = 0; start < run.out.size();) {
            size_t end = run.out.find("\r\n", start);
            if (end == std::string::npos)
                end = run.out.size();
            if (end > start)
                lines.push_back(run.out.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    // The CSV lines from `first` on, with only the named columns kept (times vary).
    static Lines columns(const Lines& lines, const std::vector<size_t>& which, size_t first = 0) {
        Lines output;
        for (size_t l = first; l < lines.size(); ++l) {
            Lines cells;
            std::stringstream line(lines[l]);
            for (std::string cell; std::getline(line, cell, ',');)
                cells.push_back(cell);
            std::string chosen;
            for (size_t i : which)
                chosen += (chosen.empty() ? "" : ",") + (i < cells.size() ? cells[i] : "?");
            output.push_back(chosen);
        }
        return output;
    }

    static std::string joined(const Lines& lines) {
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }

    // The first value `sql` reads from the journal, while the console writes it; "" while the
    // file is no journal yet.
    std::string readJournal(const std::string& sql) const {
        try {
            auto file = journal::openForReading((folder_ / journal::kJournalFileName).string());
            journal::Statement statement(file->handle(), sql.c_str());
            return statement.step() ? statement.text(0) : std::string();
        } catch (const journal::JournalError&) {
            return std::string();
        }
    }

    // A terminal on `address` that scans `codes` and stays `lingerMs` after the last.
    std::unique_ptr<ChildProcess> terminalAt(const std::string& address, const Lines& codes,
                                             int lingerMs) {
        return startTerminal(codes, 0,
                             {"--bind", address, "--linger-ms", std::to_string(lingerMs)});
    }
};

TEST_F(JournalEndToEnd, ReportsShowTheScansCodesAndOutagesOfARunningConsole) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    std::string log;
    auto console = startServingConsole(log);

    auto a = terminalAt("127.0.0.1", {"1001", "999", "999"}, 2500);
    auto b = terminalAt("127.0.0.2", {"999", "3001", "888"}, 2500);
    ASSERT_EQ(a->waitExit(), 0) << a->takeErrors();
    ASSERT_EQ(b->waitExit(), 0) << b->takeErrors();
    // Both have left; the first comes back and stays.
    Lines terminals;
    ASSERT_TRUE(waitUntil([&] {
        terminals = report({"terminals"});
        const Lines summary = columns(terminals, {0, 4});
        return summary.size() > 2 && Lines(summary.begin() + 1, summary.begin() + 3) ==
                                         Lines{"127.0.0.1,1", "127.0.0.2,1"};
    })) << joined(terminals);
    auto back = terminalAt("127.0.0.1", {"777"}, 60000);

    const Lines expected = {"TERMINAL,QUEDAS,CONSULTAS", "127.0.0.1,1,4", "127.0.0.2,1,3"};
    ASSERT_TRUE(waitUntil([&] {
        terminals = report({"terminals", "--since", "1d"});
        const Lines summary = columns(terminals, {0, 4, 5});
        return summary.size() > 2 && Lines(summary.begin(), summary.begin() + 3) == expected &&
               contains(terminals[1], ",conectado,");
    })) << joined(terminals);
    EXPECT_EQ(columns(report({"not-found"}), {0, 1, 4}),
              (Lines{"CÓDIGO,CONSULTAS,TERMINAIS", "999,3,127.0.0.1 127.0.0.2", "777,1,127.0.0.1",
                     "888,1,127.0.0.2"}));
    EXPECT_EQ(columns(report({"not-found", "--terminal", "127.0.0.2"}), {0, 1}),
              (Lines{"CÓDIGO,CONSULTAS", "888,1", "999,1"}));
    EXPECT_EQ(columns(report({"scans", "--by", "terminal"}), {0, 1, 2}),
              (Lines{"TERMINAL,CONSULTAS,ENCONTRADOS", "127.0.0.1,4,25.0", "127.0.0.2,3,33.3"}));

    EXPECT_EQ(stopConsole(*console), 0);
    EXPECT_TRUE(back->waitExit());
    // The log panel's lines are unchanged: no line of the journal's own.
    log += console->takeOutput();
    EXPECT_FALSE(contains(log, "Diário")) << log;
    EXPECT_TRUE(contains(log, "Produto não encontrado: 888")) << log;

    // After the stop: the first terminal's outage ended when it came back; the second was out
    // until the stop, which ends every connection and every outage.
    terminals = report({"terminals"});
    ASSERT_EQ(terminals.size(), 6u) << joined(terminals);
    EXPECT_EQ(columns(terminals, {0, 4, 5}).front(), expected[0]);
    EXPECT_EQ(columns(terminals, {0, 4, 5}, 1)[0], expected[1]);
    EXPECT_EQ(columns(terminals, {0, 4, 5}, 1)[1], expected[2]);
    EXPECT_FALSE(contains(joined(terminals), "conectado")) << joined(terminals);
    EXPECT_FALSE(contains(joined(terminals), "ainda fora")) << joined(terminals);
    EXPECT_EQ(columns(terminals, {0}, 3), (Lines{"TERMINAL", "127.0.0.1", "127.0.0.2"}));
}

// Killed without warning right after answering: the journal file is whole and holds every scan
// answered more than one batch before.
TEST_F(JournalEndToEnd, SigkillLeavesAWholeJournalWithEveryScanOfTheLastSecond) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    std::string log;
    auto console = startServingConsole(log);
    // Twenty codes, twice each: within the journal's rate of new unknown codes per terminal.
    std::vector<std::string> codes;
    for (int i = 0; i < 40; ++i)
        codes.push_back("K" + std::to_string(i % 20));
    auto terminal = startTerminal(codes, 40);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    // A batch is written within a second of its scans: once the file holds them all, the kill.
    const std::string countScans = "SELECT count(*) FROM scans";
    ASSERT_TRUE(waitUntil([&] { return readJournal(countScans) == "40"; }))
        << readJournal(countScans);
    console.reset();  // SIGKILL

    auto journalFile = journal::openForReading((folder_ / journal::kJournalFileName).string());
    journal::Statement integrity(journalFile->handle(), "PRAGMA integrity_check");
    ASSERT_TRUE(integrity.step());
    EXPECT_EQ(integrity.text(0), "ok");
    journal::Statement scans(journalFile->handle(),
                             "SELECT count(*), count(DISTINCT code) FROM scans "
                             "WHERE outcome = 'not_found' AND terminal = '127.0.0.1'");
    ASSERT_TRUE(scans.step());
    EXPECT_EQ(scans.integer(0), 40);
    EXPECT_EQ(scans.integer(1), 20);
}

// Another program holds the journal file with an exclusive lock while the console starts: the
// terminals are served at once, the log says so in one line, and the scans are journaled once
// the file is free.
TEST_F(JournalEndToEnd, AJournalHeldByAnotherProgramDelaysNothingAndJoinsOnceFree) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    const std::string path = (folder_ / journal::kJournalFileName).string();
    auto other = std::make_unique<journal::SqliteConnection>(
        path, journal::SqliteConnection::Mode::ReadWrite);
    other->exec("BEGIN EXCLUSIVE; CREATE TABLE outro (x)");

    std::string log;
    auto console = startServingConsole(log);
    auto terminal = startTerminal({"K1"}, 1);
    ASSERT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
    EXPECT_EQ(terminal->takeOutput(), kNotFoundAnswer);
    ASSERT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return contains(log, "Diário de consultas ocupado por outro programa");
    })) << log;
    other.reset();  // its transaction rolled back, the file free

    auto later = startTerminal({"K2"}, 1);
    ASSERT_EQ(later->waitExit(), 0) << later->takeErrors();
    const std::string codes = "SELECT group_concat(code) FROM (SELECT code FROM scans ORDER BY id)";
    EXPECT_TRUE(waitUntil([&] { return readJournal(codes) == "K1,K2"; })) << readJournal(codes);
    // The journal's notices reach the log on the console's next tick, after the file is reopened.
    const auto noticeLines = [&] {
        size_t lines = 0;
        for (size_t at = log.find("Diário de consultas"); at != std::string::npos;
             at = log.find("Diário de consultas", at + 1))
            ++lines;
        return lines;
    };
    EXPECT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return noticeLines() >= 2;
    })) << log;
    EXPECT_EQ(stopConsole(*console), 0);
    log += console->takeOutput();
    EXPECT_EQ(noticeLines(), 2u) << "held, then free:\n" << log;
}

TEST_F(EndToEnd, ServerProcessTellsTheServiceManagerItIsReadyAndAlive) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    tests::TempFolder notifyFolder{"e2e-notify"};
    tests::NotifySocket manager(notifyFolder.path() / "notify");
    options.environment.push_back({"NOTIFY_SOCKET", manager.path().string()});
    options.environment.push_back({"WATCHDOG_USEC", "200000"});
    std::string log;
    auto console = startServingConsole(log);

    EXPECT_EQ(manager.receive(), "READY=1");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager.receive(), "WATCHDOG=1");
    EXPECT_EQ(stopConsole(*console), 0);
}

// A terminal server that cannot serve says why in one log line and, without a screen, ends with
// status 1 so that a service manager sees the failure.
TEST_F(EndToEnd, ServerProcessThatCannotServeSaysWhyAndEndsWithStatusOne) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string takenPort = std::to_string(ntohs(address.sin_port));
    setVariable("SC504_PORT", takenPort);
    const struct {
        const char* name;
        bool damageLibrary;
        std::string reason;
    } cases[] = {
        {"port in use", false, "porta TCP 0.0.0.0:" + takenPort + ": Address already in use"},
        {"damaged library", true, "Dlls\\SC504.DLL: "},
    };
    const std::string failure = "FALHA NA INICIALIZAÇÃO DO SERVIDOR!\n";
    for (const auto& c : cases) {
        if (c.damageLibrary) {
            fs::remove(folder_ / "Dlls" / "SC504.DLL");
            std::ofstream(folder_ / "Dlls" / "SC504.DLL") << "MZ not a library";
        }
        const tests::ProgramRun console = runConsole();
        EXPECT_EQ(console.status, 1) << c.name;
        const auto at = console.out.find(failure);
        ASSERT_NE(at, std::string::npos) << c.name << ": " << console.out;
        const std::string reason = console.out.substr(at + failure.size());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << c.name << ": " << reason;
    }
    ::close(taken);
}

// The console names its way of dispatch once at start-up, in the log, and answers in both: on
// arrival through the library's wake-up descriptor, and every 10 ms when the library withholds it.
TEST_F(EndToEnd, ServerProcessAnswersOnArrivalAndOnItsTimer) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    const struct {
        const char* wakeup;
        const char* mode;
    } cases[] = {
        {"1", "\nEventos dos terminais na chegada (descritor de despertar);"},
        {"0", "\nEventos dos terminais a cada 10 ms (Timer2):"},
    };
    for (const auto& c : cases) {
        options.environment.push_back({"SC504_WAKEUP", c.wakeup});
        std::string log;
        auto console = startServingConsole(log);
        auto terminal = startTerminal({"1001", "4242"}, 2);
        EXPECT_EQ(terminal->waitExit(), 0) << c.wakeup << terminal->takeErrors();
        const std::string screen = terminal->takeOutput();
        EXPECT_TRUE(contains(screen, "text=ARROZ TIPO 1 5KG")) << c.wakeup << screen;
        EXPECT_TRUE(contains(screen, kNotFoundAnswer)) << c.wakeup << screen;
        EXPECT_EQ(stopConsole(*console), 0);
        log += console->takeOutput();
        EXPECT_TRUE(contains(log, c.mode)) << c.wakeup << log;
        EXPECT_EQ(log.find("Eventos dos terminais"), log.rfind("Eventos dos terminais")) << "once";
        EXPECT_FALSE(contains(console->takeErrors(), "Eventos")) << c.wakeup;
        options.environment.pop_back();
    }
}

// The same products in a local installation and in one linked to SQL Server - the scripted TDS
// server through FreeTDS, with CHAR columns padded by the server and NVARCHAR accents - show
// the same texts on the terminal: a product by its code, a grade product by a registered
// barcode (its size "U" left out, its colour named), and an unknown code.
TEST_F(EndToEnd, ALinkedInstallationShowsWhatALocalOneShows) {
    namespace tds = taliv::tests::tds;
    using tds::ColumnType;
    ASSERT_EQ(talivDb({"init"}).status, 0);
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
        ASSERT_EQ(talivDb({"sql", sql}).status, 0) << sql;
    auto screenOfTheCodes = [this] {
        std::string log;
        auto console = startServingConsole(log);
        auto terminal = startTerminal({"1001", "7890001", "4242"}, 3);
        EXPECT_EQ(terminal->waitExit(), 0) << terminal->takeErrors();
        const std::string screen = terminal->takeOutput();
        EXPECT_EQ(stopConsole(*console), 0) << log << console->takeErrors();
        return screen;
    };
    const std::string local = screenOfTheCodes();
    EXPECT_NE(local.find("text=FEIJÃO CARIOCA\n"), std::string::npos) << local;
    EXPECT_NE(local.find("text=CAMISETA ALGODÃO AZUL"), std::string::npos) << local;
    EXPECT_NE(local.find(kNotFoundAnswer), std::string::npos) << local;

    // The same rows on the server, the texts in CHAR columns padded to their length.
    tds::ScriptedTdsServer server;
    const tds::ResultSet config{{{"DigitosInicio", ColumnType::Int},
                                 {"DigitosCodigo", ColumnType::Int},
                                 {"DigitosPreco", ColumnType::Int},
                                 {"MINHA_UN", ColumnType::Int},
                                 {"VERSAO", ColumnType::Char, 20}},
                                {{2, 4, 7, 1, std::string("10.04.0002")}}};
    const std::vector<tds::Column> product = {{"codigo", ColumnType::Char, 20},
                                              {"Descricao", ColumnType::NVarChar, 60},
                                              {"Descricao_reduzida", ColumnType::Char, 40},
                                              {"Unidade", ColumnType::Char, 6},
                                              {"grade", ColumnType::Int},
                                              {"Preco_venda", ColumnType::Float},
                                              {"inicio_promocao", ColumnType::DateTime},
                                              {"final_promocao", ColumnType::DateTime},
                                              {"preco_promocao", ColumnType::Float}};
    const std::vector<tds::Column> barcodes = {{"BARRAS", ColumnType::Char, 30},
                                               {"Codigo", ColumnType::Char, 20},
                                               {"Cor", ColumnType::Char, 3},
                                               {"Tamanho", ColumnType::Char, 10}};
    server.answer("FROM TABELA_CONFIG", tds::languageSet().rows(config));
    server.answer("FROM tabela_config", tds::languageSet().rows(config));
    server.answer("FROM tabela_pro WHERE", tds::languageSet().rows({product, {}}));
    server.answer("FROM tabela_codigo WHERE", tds::languageSet().rows({barcodes, {}}));
    server.answer("FROM tabela_pro WHERE codigo = '1001'",
                  tds::languageSet().rows({product,
                                           {{std::string("1001"),
                                             std::string("FEIJÃO CARIOCA TIPO 1 1KG"),
                                             std::string("FEIJÃO CARIOCA"),
                                             std::string("KG"),
                                             0,
                                             8.99,
                                             {},
                                             {},
                                             {}}}}));
    server.answer("FROM tabela_pro WHERE codigo = '2002'",
                  tds::languageSet().rows({product,
                                           {{std::string("2002"),
                                             std::string("CAMISETA ALGODÃO"),
                                             {},
                                             std::string("UN"),
                                             1,
                                             39.9,
                                             {},
                                             {},
                                             {}}}}));
    server.answer("FROM tabela_codigo WHERE BARRAS = '7890001'",
                  tds::languageSet().rows({barcodes,
                                           {{std::string("7890001"), std::string("2002"),
                                             std::string("AZ"), std::string("U")}}}));
    server.answer(
        "FROM tabela_cor WHERE codigo = 'AZ'",
        tds::languageSet().rows({{{"codigo", ColumnType::Char, 3}, {"Nome", ColumnType::Char, 30}},
                                 {{std::string("AZ"), std::string("AZUL")}}}));
    server.answer("FROM tabela_prograde WHERE codigo = '2002' AND tamanho = 'U' AND cor = 'AZ'",
                  tds::languageSet().rows({{{"Preco_venda", ColumnType::Float}}, {{42.5}}}));
    {
        SystemClock clock;
        dao::Engine engine(clock, "R$ ");
        auto frontEnd = engine.OpenDatabase("TALIV.MDB", false, false, ";pwd=quintajo");
        const auto linked =
            dao::odbc::linkFrontEnd(*frontEnd, server.connect(), [&](const std::string& table) {
                const dao::TableDef localTable = frontEnd->TableDefs(table);
                std::vector<std::string> fields;
                for (const auto& field : localTable.fields())
                    fields.push_back(field.Name());
                return fields;
            });
        ASSERT_TRUE(linked.missingOnServer.empty());
    }
    writeSettings("[SQLServer]\nSenha=s3nh@\n");
    fs::create_directory(folder_ / "perfil");
    options.environment.push_back({"HOME", (folder_ / "perfil").string()});

    EXPECT_EQ(screenOfTheCodes(), local);
    ASSERT_FALSE(server.logins().empty());
    EXPECT_EQ(server.logins()[0].password, "s3nh@");
    for (const std::string& batch : server.batches())
        EXPECT_EQ(batch.rfind(" SET LANGUAGE 'English' \r\n", 0), 0u) << batch;
}

}  // namespace
}  // namespace taliv
