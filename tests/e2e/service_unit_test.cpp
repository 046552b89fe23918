// The servidor-tc506m process started the way its systemd unit starts it: `--servico`, the unit's
// environment (offscreen, the data folder as the program folder, its runtime folder, LANG as
// /etc/default/servidor-tc506m sets it) and a NOTIFY_SOCKET of the test's own. What a store sees
// on its first day: the service is ready once the terminals are served whatever else fails, a
// refused database file is left as it was, prices follow the region, and the service log holds
// events with their priorities rather than the log panel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/engine/engine.h"
#include "journal/journal_schema.h"
#include "platform/clock.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_console.h"
#include "tests/support/notify_socket.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;
using tests::builtProgram;
using tests::ChildProcess;
using tests::waitUntil;
using namespace std::chrono_literals;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

bool localeInstalled(const char* name) {
    const locale_t locale = ::newlocale(LC_ALL_MASK, name, locale_t{});
    if (!locale)
        return false;
    ::freelocale(locale);
    return true;
}

// The lines of a text that do not start with a priority prefix <3>, <4> or <6>.
std::vector<std::string> linesWithoutPriority(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (!(line.starts_with("<3>") || line.starts_with("<4>") || line.starts_with("<6>")))
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A TCP port of 127.0.0.1 (or of every address) held by the test.
class TakenPort {
  public:
    explicit TakenPort(bool everyAddress = false) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(everyAddress ? INADDR_ANY : INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(fd_, 1), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~TakenPort() { ::close(fd_); }
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    std::string port() const { return std::to_string(port_); }

  private:
    int fd_;
    int port_ = 0;
};

class StartedAsTheUnit : public tests::InstalledConsoleTest {
  protected:
    StartedAsTheUnit() : InstalledConsoleTest("unit-start") {
        fs::permissions(runtime_.path(), fs::perms::owner_all);
        setVariable("TALIV_PROGRAM_FOLDER", folder_.string());
        setVariable("XDG_RUNTIME_DIR", runtime_.path().string());
        // The region as /etc/default/servidor-tc506m sets it; nothing of the test's own.
        setVariable("LANG", localeInstalled("pt_BR.UTF-8") ? "pt_BR.UTF-8" : "C.UTF-8");
        for (const char* variable :
             {"LC_ALL", "LC_MONETARY", "LC_NUMERIC", "LC_MESSAGES", "LANGUAGE"})
            setVariable(variable, "");
        setVariable("NOTIFY_SOCKET", notify_.path().string());
        setVariable("SC504_WS_PORT", "0");
        // No test listens on the status page's default port (tests run side by side).
        writeSettings("[Web]\nAtivo=0\n");
    }

    std::unique_ptr<ChildProcess> startConsole() {
        log_.clear();
        return InstalledConsole::startConsole({"--servico"});
    }

    // Output of the console until a line holds `part`; false when none came.
    bool waitForLog(ChildProcess& console, const std::string& part) {
        return waitUntil([&] {
            log_ += console.takeOutput();
            return contains(log_, part);
        });
    }

    // A terminal scanning `codes`; it ends after as many answers.
    std::unique_ptr<ChildProcess> terminal(const std::vector<std::string>& codes,
                                           std::vector<std::string> args = {}) {
        return startTerminal(codes, static_cast<int>(codes.size()), args);
    }

    tests::TempFolder runtime_{"unit-runtime"};
    tests::TempFolder notifyFolder_{"unit-notify"};
    tests::NotifySocket notify_{notifyFolder_.path() / "notify"};
    std::string log_;
};

// The scan journal and the status page are optional: without them the terminals are served, and
// the service manager is told so. Each part that fails says why in one warning.
TEST_F(StartedAsTheUnit, ReadyOnceTheTerminalsAreServedWhateverOptionalPartFails) {
    ASSERT_EQ(talivDb({"init"}).status, 0);
    const TakenPort pagePort;
    const fs::path journal = folder_ / journal::kJournalFileName;
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string line;
    } cases[] = {
        {"nothing wrong", [] {}, "<6>SERVIDOR INICIALIZADO COM SUCESSO!"},
        {"a folder in the journal's place", [&] { fs::create_directory(journal); },
         "<4>Diário de consultas indisponível ("},
        {"a damaged journal", [&] { std::ofstream(journal) << std::string(8192, 'x'); },
         "<4>Diário de consultas indisponível ("},
        {"the status page's port taken",
         [&] { writeSettings("[Web]\nPorta=" + pagePort.port() + "\n"); },
         "<4>Página de status: não foi possível escutar em 127.0.0.1 porta " + pagePort.port()},
        {"the status page refused", [&] { writeSettings("[Web]\nEndereco=0.0.0.0\nPorta=0\n"); },
         "<4>Página de status: o endereço 0.0.0.0 exige uma senha"},
        {"a refused setting",
         [&] { writeSettings("[Web]\nAtivo=0     ; off\n[Diario]\nDias=sete  ; uma semana\n"); },
         "<4>servidor-tc506m.ini: [Diario] Dias=\"sete\" recusado (não é um número de dias); "
         "vale 90."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        auto console = startConsole();
        EXPECT_EQ(notify_.receive(), "READY=1") << console->takeErrors();
        EXPECT_TRUE(waitForLog(*console, c.line)) << log_ << console->takeErrors();
        auto scanner = terminal({"4242"});
        EXPECT_EQ(scanner->waitExit(), 0) << "answered: " << scanner->takeErrors();

        EXPECT_EQ(stopConsole(*console), 0);
        log_ += console->takeOutput();
        EXPECT_TRUE(log_.ends_with("<6>Servidor encerrado.\n")) << log_;
        EXPECT_EQ(linesWithoutPriority(log_), std::vector<std::string>{}) << log_;
        EXPECT_EQ(console->takeErrors(), "") << "standard error: errors and boxes only";

        fs::remove_all(journal);
        fs::remove(folder_ / (journal::kJournalFileName + std::string("-wal")));
        writeSettings("[Web]\nAtivo=0\n");
    }
}

// Standard output holds events, not the panel: no roster line every second; each answer names
// the terminal that scanned (not the one the roster listed last), an answer that failed is an
// error; arrivals, departures, start and stop.
TEST_F(StartedAsTheUnit, TheServiceLogHoldsEventsWithTheTerminalThatScanned) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    ASSERT_EQ(talivDb({"sql",
                       "INSERT INTO tabela_pro (codigo, Descricao, Preco_venda) "
                       "VALUES ('SEMNOME', NULL, 1)"})
                  .status,
              0);
    auto console = startConsole();
    ASSERT_EQ(notify_.receive(), "READY=1");

    // The first terminal takes the first slot and waits for its codes; the second one comes
    // after it, so the roster lists it last.
    auto first = terminal({}, {"--bind", "127.0.0.1", "--stdin", "--answers", "2"});
    ASSERT_TRUE(waitForLog(*console, "<6>Terminal conectado: 127.0.0.1\n")) << log_;
    auto second = terminal({}, {"--bind", "127.0.0.2", "--linger-ms", "60000"});
    ASSERT_TRUE(waitForLog(*console, "<6>Terminal conectado: 127.0.0.2\n")) << log_;
    first->writeStdin("SEMNOME\n1001\n");
    first->closeStdin();
    EXPECT_EQ(first->waitExit(), 0) << first->takeErrors();
    ASSERT_TRUE(waitForLog(*console, "<6>Terminal desconectado: 127.0.0.1\n")) << log_;

    EXPECT_TRUE(contains(log_, "<3>127.0.0.1 Ocorreu o erro 94 - ")) << log_;
    EXPECT_TRUE(contains(log_, "<6>127.0.0.1 Enviou o código de barras: 1001\n")) << log_;
    EXPECT_FALSE(contains(log_, "127.0.0.2 Enviou")) << log_;
    EXPECT_TRUE(contains(log_, "<6>Eventos dos terminais na chegada")) << log_;
    // The roster's address lines are the panel's alone.
    EXPECT_FALSE(contains(log_, "\n127.0.0.2\n")) << log_;
    EXPECT_FALSE(contains(log_, "<6>127.0.0.2\n")) << log_;

    EXPECT_EQ(stopConsole(*console), 0);
    log_ += console->takeOutput();
    EXPECT_TRUE(log_.ends_with("<6>Servidor encerrado.\n")) << log_;
    EXPECT_EQ(linesWithoutPriority(log_), std::vector<std::string>{}) << log_;
}

// A start that fails says why with the error priority - in its log, or, for a box, on standard
// error - and is never reported ready. The system's reason comes as written, accents included.
TEST_F(StartedAsTheUnit, AFailedStartIsAnErrorAndNeverReady) {
    const TakenPort terminalPort(true);
    const bool brazil = localeInstalled("pt_BR.UTF-8");
    const struct {
        const char* name;
        bool database;
        std::vector<std::pair<std::string, std::string>> environment;
        std::string out;
        std::string err;
    } cases[] = {
        {"no database", false, {}, "", "<3>O banco de dados do Taliv não foi encontrado!\n"},
        {"the terminals' port taken",
         true,
         {{"LANG", "C.UTF-8"}, {"SC504_PORT", terminalPort.port()}},
         "<3>FALHA NA INICIALIZAÇÃO DO SERVIDOR!\n<3>porta TCP 0.0.0.0:" + terminalPort.port() +
             ": Address already in use\n",
         ""},
        {"the WebSocket port taken, in Portuguese",
         true,
         {{"LANG", "pt_BR.UTF-8"}, {"SC504_WS_PORT", terminalPort.port()}},
         "<3>porta WebSocket 0.0.0.0:" + terminalPort.port() + ": Endereço já em uso\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.environment.empty() && c.environment[0].second == "pt_BR.UTF-8" && !brazil) {
            std::cout << "skipped: locale pt_BR.UTF-8 not installed\n";
            continue;
        }
        fs::remove(folder_ / "TALIV.MDB");
        if (c.database) {
            ASSERT_EQ(talivDb({"init"}).status, 0);
        }
        const auto saved = options.environment;
        for (const auto& [name, value] : c.environment)
            setVariable(name, value);
        auto console = startConsole();
        EXPECT_EQ(console->waitExit(), 1);
        const std::string out = console->takeOutput();
        const std::string err = console->takeErrors();
        EXPECT_TRUE(contains(out, c.out)) << out;
        EXPECT_TRUE(contains(err, c.err)) << err;
        EXPECT_EQ(notify_.receive(0ms), "") << "never ready";
        options.environment = saved;
    }
}

struct FileState {
    std::string bytes;
    timespec modified{};
};

FileState stateOf(const fs::path& file) {
    FileState state{tests::readFile(file), {}};
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    state.modified = info.st_mtim;
    return state;
}

// A start refused for its database writes nothing to that file (not its bytes, not its time) and
// makes no scan journal beside it: the journal opens only after the database passed.
TEST_F(StartedAsTheUnit, ARefusedDatabaseFileStaysAsItWasAndGetsNoJournal) {
    const fs::path database = folder_ / "TALIV.MDB";
    std::unique_ptr<dao::Engine> holderEngine;
    std::unique_ptr<dao::Database> holder;
    SystemClock clock;
    const struct {
        const char* name;
        std::function<void()> prepare;
        const char* why;
    } cases[] = {
        {"empty", [&] { std::ofstream{database}; }, ""},
        {"not a database", [&] { std::ofstream(database) << std::string(5000, 'T'); }, ""},
        {"damaged",
         [&] {
             ASSERT_EQ(talivDb({"init"}).status, 0);
             std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(100);
             file << std::string(3000, '\x55');
         },
         ""},
        {"wrong version",
         [&] {
             ASSERT_EQ(talivDb({"init"}).status, 0);
             ASSERT_EQ(talivDb({"sql", "UPDATE tabela_config SET VERSAO = '9.5'"}).status, 0);
         },
         "O banco de dados do TALIV não está na versão 10!"},
        {"locked",
         [&] {
             ASSERT_EQ(talivDb({"init"}).status, 0);
             holderEngine = std::make_unique<dao::Engine>(clock, "R$ ");
             holder = holderEngine->OpenDatabase(database.string(), true, false, ";pwd=quintajo");
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(database);
        c.prepare();
        // A time in the past, so that any write would show.
        const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, database.c_str(), past, 0), 0);
        const FileState before = stateOf(database);

        auto console = startConsole();
        EXPECT_EQ(console->waitExit(), 1);
        const std::string err = console->takeErrors();
        EXPECT_TRUE(contains(err, c.why)) << err;
        EXPECT_TRUE(contains(err, "<3>")) << err;

        const FileState after = stateOf(database);
        EXPECT_EQ(after.bytes.size(), before.bytes.size());
        EXPECT_TRUE(after.bytes == before.bytes) << "the bytes changed";
        EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
        EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            EXPECT_FALSE(fs::exists(folder_ / (journal::kJournalFileName + std::string(suffix))))
                << suffix;
        }
        holder.reset();
        holderEngine.reset();
    }
}

// Prices follow the region the service gets: reais with pt_BR.UTF-8; in a region without a
// currency (C.UTF-8, none, one not installed) "$ 27.90", and one warning that names the variable.
TEST_F(StartedAsTheUnit, PricesFollowTheRegionAndAWrongRegionIsTold) {
    ASSERT_EQ(talivDb({"demo"}).status, 0);
    const struct {
        const char* lang;
        const char* price;
        const char* line;  // "" = no region line
    } cases[] = {
        {"pt_BR.UTF-8", "text=R$ 27,90 / UN\n", ""},
        {"C.UTF-8", "text=$ 27.90 / UN\n", "<4>Região sem moeda (LANG=C.UTF-8): "},
        {"pt_PT.UTF-8", "text=$ 27.90 / UN\n",
         "<4>Região não instalada (LANG=pt_PT.UTF-8; gere-a com locale-gen): "},
        {"", "text=$ 27.90 / UN\n", "<4>Região não definida (LANG): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Reais need pt_BR.UTF-8 installed; "not installed" needs pt_PT.UTF-8 missing.
        const bool installed = *c.lang && localeInstalled(c.lang);
        const bool brazil = std::string(c.lang) == "pt_BR.UTF-8";
        if ((brazil && !installed) ||
            (!brazil && *c.line && contains(c.line, "instalada") && installed)) {
            std::cout << "skipped " << c.lang << ": not as the case needs it on this machine\n";
            continue;
        }
        setVariable("LANG", c.lang);
        auto console = startConsole();
        ASSERT_EQ(notify_.receive(), "READY=1") << console->takeErrors();
        auto scanner = terminal({"1001"});
        EXPECT_EQ(scanner->waitExit(), 0) << scanner->takeErrors();
        EXPECT_TRUE(contains(scanner->takeOutput(), c.price));
        EXPECT_EQ(stopConsole(*console), 0);
        log_ += console->takeOutput();
        if (*c.line) {
            EXPECT_TRUE(contains(log_, std::string(c.line))) << log_;
            EXPECT_TRUE(contains(log_,
                                 ": os preços saem como \"$ 27.90\"; defina LANG=pt_BR.UTF-8 "
                                 "(no serviço, em /etc/default/servidor-tc506m).\n"))
                << log_;
        }
        EXPECT_EQ(contains(log_, "Região"), *c.line != '\0') << log_;
    }
}

}  // namespace
}  // namespace taliv
