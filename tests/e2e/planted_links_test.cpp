// Links planted in place of the files the programs write. Each row names a file, the program that
// writes it and how it is made to write; every row is run twice, with a link to another file (the
// victim) and with a dangling link, and checked the same way: the program says it refused, naming
// the file; the victim keeps its bytes; nothing is made where the dangling link points; the link
// is not replaced by a file of the program's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SC504.h"
#include "frame.h"
#include "link_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_console.h"

namespace taliv {
namespace {

namespace fs = std::filesystem;
using sc504::protocol::Kind;
using sc504::testing::connectedCount;
using sc504::testing::RawPeer;
using sc504::testing::RunningLibrary;
using tests::builtProgram;
using tests::ChildProcess;
using tests::readFile;
using tests::waitUntil;

constexpr const char* kVictimBytes = "bytes de outro arquivo\n";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A data folder of its own as the installer leaves it (the port file in the folder itself), not
// the test's current folder.
class Installation : private tests::TempFolder, public tests::InstalledConsole {
  public:
    Installation() : TempFolder("planted"), InstalledConsole(TempFolder::path()) {}

    // The console, until what it has said (output and errors) holds `enough`; `whenServing` runs
    // once it serves. Then it is ended; returns all it said.
    std::string console(const std::function<bool(const std::string&)>& enough,
                        const std::function<void(Installation&)>& whenServing = {}) {
        // Not startConsole(): that clears the port file, where a row plants its link.
        const auto console = std::make_unique<ChildProcess>(builtProgram("servidor-tc506m"),
                                                            std::vector<std::string>{}, options);
        std::string said;
        bool served = !whenServing;
        EXPECT_TRUE(waitUntil([&] {
            said += console->takeOutput() + console->takeErrors();
            if (!served && contains(said, "SERVIDOR INICIALIZADO COM SUCESSO!")) {
                served = true;
                whenServing(*this);
            }
            return served && enough(said);
        })) << said;
        tests::stopConsole(*console);
        return said + console->takeOutput() + console->takeErrors();
    }

    const fs::path folder = TempFolder::path();
};

// What this process writes on its standard error (the link library of the process speaks there),
// for the object's lifetime.
class CapturedErrors {
  public:
    explicit CapturedErrors(const fs::path& file) : file_(file), saved_(dup(STDERR_FILENO)) {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~CapturedErrors() { restore(); }
    std::string text() {
        restore();
        return readFile(file_);
    }

  private:
    void restore() {
        if (saved_ < 0)
            return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_;
};

// The real tc506m-terminal against the link library of this process, connected as terminal 1,
// its media memory in the folder's "memory"; `act` makes it write, `enough` says when it did.
std::string terminalOfThisProcess(Installation& at, std::vector<std::string> extra,
                                  const std::function<void()>& act,
                                  const std::function<bool(const std::string&)>& enough) {
    RunningLibrary library;
    EXPECT_TRUE(library.started());
    std::vector<std::string> args{"--server", "127.0.0.1:" + std::to_string(library.port()),
                                  "--memory-dir", (at.folder / "memory").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess terminal(builtProgram("tc506m-terminal"), args, at.options);
    std::string said;
    EXPECT_TRUE(waitUntil([&] {
        said += terminal.takeOutput() + terminal.takeErrors();
        return connectedCount() == 1;
    })) << said;
    tc_setWorkDir(at.folder.string().c_str());
    act();
    EXPECT_TRUE(waitUntil([&] {
        said += terminal.takeOutput() + terminal.takeErrors();
        return enough(said);
    })) << said;
    terminal.terminate();
    terminal.waitExit();
    return said + terminal.takeOutput() + terminal.takeErrors();
}

// A playlist buffer holding one line, as the console's editor fills it.
std::vector<std::uint8_t> onePlaylistLine() {
    std::vector<std::uint8_t> buffer(SC504_PLAYLIST_SIZE, 0);
    const std::string line = "|INT_MEM\\\\oferta.bmp|1|1|\r\n";
    std::copy(line.begin(), line.end(), buffer.begin());
    return buffer;
}

struct PlantedFile {
    const char* name;    // the row, as the test is named
    const char* file;    // where the link is planted, in the data folder
    const char* victim;  // the file the link names (made with kVictimBytes unless prepared)
    std::function<void(Installation&)> prepare;
    std::function<std::string(Installation&)> write;  // what the writer said
    const char* refusal;  // what it says, naming the file; nullptr: the name is no longer written
};

void PrintTo(const PlantedFile& row, std::ostream* out) {
    *out << row.file;
}

void initialise(Installation& at) {
    ASSERT_EQ(at.talivDb({"init"}).status, 0);
}

// The console says `text` (and keeps serving).
std::function<std::string(Installation&)> consoleSaying(const std::string& text) {
    return [text](Installation& at) {
        return at.console([&](const std::string& said) { return contains(said, text); });
    };
}

std::string refusal(const std::string& file) {
    return file +
           "' é um link para outro arquivo. Por segurança, nada é gravado através de um link";
}

const PlantedFile kPlantedFiles[] = {
    {"LockFileOfTalivDb", "TALIV.LDB", "TALIV.MDB", initialise,
     [](Installation& at) {
         const auto run = at.talivDb({"sql", "SELECT codigo FROM tabela_pro"});
         EXPECT_EQ(run.status, 1);
         return run.err;
     },
     "TALIV.LDB' é um link para outro arquivo"},
    {"LockFileOfTheConsole", "TALIV.LDB", "TALIV.MDB", initialise,
     [](Installation& at) {
         const auto run = at.runConsole();
         EXPECT_EQ(run.status, 1);
         EXPECT_FALSE(contains(run.out, "SERVIDOR"));
         return run.out + run.err;
     },
     "TALIV.LDB' é um link para outro arquivo"},
    {"WriteAheadLogOfTheDatabase", "TALIV.MDB-wal", "victim", initialise,
     [](Installation& at) {
         return at.talivDb({"sql", "DELETE FROM tabela_pro"}).err;
     },
     "TALIV.MDB-wal' é um link para outro arquivo"},
    {"SharedMemoryOfTheDatabase", "TALIV.MDB-shm", "victim", initialise,
     [](Installation& at) {
         return at.talivDb({"sql", "DELETE FROM tabela_pro"}).err;
     },
     "TALIV.MDB-shm' é um link para outro arquivo"},
    {"RollbackJournalOfTheDatabase", "TALIV.MDB-journal", "victim", initialise,
     [](Installation& at) {
         return at.talivDb({"sql", "DELETE FROM tabela_pro"}).err;
     },
     "TALIV.MDB-journal' é um link para outro arquivo"},
    {"DatabaseMadeByInit",
     "TALIV.MDB",
     "victim",
     {},
     [](Installation& at) {
         const auto run = at.talivDb({"init", "--force"});
         EXPECT_EQ(run.status, 1);
         return run.err;
     },
     "TALIV.MDB' é um link para outro arquivo"},
    {"DatabaseOfAnImport", "TALIV.MDB", "elsewhere.mdb",
     [](Installation& at) {
         ASSERT_EQ(at.talivDb({"init", "--file", "elsewhere.mdb"}).status, 0);
     },
     [](Installation& at) {
         const auto run = at.talivDb({"import-csv", "tabela_pro", "/dev/stdin"},
                                     "Codigo,Descricao\n1001,Feijoada\n");
         EXPECT_EQ(run.status, 1);
         return run.err;
     },
     "TALIV.MDB' é um link para outro arquivo"},
    {"SettingsOfPasswd", "servidor-tc506m.ini", "victim", initialise,
     [](Installation& at) {
         const auto run = at.talivDb({"passwd"}, "n0va-Senha\n");
         EXPECT_EQ(run.status, 1);
         EXPECT_EQ(at.talivDb({"sql", "SELECT 1 FROM tabela_config"}).status, 0)
             << "the database keeps the password the settings give";
         return run.err;
     },
     "servidor-tc506m.ini' é um link para outro arquivo"},
    {"SettingsOfWebPasswd",
     "servidor-tc506m.ini",
     "victim",
     {},
     [](Installation& at) {
         const auto run = at.talivDb({"web-passwd"}, "senha-da-pagina\n");
         EXPECT_EQ(run.status, 1);
         return run.err;
     },
     "servidor-tc506m.ini' é um link para outro arquivo"},
    {"ScanJournal", "servidor-tc506m-diario.db", "victim", initialise,
     consoleSaying(refusal("servidor-tc506m-diario.db")),
     "servidor-tc506m-diario.db' é um link para outro arquivo"},
    {"WriteAheadLogOfTheScanJournal", "servidor-tc506m-diario.db-wal", "victim", initialise,
     consoleSaying(refusal("servidor-tc506m-diario.db-wal")),
     "servidor-tc506m-diario.db-wal' é um link para outro arquivo"},
    {"SharedMemoryOfTheScanJournal", "servidor-tc506m-diario.db-shm", "victim", initialise,
     consoleSaying(refusal("servidor-tc506m-diario.db-shm")),
     "servidor-tc506m-diario.db-shm' é um link para outro arquivo"},
    {"NotesOfTheLinkLibrary", "log_dll.txt", "victim", initialise,
     [](Installation& at) {
         // A reply nobody asked for is noted in log_dll.txt.
         std::unique_ptr<RawPeer> peer;
         return at.console(
             [](const std::string& said) { return contains(said, refusal("log_dll.txt")); },
             [&peer](Installation& serving) {
                 peer = std::make_unique<RawPeer>(serving.linkPort());
                 peer->hello();
                 peer->sendBytes(sc504::protocol::encode(Kind::MediaShown));
             });
     },
     "log_dll.txt' é um link para outro arquivo"},
    {"PortFile", "sc504.port", "victim", initialise, consoleSaying(refusal("sc504.port")),
     "sc504.port' é um link para outro arquivo"},
    {"FormerPartialPortFile", "sc504.port.partial", "victim", initialise,
     [](Installation& at) {
         return at.console([&](const std::string&) { return !readFile(at.portFile()).empty(); });
     },
     nullptr},
    {"PlaylistOfTheLinkLibrary",
     "SlideShow.txt",
     "victim",
     {},
     [](Installation& at) {
         CapturedErrors errors(at.folder / "errors.txt");
         EXPECT_EQ(tc_savemedias(onePlaylistLine().data(), 1,
                                 (at.folder.string() + "\\SlideShow.txt").c_str()),
                   0);
         return errors.text();
     },
     "SlideShow.txt' é um link para outro arquivo"},
    {"DisplayPictureOfTheTerminal",
     "display.png",
     "victim",
     {},
     [](Installation& at) {
         return terminalOfThisProcess(
             at, {"--png", (at.folder / "display.png").string()}, [] { ClearDisplay(1, 271); },
             [](const std::string& said) { return contains(said, "CLEAR 271"); });
     },
     "display.png is a link: nothing is written through it"},
    {"MediaOfTheTerminal", "memory/oferta.bmp", "victim",
     [](Installation& at) {
         fs::create_directory(at.folder / "memory");
         QImage red(2, 2, QImage::Format_RGB32);
         red.fill(QColor(255, 0, 0));
         ASSERT_TRUE(red.save(QString::fromStdString((at.folder / "oferta.bmp").string()), "BMP"));
     },
     [](Installation& at) {
         return terminalOfThisProcess(
             at, {},
             [&] {
                 EXPECT_EQ(tc_sendfileStatus(1, (at.folder.string() + "\\oferta.bmp").c_str(),
                                             "INT_MEM\\oferta.bmp", 0),
                           1);
             },
             [](const std::string& said) { return contains(said, "MEDIA refused"); });
     },
     "oferta.bmp is a link: nothing is written through it"},
    {"PlaylistOfTheTerminal", "memory/.playlists/SlideShow.txt", "victim",
     [](Installation& at) { fs::create_directories(at.folder / "memory" / ".playlists"); },
     [](Installation& at) {
         const std::string saved = at.folder.string() + "\\SlideShow.txt";
         EXPECT_EQ(tc_savemedias(onePlaylistLine().data(), 1, saved.c_str()), 1);
         return terminalOfThisProcess(
             at, {},
             [&] {
                 EXPECT_EQ(tc_sendmediaconf(1, (at.folder.string() + "\\\\SlideShow.txt").c_str()),
                           1);
             },
             [](const std::string& said) { return contains(said, "PLAYLIST slideshow"); });
     },
     "SlideShow.txt is a link: nothing is written through it"},
};

class PlantedLink : public ::testing::TestWithParam<PlantedFile> {};

TEST_P(PlantedLink, IsRefusedByItsWriterAndNothingIsWrittenThroughIt) {
    const PlantedFile& row = GetParam();
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to another file");
        Installation at;
        if (row.prepare)
            row.prepare(at);
        ASSERT_FALSE(HasFatalFailure());
        const fs::path planted = at.folder / row.file;
        const fs::path victim = at.folder / row.victim;
        const fs::path nowhere = at.folder / "gone";
        if (!fs::exists(victim))
            std::ofstream(victim, std::ios::binary) << kVictimBytes;
        const std::string victimBytes = readFile(victim);
        fs::create_symlink(dangling ? nowhere : victim, planted);

        const std::string said = row.write(at);

        if (row.refusal) {
            EXPECT_TRUE(contains(said, row.refusal)) << said;
        }
        const std::string after = readFile(victim);
        EXPECT_TRUE(after == victimBytes) << "the victim keeps its bytes: " << victimBytes.size()
                                          << " bytes before, " << after.size() << " after";
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "nothing made where it points";
        // The link stays as it was, or was removed (the console removes log_dll.txt on its way
        // out): never replaced by a file of the writer's.
        const auto status = fs::symlink_status(planted);
        EXPECT_TRUE(!fs::exists(status) || fs::is_symlink(status));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWrittenFile, PlantedLink, ::testing::ValuesIn(kPlantedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// An installer may keep the database elsewhere and leave a link named TALIV.MDB: it is opened
// for normal use as before (the lock file beside the link), and an engine that meets a file
// that is not one of its own through it writes nothing into it.
TEST(LinkedDatabase, IsOpenedForUseAndNothingIsWrittenIntoAFileNotOfOurs) {
    Installation at;
    fs::create_directory(at.folder / "dados");
    ASSERT_EQ(at.talivDb({"init", "--file", "dados/TALIV.MDB"}).status, 0);
    fs::create_symlink("dados/TALIV.MDB", at.folder / "TALIV.MDB");
    const auto run = at.talivDb({"sql", "SELECT codigo FROM tabela_pro"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(at.folder / "TALIV.LDB")) << "removed by the last one out";

    for (const char* content : {"", kVictimBytes}) {
        fs::remove(at.folder / "TALIV.MDB");
        std::ofstream(at.folder / "alheio", std::ios::binary) << content;
        fs::create_symlink("alheio", at.folder / "TALIV.MDB");
        const auto refused = at.talivDb({"sql", "SELECT codigo FROM tabela_pro"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(contains(refused.err, "erro 3343")) << refused.err;
        EXPECT_EQ(readFile(at.folder / "alheio"), content) << "not even an empty file is made ours";
    }
}

// A settings file that is a folder is not taken for an empty one: both programs that read it
// stop and name it.
TEST(SettingsFolder, IsReportedByEveryProgramThatReadsIt) {
    Installation at;
    ASSERT_EQ(at.talivDb({"init"}).status, 0);
    fs::create_directory(at.folder / "servidor-tc506m.ini");
    const std::string message =
        "Não foi possível ler o arquivo de configuração 'servidor-tc506m.ini': é uma pasta.";
    const auto tool = at.talivDb({"sql", "SELECT codigo FROM tabela_pro"});
    EXPECT_EQ(tool.status, 1);
    EXPECT_TRUE(contains(tool.err, message)) << tool.err;
    const auto console = at.runConsole();
    EXPECT_EQ(console.status, 1);
    EXPECT_TRUE(contains(console.out + console.err, "Erro 75 - " + message))
        << console.out << console.err;
}

}  // namespace
}  // namespace taliv
