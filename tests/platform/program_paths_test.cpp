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
    ::unsetenv(kProgramFolderVariable);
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

// $TALIV_PROGRAM_FOLDER moves the program folder (a packaged install points it at its data
// folder); empty, it leaves the program file's folder in place.
TEST(ProgramPathsTest, ProgramFolderFromTheEnvironment) {
    const fs::path before = fs::current_path();
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const struct {
        const char* value;
        std::string expected;
    } cases[] = {
        {"/var/lib/servidor-tc506m", "/var/lib/servidor-tc506m"},
        {"/var/lib/servidor-tc506m/", "/var/lib/servidor-tc506m"},
        {"/var/lib/./servidor-tc506m//", "/var/lib/servidor-tc506m"},
        {"/", "/"},
        {"loja", (fs::canonical(fs::temp_directory_path()) / "loja").string()},
        {"", self.parent_path().string()},
    };
    fs::current_path(fs::temp_directory_path());
    for (const auto& c : cases) {
        ::setenv(kProgramFolderVariable, c.value, 1);
        EXPECT_EQ(readProgramPaths().programFolder, c.expected) << "'" << c.value << "'";
    }
    ::unsetenv(kProgramFolderVariable);
    fs::current_path(before);
}

}  // namespace
}  // namespace taliv
