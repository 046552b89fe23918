// Opening the file: the errors Jet gave for a missing, foreign, damaged or locked file and a
// wrong password, and the lock file that marks the file open.
#include <sqlite3.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "db/engine/error_numbers.h"
#include "db/engine/lock_file.h"
#include "engine_fixture.h"

namespace taliv::dao::tests {
namespace {

using OpenTest = EngineTest;

// The lock file exists exactly while the database is open.
TEST_F(OpenTest, OpensWithTheRightPasswordAndMarksTheFileOpenUntilClosed) {
    auto db = open();
    EXPECT_TRUE(db->IsOpen());
    EXPECT_TRUE(std::filesystem::exists(lockPath()));
    db->Close();
    EXPECT_FALSE(db->IsOpen());
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
}

// Two opens share one lock file, and only the last to close removes it; destroying the handle
// counts as closing.
TEST_F(OpenTest, TheLockFileStaysUntilTheLastOpenCloses) {
    auto first = open();
    auto second = open();
    first->Close();
    EXPECT_TRUE(std::filesystem::exists(lockPath()));
    second.reset();  // letting it go closes it too
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
}

// For each case the test checks the error number and that the text contains the expected fragment;
// an empty fragment always matches. It also checks that the password tried never appears in the
// text, that Errors() holds just this one error, and that no lock file was left.
TEST_F(OpenTest, OpenFailuresCarryJetNumbersAndNameNoPassword) {
    // 4096 copies of one byte, with no SQLite header, so the format is not recognized.
    writeFile(folder_.file("GARBAGE.MDB"), std::string(4096, '\x5a'));
    writeFile(folder_.file("EMPTY.MDB"), "");
    {
        // An SQLite file that is not one of ours (no system tables), made by another program.
        sqlite3* other = nullptr;
        sqlite3_open(folder_.file("OTHER.MDB").c_str(), &other);
        sqlite3_exec(other, "CREATE TABLE t (x INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    {
        // A file of ours whose first page (the schema) is overwritten.
        Engine::CreateDatabase(folder_.file("DANIFICADO.MDB"), "");
        // Overwriting from offset 100 keeps the 100-byte SQLite header but spoils the first page,
        // so the file is taken as SQLite yet cannot be opened.
        std::fstream damaged(folder_.file("DANIFICADO.MDB"),
                             std::ios::in | std::ios::out | std::ios::binary);
        damaged.seekp(100);
        damaged << std::string("\x0d\0\0\0\x05\0\0\0", 8) << std::string(400, '\xff');
    }
    struct Case {
        const char* what;
        std::string path;
        std::string connect;
        int32_t number;
        std::string textHas;
    } cases[] = {
        {"missing file", folder_.file("NADA.MDB"), ";pwd=quintajo", jet::kFileNotFound,
         "Não foi possível encontrar o arquivo '" + folder_.file("NADA.MDB") + "'."},
        {"wrong password", path_, ";pwd=errada", jet::kNotValidPassword, "Senha inválida."},
        {"no password", path_, "", jet::kNotValidPassword, "Senha inválida."},
        {"password of another case", path_, ";pwd=QUINTAJO", jet::kNotValidPassword, ""},
        {"garbage file", folder_.file("GARBAGE.MDB"), "", jet::kUnrecognizedFormat,
         "Formato de banco de dados não reconhecido '" + folder_.file("GARBAGE.MDB") + "'."},
        {"empty file", folder_.file("EMPTY.MDB"), "", jet::kUnrecognizedFormat, ""},
        {"foreign SQLite file", folder_.file("OTHER.MDB"), "", jet::kUnrecognizedFormat, ""},
        {"damaged file", folder_.file("DANIFICADO.MDB"), "", jet::kCannotOpenDatabase,
         "Não é possível abrir o banco de dados '" + folder_.file("DANIFICADO.MDB") +
             "'. Talvez ele não seja um banco de dados reconhecido pelo seu aplicativo ou o "
             "arquivo esteja corrompido."},
        {"a folder", folder_.path().string(), "", jet::kInvalidPath,
         "'" + folder_.path().string() +
             "' não é um caminho válido. Verifique se o nome do caminho está digitado "
             "corretamente."},
    };
    // When OpenDatabase throws, the RuntimeError supplies the number and text. If nothing is
    // thrown, number stays 0 and the case fails.
    for (const auto& c : cases) {
        std::string text;
        int32_t number = 0;
        try {
            engine_.OpenDatabase(c.path, false, false, c.connect);
        } catch (const RuntimeError& error) {
            number = error.number();
            text = error.description();
        }
        EXPECT_EQ(number, c.number) << c.what;
        EXPECT_NE(text.find(c.textHas), std::string::npos) << c.what << ": " << text;
        EXPECT_EQ(text.find("errada"), std::string::npos) << c.what;
        // Errors() holds one record after every refused open, so each failure replaces the
        // collection rather than adding to it.
        ASSERT_EQ(engine_.Errors().Count(), 1) << c.what;
        EXPECT_EQ(engine_.Errors()[0].Number, c.number) << c.what;
        // A refused open leaves no lock file behind.
        EXPECT_FALSE(std::filesystem::exists(LockFile::pathFor(c.path))) << c.what;
    }
}

// Backslashes must be read as separators, and the PWD key must be found in either case with text
// before and after it.
TEST_F(OpenTest, PathsWithBackslashesAndKeysAroundThePasswordAreRead) {
    std::string windowsPath = path_;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    EXPECT_NO_THROW(engine_.OpenDatabase(windowsPath, false, false, "MS Access;PWD=quintajo;"));
}

// Within one process, an exclusive open refuses both kinds of open and names this host in its
// message. A shared open refuses only an exclusive one, and once both scopes end the file opens
// exclusively again.
TEST_F(OpenTest, ExclusiveAndSharedOpensExcludeEachOtherInOneProcess) {
    {
        auto exclusive = open(true);
        EXPECT_EQ(errorNumberOf([&] { open(); }), jet::kOpenedExclusively);
        EXPECT_EQ(errorNumberOf([&] { open(true); }), jet::kOpenedExclusively);
        std::string text = errorTextOf([&] { open(); });
        EXPECT_NE(text.find("na máquina '" + LockFile::hostName() + "'"), std::string::npos)
            << text;
    }
    {
        auto shared = open();
        EXPECT_EQ(errorNumberOf([&] { open(true); }), jet::kOpenedExclusively);
        EXPECT_NO_THROW(open());
    }
    EXPECT_NO_THROW(open(true));
}

// A child process holds the file open until the parent lets it go.
class OtherProcess {
  public:
    // Two pipes keep the processes in step. ready tells the parent whether the child's open
    // succeeded ('y' or 'n'), and release lets the parent choose when the child closes. The child
    // leaves through _exit, so the parent's test framework and static destructors never run in it.
    OtherProcess(const std::string& path, bool exclusive, bool crash = false) : crashed_(crash) {
        int ready[2], release[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release), 0);
        pid_ = fork();
        // Child side: it keeps only the write end of ready and the read end of release.
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            char status = 'y';
            try {
                SystemClock clock;
                // The child has its own Engine and clock, so it shares only the file and its lock
                // file with the parent.
                Engine engine(clock, "R$ ");
                auto db = engine.OpenDatabase(path, exclusive, false, ";pwd=quintajo");
                if (write(ready[1], &status, 1) != 1)
                    _exit(3);
                if (crash)
                    _exit(0);  // dies with the file open, as a crashed program does
                char go;
                if (read(release[0], &go, 1) != 1)
                    _exit(4);
                db->Close();
                _exit(0);
            } catch (...) {
                status = 'n';
                if (write(ready[1], &status, 1) != 1)
                    _exit(5);
                _exit(2);
            }
        }
        // Parent side: the blocking read on ready makes the constructor return only after the
        // child holds the file open or has failed.
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char status = 0;
        EXPECT_EQ(read(ready[0], &status, 1), 1);
        EXPECT_EQ(status, 'y');
        close(ready[0]);
        // A crashing child exits right after signalling, so it is reaped at once and the lock file
        // it leaves stays behind.
        if (crash)
            finish();
    }
    ~OtherProcess() { finish(); }
    // Safe to call twice, because pid_ becomes -1 after the wait and the destructor then does
    // nothing. Exit status 0 is required, so a child that failed to open (2) or lost a pipe (3 to
    // 5) fails the test.
    void finish() {
        if (pid_ <= 0)
            return;
        char go = 'g';
        // A crashed child reads nothing: writing to its pipe would raise SIGPIPE here.
        if (!crashed_ && write(release_, &go, 1) != 1)
            ADD_FAILURE() << "child gone";
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid_ = -1;
    }

  private:
    bool crashed_;
    pid_t pid_ = -1;
    int release_ = -1;
};

// Once the child has closed, its lock file is gone and an exclusive open succeeds.
TEST_F(OpenTest, AnotherProcessHoldingTheFileExclusivelyRefusesEveryOpen) {
    OtherProcess other(path_, true);
    EXPECT_EQ(errorNumberOf([&] { open(); }), jet::kOpenedExclusively);
    EXPECT_EQ(errorNumberOf([&] { open(true); }), jet::kOpenedExclusively);
    other.finish();
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
    EXPECT_NO_THROW(open(true));
}

// The parent's open joins the existing lock file, and the child's close must not remove it while
// the parent still has the file open.
TEST_F(OpenTest, AnotherProcessSharingTheFileRefusesOnlyExclusiveOpens) {
    OtherProcess other(path_, false);
    EXPECT_EQ(errorNumberOf([&] { open(true); }), jet::kOpenedExclusively);
    auto db = open();
    other.finish();
    EXPECT_TRUE(std::filesystem::exists(lockPath()));  // still ours
    db->Close();
    EXPECT_FALSE(std::filesystem::exists(lockPath()));
}

// The crashed child's lock file is taken over by an exclusive open and removed on close. A lock
// file naming another machine is taken over too, and its line is rewritten as this host and user,
// separated by a tab.
TEST_F(OpenTest, AStaleLockFileIsTakenOver) {
    // Left by a program that crashed with the file open exclusively: no live holder.
    OtherProcess crashed(path_, true, /*crash=*/true);
    ASSERT_TRUE(std::filesystem::exists(lockPath()));
    auto db = open(true);
    db->Close();
    EXPECT_FALSE(std::filesystem::exists(lockPath()));

    writeFile(lockPath(), "OUTRA-MAQUINA\tAdmin\n");
    db = open(true);
    std::ifstream in(lockPath());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, LockFile::hostName() + "\t" + LockFile::userName());
}

// Only the name part changes: it is upper-cased and given the LDB extension, or LDB is added when
// there is none. Backslashes become slashes, and the folder keeps its case.
TEST(LockFileName, IsTheFileNameUpperCasedWithLdbForMdb) {
    EXPECT_EQ(LockFile::pathFor("TALIV.MDB"), "TALIV.LDB");
    EXPECT_EQ(LockFile::pathFor("/dados/loja/taliv.mdb"), "/dados/loja/TALIV.LDB");
    EXPECT_EQ(LockFile::pathFor("C:\\Dados\\Taliv.Mdb"), "C:/Dados/TALIV.LDB");
    EXPECT_EQ(LockFile::pathFor("/tmp/dados"), "/tmp/DADOS.LDB");
}

// Options are stored and read back by number, and an unknown number gives an empty value.
TEST_F(OpenTest, EngineOptionsAreRecorded) {
    engine_.SetOption(dbMaxLocksPerFile, 120000);
    engine_.SetOption(dbMaxBufferSize, 60000);
    EXPECT_EQ(engine_.Option(dbMaxLocksPerFile).toInt32(), 120000);
    EXPECT_EQ(engine_.Option(dbMaxBufferSize).toInt32(), 60000);
    EXPECT_TRUE(engine_.Option(99).isEmpty());
}

// CreateDatabase on an existing file throws the already-exists number and message, and leaves the
// file openable.
TEST_F(OpenTest, CreatingOverAnExistingFileIsRefused) {
    EXPECT_EQ(errorNumberOf([&] { Engine::CreateDatabase(path_, "x"); }),
              jet::kDatabaseAlreadyExists);
    EXPECT_EQ(errorTextOf([&] { Engine::CreateDatabase(path_, "x"); }),
              "O banco de dados '" + path_ + "' já existe.");
    EXPECT_NO_THROW(open());  // and the file is untouched
}

// A link in the lock file's place is refused before anything is written through it, and the last
// one out removes only the lock file it made, not a link put in its place meanwhile.
TEST_F(OpenTest, TheLockFileIsNeverALink) {
    // The database bytes are saved so the test can show that the refused open wrote nothing
    // through the link.
    const std::string database = taliv::tests::readFile(path_);
    std::filesystem::create_symlink(path_, lockPath());
    EXPECT_EQ(errorNumberOf([&] { open(); }), jet::kCannotOpenFile);
    const std::string text = errorTextOf([&] { open(); });
    EXPECT_NE(text.find("'" + lockPath() + "' é um link para outro arquivo."), std::string::npos)
        << text;
    EXPECT_EQ(taliv::tests::readFile(path_), database);
    std::filesystem::remove(lockPath());

    // While the database is open, the real lock file is moved away and a link to it takes its
    // place; Close must leave that link alone.
    auto db = open();
    std::filesystem::rename(lockPath(), folder_.file("MOVIDO.LDB"));
    std::filesystem::create_symlink(folder_.file("MOVIDO.LDB"), lockPath());
    db->Close();
    EXPECT_TRUE(std::filesystem::is_symlink(lockPath()));
}

// The link's target does not exist, yet the link counts as an existing file, and nothing is
// created at the target.
TEST_F(OpenTest, CreatingAtALinkIsRefusedEvenWhenItPointsNowhere) {
    const std::string link = folder_.file("NOVO.MDB");
    std::filesystem::create_symlink(folder_.file("nenhum.mdb"), link);
    EXPECT_EQ(errorNumberOf([&] { Engine::CreateDatabase(link, "x"); }),
              jet::kDatabaseAlreadyExists);
    EXPECT_FALSE(std::filesystem::exists(folder_.file("nenhum.mdb")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
}  // namespace taliv::dao::tests
