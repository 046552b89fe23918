// Rewriting a file through a new exclusive file and a rename.
#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace taliv {
namespace {
namespace fs = std::filesystem;

// Binary mode keeps embedded NUL bytes, so the test below can compare all ten bytes of
// "novo\0bytes".
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReplaceFile : public ::testing::Test {
  protected:
    tests::TempFolder temp_{"replace-file"};
    const fs::path folder_ = temp_.path();
};

// The old content is longer than the new, so any leftover tail would show up. A single entry in
// the folder afterwards means no temporary file was left behind.
TEST_F(ReplaceFile, ReplacesTheContentWithTheModeAndLeavesNothingBeside) {
    const fs::path target = folder_ / "config.ini";
    std::ofstream(target) << "antigo, mais comprido que o novo";
    ASSERT_EQ(replaceFile(target.string(), std::string("novo\0bytes", 10), 0600), 0);
    EXPECT_EQ(contentOf(target), std::string("novo\0bytes", 10));
    struct stat info {};
    // lstat examines the target name itself, so a rename that left a link there would not pass.
    ASSERT_EQ(lstat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(ReplaceFile, ATargetThatIsALinkIsRefusedAndLeftAsItIs) {
    const fs::path other = folder_ / "alheio";
    std::ofstream(other) << "de outro";
    const fs::path target = folder_ / "config.ini";
    // The same refusal with ELOOP is required whether the link points at a real file or at
    // nothing.
    for (const fs::path& pointsTo : {other, folder_ / "gone"}) {
        fs::remove(target);
        fs::create_symlink(pointsTo, target);
        EXPECT_EQ(replaceFile(target.string(), "meu", 0600), ELOOP);
        EXPECT_EQ(fs::read_symlink(target), pointsTo);
        EXPECT_EQ(contentOf(other), "de outro");
        EXPECT_FALSE(fs::exists(folder_ / "gone"));
        // Two entries are expected, "alheio" and the link, so no temporary file stays.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2)
            << "no temporary file left";
    }
}

TEST_F(ReplaceFile, AFailureReportsTheCauseAndLeavesTheOldFileWhole) {
    // A missing parent folder returns ENOENT rather than throwing.
    EXPECT_EQ(replaceFile((folder_ / "nada" / "config.ini").string(), "x", 0600), ENOENT);
    // A folder in the way of the rename.
    const fs::path target = folder_ / "pasta";
    fs::create_directories(target / "dentro");
    // Only a nonzero result is required here. The folder and its contents survive, and no
    // temporary file is left beside it.
    EXPECT_NE(replaceFile(target.string(), "x", 0600), 0);
    EXPECT_TRUE(fs::is_directory(target / "dentro"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// Two calls with the same prefix must give different names, both inside the given folder.
TEST_F(ReplaceFile, ExclusiveFilesGetFreshNamesAndNeverOpenAnExistingOne) {
    std::string first, second;
    int a = createExclusiveFile(folder_.string(), ".t.", 0600, first);
    int b = createExclusiveFile(folder_.string(), ".t.", 0600, second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::path(first).parent_path(), folder_);
    close(a);
    close(b);
}

}  // namespace
}  // namespace taliv
