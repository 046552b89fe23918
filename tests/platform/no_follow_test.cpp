// Opening for writing without following a link: whatever stands at the path, the file it would
// lead to keeps its bytes, and only a plain file of one name is opened (and only it emptied).
#include "platform/no_follow.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/temp_folder.h"

namespace taliv {
namespace {
namespace fs = std::filesystem;
using tests::readFile;

class NoFollow : public ::testing::Test {
  protected:
    // The victim file holds known bytes, so every case can check afterwards that nothing wrote
    // through a link to it.
    NoFollow() { std::ofstream(victim_) << "alheio"; }

    tests::TempFolder temp_{"no-follow"};
    const fs::path folder_ = temp_.path();
    const fs::path victim_ = folder_ / "victim";
    const fs::path path_ = folder_ / "TALIV.LDB";
};

TEST_F(NoFollow, OnlyAPlainFileOfOneNameIsOpenedAndEmptied) {
    const struct {
        const char* what;
        std::function<void(const fs::path& at, const fs::path& victim)> plant;
        // errno is expected after a refused open. A hard link to another file counts as a refusal
        // too, with ELOOP.
        int error;             // 0: opened
        const char* appended;  // the content after appending "novo" (truncating leaves "novo")
    } cases[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}, 0, "novo"},
        {"a plain file", [](const fs::path& at, const fs::path&) { std::ofstream(at) << "velho"; },
         0, "velhonovo"},
        {"a link to another file",
         [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }, ELOOP,
         nullptr},
        {"a dangling link",
         [](const fs::path& at, const fs::path& victim) {
             fs::create_symlink(victim.parent_path() / "gone", at);
         },
         ELOOP, nullptr},
        {"a second name of another file",
         [](const fs::path& at, const fs::path& victim) { fs::create_hard_link(victim, at); },
         ELOOP, nullptr},
    };
    for (const auto& c : cases) {
        // Each planted case runs once truncating and once appending. The second flag set also asks
        // for read access.
        for (int flags : {O_WRONLY | O_CREAT | O_TRUNC, O_RDWR | O_CREAT | O_APPEND}) {
            SCOPED_TRACE(std::string(c.what) +
                         ((flags & O_TRUNC) ? ", truncating" : ", appending"));
            // fs::remove deletes a link itself, not its target, so each pass starts with nothing
            // at the path.
            fs::remove(path_);
            c.plant(path_, victim_);
            const int fd = openForWriting(path_.string(), flags, 0600);
            // errno is copied at once because the assertion macros that follow may change it.
            const int error = errno;
            if (c.error == 0) {
                ASSERT_GE(fd, 0) << strerror(error);
                ASSERT_EQ(write(fd, "novo", 4), 4);
                // The caller did not ask for non-blocking mode, and the descriptor must not come
                // back with it.
                EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "blocking as asked";
                // Close-on-exec must be set even though the flags passed do not include it.
                EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
                close(fd);
                // Truncating leaves only "novo". Appending keeps the planted plain file's "velho"
                // in front of it.
                EXPECT_EQ(readFile(path_), (flags & O_TRUNC) ? "novo" : c.appended);
            } else {
                EXPECT_EQ(fd, -1);
                EXPECT_EQ(error, c.error);
            }
            // In every case and with both flag sets, the victim keeps its bytes. The dangling
            // link's target is never created by O_CREAT.
            EXPECT_EQ(readFile(victim_), "alheio");
            EXPECT_FALSE(fs::exists(folder_ / "gone"));
        }
    }
}

// Only regular files are opened: a folder gives EISDIR, a FIFO without a reader ENXIO, and a FIFO
// with a reader or a device EINVAL.
TEST_F(NoFollow, AFolderOrADeviceIsNotWritten) {
    fs::create_directory(path_);
    EXPECT_EQ(openForWriting(path_.string(), O_WRONLY | O_CREAT, 0600), -1);
    EXPECT_EQ(errno, EISDIR);
    // A FIFO: not waited for when no one reads it; refused when someone does (it is no file).
    fs::remove(path_);
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(openForWriting(path_.string(), O_WRONLY | O_TRUNC, 0600), -1);
    EXPECT_EQ(errno, ENXIO);
    // The reader is opened with O_NONBLOCK so that this open does not wait for a writer.
    const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(openForWriting(path_.string(), O_WRONLY | O_TRUNC, 0600), -1);
    EXPECT_EQ(errno, EINVAL);
    close(reader);
    EXPECT_EQ(openForWriting("/dev/null", O_WRONLY | O_TRUNC, 0600), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(NoFollow, PlantedLinksAreFoundAtTheFileAndBesideADatabase) {
    const fs::path database = folder_ / "TALIV.MDB";
    std::ofstream(database) << "db";
    // A file with one name, a missing path and a folder are none of them planted links.
    EXPECT_FALSE(isPlantedLink(database.string()));
    EXPECT_FALSE(isPlantedLink((folder_ / "missing").string()));
    EXPECT_FALSE(isPlantedLink(folder_.string())) << "a folder is no link";
    EXPECT_EQ(plantedSqliteCompanion(database.string()), "");

    std::ofstream(database.string() + "-wal") << "log";
    // A real -wal file beside the database is not reported.
    EXPECT_EQ(plantedSqliteCompanion(database.string()), "") << "a companion of its own";
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string companion = database.string() + suffix;
        fs::remove(companion);
        // Each companion suffix in turn is made a dangling symlink. The check reports that
        // companion's full path, and the link is removed before the next suffix.
        fs::create_symlink(folder_ / "gone", companion);
        EXPECT_TRUE(isPlantedLink(companion)) << suffix;
        EXPECT_EQ(plantedSqliteCompanion(database.string()), companion);
        fs::remove(companion);
    }
    // A hard link from the victim to -shm is also reported, even though it is no symlink.
    fs::create_hard_link(victim_, database.string() + "-shm");
    EXPECT_EQ(plantedSqliteCompanion(database.string()), database.string() + "-shm");
    // The victim now has two names, so both of them count as planted.
    EXPECT_TRUE(isPlantedLink(victim_.string())) << "either name of a file with two";
}

}  // namespace
}  // namespace taliv
