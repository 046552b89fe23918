/*
 * Tests the program's file helpers: turning backslash paths into native ones, checking whether
 * files and folders exist, creating folders, deleting with retries, copying and moving, and
 * gathering all files of one extension into a subfolder. Each test runs in a temporary folder with
 * a RecordingHost. Its pump count, onPump hook, steady clock and recorded message boxes show
 * whether events were run, how long a retry loop waited and what was shown to the user. Failures
 * surface as RuntimeError carrying an err number and its matching description.
 */
#include "platform/modulo.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/program_paths.h"
#include "platform/recording_host.h"
#include "platform/runtime_error.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace taliv {
namespace {

using namespace std::chrono_literals;

// Each test works in a fresh folder of its own, which also serves as the program folder.
class ModuloTest : public ::testing::Test {
  protected:
    // The folder in the system's own spelling, as the console hands it on.
    std::string systemPath(const std::string& relative) const {
        // Joins with a backslash, as the program's own paths do, so each call also exercises the
        // conversion to native separators.
        return dir.string() + "\\" + relative;
    }
    void write(const fs::path& path, const std::string& content) const {
        // Binary mode keeps the exact bytes, including the zeros in the large test file.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    taliv::tests::TempFolder temp{"taliv-modulo"};
    const fs::path dir = temp.path();
    RecordingHost host;
};

// Holds the immutable flag on a file, the one kind of file root cannot delete or overwrite;
// clears it again whatever the test's outcome.
class ImmutableFile {
  public:
    // Sets the flag on construction. isSet reports whether it took, because the file system or the
    // process may refuse the flag.
    explicit ImmutableFile(const fs::path& path) : path_(path) { set_ = setFlag(true); }
    // Clears only a flag it actually set, so the temporary folder can be removed afterwards.
    ~ImmutableFile() {
        if (set_)
            setFlag(false);
    }
    bool isSet() const { return set_; }

  private:
    bool setFlag(bool on) {
        // Opening read-only is enough for the flag ioctls. O_NONBLOCK keeps the open from stalling
        // on special files.
        int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        // Reads the current flags first so that only the immutable bit changes.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }
    fs::path path_;
    bool set_ = false;
};

// Both separators become '/', runs of separators collapse to one, a trailing separator is kept,
// and empty text stays empty.
TEST(NativePath, AcceptsBothSeparatorsAndCollapsesDoubles) {
    static const struct {
        const char* system;
        const char* native;
    } cases[] = {
        {"Dlls\\SC504.DLL", "Dlls/SC504.DLL"},
        {"/srv/taliv\\Dlls\\", "/srv/taliv/Dlls/"},
        {"/srv/taliv/\\Dlls\\\\SC504.DLL", "/srv/taliv/Dlls/SC504.DLL"},
        {"a//b", "a/b"},
        {"TALIV.MDB", "TALIV.MDB"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nativePath(c.system), c.native) << c.system;
}

// withTrailingSeparator adds a backslash only when the folder ends in neither separator, so "/" is
// left alone. Joining the stored folder with a system-style path then converts to a single '/' at
// the join.
TEST_F(ModuloTest, DataFolderEndsInOneSeparatorAndJoinsWithSystemPaths) {
    static const struct {
        const char* folder;
        const char* stored;
        const char* library;  // the stored folder + "Dlls\SC504.DLL", made native
    } cases[] = {
        {"/srv/taliv", "/srv/taliv\\", "/srv/taliv/Dlls/SC504.DLL"},
        {"/srv/taliv\\", "/srv/taliv\\", "/srv/taliv/Dlls/SC504.DLL"},
        {"/srv/taliv/", "/srv/taliv/", "/srv/taliv/Dlls/SC504.DLL"},
        {"/", "/", "/Dlls/SC504.DLL"},
    };
    for (const auto& c : cases) {
        const std::string stored = withTrailingSeparator(c.folder);
        EXPECT_EQ(stored, c.stored) << c.folder;
        EXPECT_EQ(nativePath(stored + "Dlls\\SC504.DLL"), c.library) << c.folder;
    }
}

// ExisteArquivo pumps events exactly once before it looks, so a file written by a handler during
// that pump is found.
TEST_F(ModuloTest, ExisteArquivoLetsEventsRunBeforeLooking) {
    // A file written by an event handler during the pump is already seen.
    host.onPump = [&] { write(dir / "late.txt", "x"); };
    EXPECT_TRUE(ExisteArquivo(host, systemPath("late.txt")));
    EXPECT_EQ(host.pumps, 1);
}

// ExisteArquivo is true only for non-folder entries: folders, missing names and empty text give
// false, while a FIFO gives true. ExistePasta is true only for folders, with or without the
// trailing backslash.
TEST_F(ModuloTest, FileAndFolderTests) {
    write(dir / "a.txt", "x");
    fs::create_directory(dir / "Dlls");
    // The FIFO must really be created, or the pipe check below proves nothing.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

    EXPECT_TRUE(ExisteArquivo(host, systemPath("a.txt")));
    EXPECT_FALSE(ExisteArquivo(host, systemPath("missing.txt")));
    EXPECT_FALSE(ExisteArquivo(host, systemPath("Dlls")));
    EXPECT_FALSE(ExisteArquivo(host, systemPath("Dlls\\")));
    EXPECT_FALSE(ExisteArquivo(host, ""));
    // A pipe with no writer must not hold the window thread.
    EXPECT_TRUE(ExisteArquivo(host, systemPath("pipe")));

    EXPECT_TRUE(ExistePasta(systemPath("Dlls")));
    EXPECT_TRUE(ExistePasta(systemPath("Dlls\\")));
    EXPECT_FALSE(ExistePasta(systemPath("a.txt")));
    EXPECT_FALSE(ExistePasta(systemPath("missing\\")));
    EXPECT_FALSE(ExistePasta(""));
}

// CriarPasta creates one level only, and an existing folder is not an error. Each failure raises
// the listed number with its errorDescription: a missing parent gives kPathNotFound, a file at the
// name gives kPathFileAccess, and a file used as the parent gives kPathNotFound.
TEST_F(ModuloTest, CriarPastaCreatesOneLevelAndRaisesTheCreationsError) {
    CriarPasta(systemPath("Dlls\\"));
    EXPECT_TRUE(fs::is_directory(dir / "Dlls"));
    CriarPasta(systemPath("Dlls\\"));  // already there: nothing

    write(dir / "afile", "x");
    static const struct {
        const char* relative;
        int32_t number;
    } failures[] = {
        {"missing\\child\\", err::kPathNotFound},
        {"afile", err::kPathFileAccess},
        {"afile\\child", err::kPathNotFound},
    };
    for (const auto& f : failures) {
        try {
            CriarPasta(systemPath(f.relative));
            ADD_FAILURE() << f.relative << " was created";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), f.number) << f.relative;
            EXPECT_EQ(e.description(), errorDescription(f.number));
        }
    }
    // No missing parent is created along the way.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// Read-only permission does not stop the delete, and the host's clock shows that no retry time was
// spent.
TEST_F(ModuloTest, ApagarArquivoDeletesAReadOnlyFile) {
    write(dir / "ro.dll", "x");
    fs::permissions(dir / "ro.dll",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ApagarArquivo(host, systemPath("ro.dll"));
    EXPECT_FALSE(fs::exists(dir / "ro.dll"));
    EXPECT_LT(host.clock - std::chrono::steady_clock::time_point{}, 1s);  // no waiting
}

// Deleting a missing file is not an error and costs a single pump.
TEST_F(ModuloTest, ApagarArquivoOfAMissingFileDoesNothing) {
    ApagarArquivo(host, systemPath("missing.dll"));
    EXPECT_EQ(host.pumps, 1);  // the one look
}

// onPump puts the file back after every removal, so deletion never sticks. ApagarArquivo must keep
// retrying until five seconds have passed on host.clock and stop within 100 ms of that limit.
TEST_F(ModuloTest, ApagarArquivoGivesUpAfterFiveSecondsOnTheMonotonicClock) {
    // Another program puts the file back as soon as it is gone.
    host.onPump = [&] {
        if (!fs::exists(dir / "held.dll"))
            write(dir / "held.dll", "back");
    };
    write(dir / "held.dll", "x");
    const auto start = host.clock;
    ApagarArquivo(host, systemPath("held.dll"));
    EXPECT_TRUE(fs::exists(dir / "held.dll"));
    EXPECT_GE(host.clock - start, 5s);
    EXPECT_LT(host.clock - start, 5s + 100ms);  // it stops at the limit, not later
}

// With the immutable flag set, the delete that comes before the copy keeps failing. After the five
// seconds of retries, CopiarArquivo raises kPermissionDenied and both files keep their content.
// The test skips where the flag cannot be set.
TEST_F(ModuloTest, AFileThatCannotBeDeletedMakesTheCopyOntoItFail) {
    write(dir / "new.dll", "new");
    write(dir / "locked.dll", "old");
    ImmutableFile locked(dir / "locked.dll");
    if (!locked.isSet())
        GTEST_SKIP() << "this file system cannot make a file immutable";

    const auto start = host.clock;
    try {
        CopiarArquivo(host, systemPath("new.dll"), systemPath("locked.dll"), true);
        ADD_FAILURE() << "the copy onto an undeletable file succeeded";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::kPermissionDenied);
    }
    EXPECT_GE(host.clock - start, 5s);  // the delete was retried up to the limit first
    EXPECT_EQ(read(dir / "locked.dll"), "old");
    EXPECT_EQ(read(dir / "new.dll"), "new");  // a failed move keeps its source
}

// A missing source is not an error: no exception, no message box, and the target stays as it was.
TEST_F(ModuloTest, CopiarArquivoWithAMissingSourceDoesNothing) {
    write(dir / "target.dll", "keep");
    EXPECT_NO_THROW(CopiarArquivo(host, systemPath("missing.dll"), systemPath("target.dll"), true));
    EXPECT_EQ(read(dir / "target.dll"), "keep");
    EXPECT_TRUE(host.boxes.empty());
}

// The source is 300 KiB of repeating, varied bytes, so any dropped or reordered part of the copy
// changes the result.
TEST_F(ModuloTest, CopiarArquivoCopiesOrMovesOverAReadOnlyTarget) {
    std::string big(300 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    write(dir / "src.bin", big);
    write(dir / "copy.bin", "old");
    // The target is readable by its owner only, yet the copy must still replace it.
    fs::permissions(dir / "copy.bin", fs::perms::owner_read);

    CopiarArquivo(host, systemPath("src.bin"), systemPath("copy.bin"), false);
    EXPECT_EQ(read(dir / "copy.bin"), big);
    EXPECT_TRUE(fs::exists(dir / "src.bin"));

    // With the last argument true the call is a move: the target gets the content and the source
    // is removed.
    CopiarArquivo(host, systemPath("src.bin"), systemPath("moved.bin"), true);
    EXPECT_EQ(read(dir / "moved.bin"), big);
    EXPECT_FALSE(fs::exists(dir / "src.bin"));
}

// The "/./" spelling names the same file, and moving it onto itself must neither delete it nor
// empty it.
TEST_F(ModuloTest, CopiarArquivoOntoItselfKeepsTheFile) {
    write(dir / "same.dll", "data");
    CopiarArquivo(host, systemPath("same.dll"), dir.string() + "/./same.dll", true);
    EXPECT_EQ(read(dir / "same.dll"), "data");
}

// A missing target folder gives kPathNotFound and a folder at the target's name gives
// kPathFileAccess. In both cases the source of the failed move survives.
TEST_F(ModuloTest, CopyErrorsReachTheCallerAndAFailedMoveKeepsItsSource) {
    write(dir / "src.dll", "data");
    fs::create_directory(dir / "afolder");
    static const struct {
        const char* target;
        int32_t number;
    } cases[] = {
        {"nowhere\\src.dll", err::kPathNotFound},
        {"afolder", err::kPathFileAccess},
    };
    for (const auto& c : cases) {
        try {
            CopiarArquivo(host, systemPath("src.dll"), systemPath(c.target), true);
            ADD_FAILURE() << c.target;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number) << c.target;
        }
        EXPECT_EQ(read(dir / "src.dll"), "data") << c.target;
    }
}

// A copy never writes through a link at its target: refused, naming it. (CopiarArquivo first
// deletes a link whose file exists; one that points nowhere is left to the copy, which refuses.)
TEST_F(ModuloTest, ACopyOntoALinkIsRefusedAndWhatItNamesStays) {
    write(dir / "src.dll", "novo");
    write(dir / "alheio", "de outro");
    const fs::path target = dir / "Dlls.dll";
    // Tries a link to an existing file and a link that points nowhere. copyFileOver refuses both
    // with kPathFileAccess and a description naming the link. The linked file keeps its content
    // and no file appears at the dangling link's destination.
    for (const fs::path& pointsTo : {dir / "alheio", dir / "gone"}) {
        // Removes the link from the previous round before making the next one.
        fs::remove(target);
        fs::create_symlink(pointsTo, target);
        try {
            copyFileOver((dir / "src.dll").string(), target.string());
            ADD_FAILURE() << pointsTo;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), err::kPathFileAccess);
            EXPECT_NE(e.description().find("'" + target.string() + "' é um link para outro"),
                      std::string::npos)
                << e.description();
        }
        EXPECT_EQ(read(dir / "alheio"), "de outro");
        EXPECT_FALSE(fs::exists(dir / "gone"));
        EXPECT_EQ(read(dir / "src.dll"), "novo");
    }
    // After the loop the target is the dangling link. CopiarArquivo as a move also throws, creates
    // nothing behind the link and keeps its source.
    EXPECT_THROW(CopiarArquivo(host, systemPath("src.dll"), target.string(), true), RuntimeError);
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(read(dir / "src.dll"), "novo") << "a refused move keeps its source";
}

// Extension matching ignores case, so "x.dll" moves along with "SC504.DLL" and replaces nothing it
// should not. The older copy inside Dlls is replaced by the new one. "notes.txt" and the
// extensionless file named "dll" stay where they are.
TEST_F(ModuloTest, OrganizarArquivosMovesEveryFileOfTheExtensionReplacingOldOnes) {
    write(dir / "SC504.DLL", "new library");
    write(dir / "x.dll", "x");
    write(dir / "notes.txt", "stay");
    write(dir / "dll", "no extension");
    fs::create_directory(dir / "Dlls");
    write(dir / "Dlls" / "SC504.DLL", "old library");

    OrganizarArquivos(host, dir.string(), "DLL", "Dlls\\");

    EXPECT_EQ(read(dir / "Dlls" / "SC504.DLL"), "new library");
    EXPECT_EQ(read(dir / "Dlls" / "x.dll"), "x");
    EXPECT_FALSE(fs::exists(dir / "SC504.DLL"));
    EXPECT_FALSE(fs::exists(dir / "x.dll"));
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    EXPECT_TRUE(fs::exists(dir / "dll"));
    EXPECT_TRUE(host.boxes.empty());
}

// With no matching file the subfolder is not created at all. A later run that finds one creates it
// and moves the file in, without any message.
TEST_F(ModuloTest, OrganizarArquivosCreatesTheSubfolderOnlyWhenThereIsAFile) {
    write(dir / "notes.txt", "stay");
    OrganizarArquivos(host, dir.string(), "DLL", "Dlls\\");
    EXPECT_FALSE(fs::exists(dir / "Dlls"));
    EXPECT_TRUE(host.boxes.empty());

    write(dir / "SC504.DLL", "lib");
    OrganizarArquivos(host, dir.string(), "DLL", "Dlls\\");
    EXPECT_EQ(read(dir / "Dlls" / "SC504.DLL"), "lib");
    EXPECT_TRUE(host.boxes.empty());
}

// A plain file named Dlls blocks the subfolder. A single Information box with the fixed text
// covers both files, and both stay in place. The data folder is given with a trailing backslash
// here, which must work the same way.
TEST_F(ModuloTest, OrganizarArquivosReportsOnceWhenTheSubfolderCannotBeMade) {
    write(dir / "A.DLL", "a");
    write(dir / "B.DLL", "b");
    write(dir / "Dlls", "a file where the folder should be");

    OrganizarArquivos(host, dir.string() + "\\", "DLL", "Dlls\\");

    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Erro ao organizar os arquivos DLL do Taliv.");
    EXPECT_EQ(host.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(read(dir / "A.DLL"), "a");
    EXPECT_EQ(read(dir / "B.DLL"), "b");
}

// A folder named A.DLL inside Dlls blocks the first move, yet B.DLL is still moved. The earlier
// failure is not forgotten: one box reports it.
TEST_F(ModuloTest, OrganizarArquivosRemembersAnEarlierFailureAfterLaterSuccesses) {
    write(dir / "A.DLL", "a");
    write(dir / "B.DLL", "b");
    fs::create_directories(dir / "Dlls" / "A.DLL");  // a folder in the way of the first move

    OrganizarArquivos(host, dir.string(), "DLL", "Dlls\\");

    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Erro ao organizar os arquivos DLL do Taliv.");
    EXPECT_EQ(read(dir / "A.DLL"), "a");  // not moved, not lost
    EXPECT_EQ(read(dir / "Dlls" / "B.DLL"), "b");
    EXPECT_FALSE(fs::exists(dir / "B.DLL"));
}

}  // namespace
}  // namespace taliv
