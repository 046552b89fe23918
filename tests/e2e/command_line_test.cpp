// Every built program answers --help and --version on standard output, and refuses an option
// it does not know with its usage on standard error and status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace taliv::tests {
namespace {

struct Program {
    const char* name;
    const char* usageMark;  // a piece of the usage text
};

const std::vector<Program> kPrograms = {
    {"servidor-tc506m", "--version"},
    {"taliv-db", "Uso: taliv-db COMANDO"},
    {"tc506m-terminal", "--server"},
    {"tc506m-load", "usage: tc506m-load"},
};

TEST(ProgramCommandLine, AnswersHelpAndVersionAndRefusesUnknownOptions) {
    TempFolder folder;  // the console must not start even if it ignored the options
    // As on a server without a display: no window system to be had. The options are answered
    // before any is needed.
    const ChildOptions options{folder.path(), {{"QT_QPA_PLATFORM", "no-such-platform"}}};
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const ProgramRun help = runProgram(builtProgram(program.name), {"--help"}, options);
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find(program.usageMark), std::string::npos) << help.out;

        const ProgramRun version = runProgram(builtProgram(program.name), {"--version"}, options);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(program.name) + " " + TALIV_VERSION + "\n");

        for (const std::string bogus : {"--bogus", "-z"}) {
            const ProgramRun wrong = runProgram(builtProgram(program.name), {bogus}, options);
            EXPECT_EQ(wrong.status, 2) << bogus;
            EXPECT_TRUE(wrong.out.empty()) << wrong.out;
            EXPECT_NE(wrong.err.find(program.usageMark), std::string::npos) << wrong.err;
        }
    }
}

}  // namespace
}  // namespace taliv::tests
