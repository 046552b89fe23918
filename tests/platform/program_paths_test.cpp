#include "platform/program_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace taliv {
namespace {

namespace fs = std::filesystem;

// The paths are the process's own, read at the call: the current folder then, this test
// program's file, and $HOME.
TEST(ProgramPathsTest, ReadFromTheProcessAtTheCall) {
    const fs::path before = fs::current_path();
    const fs::path folder = fs::temp_directory_path();
    std::optional<std::string> home;
    if (const char* value = std::getenv("HOME"))
        home = value;
    ::setenv("HOME", "/home/caixa", 1);
    fs::current_path(folder);

    const ProgramPaths paths = readProgramPaths();

    fs::current_path(before);
    if (home)
        ::setenv("HOME", home->c_str(), 1);
    else
        ::unsetenv("HOME");
    EXPECT_EQ(paths.dataFolder, fs::canonical(folder).string() + "\\");
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(paths.programFolder, self.parent_path().string());
    EXPECT_EQ(paths.executableName, "platform_tests");
    EXPECT_EQ(paths.profileFolder, "/home/caixa");
}

}  // namespace
}  // namespace taliv
