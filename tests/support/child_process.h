// The one way tests start a built program: a child process with its own standard input, output
// and error pipes, a working folder and extra environment, whose output is read line by line or
// whole and whose exit is awaited within a bound. A child still running when the object goes is
// killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/wait.h"

namespace taliv::tests {

// A program of the build's program folder (build/bin, or $TALIV_PROGRAM_DIR), e.g.
// builtProgram("tc506m-terminal").
std::filesystem::path builtProgram(std::string_view name);

struct ChildOptions {
    std::filesystem::path folder;  // working folder; empty: the test's current folder
    std::vector<std::pair<std::string, std::string>> environment = {};  // added to the test's own
};

class ChildProcess {
  public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const ChildOptions& options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of standard output, or nullopt when none came within `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = kPatience);
    // Reads lines until one equals `line` (true) or time runs out; lines passed are kept.
    bool waitForLine(const std::string& line, std::chrono::milliseconds limit = kPatience);
    // Standard output (error) not taken yet, as far as it has arrived; does not wait.
    std::string takeOutput();
    std::string takeErrors();

    void writeStdin(std::string_view text);
    void closeStdin();
    void terminate();  // SIGTERM

    // Exit code (128 + signal when a signal ended it), or nullopt when it did not end within
    // `limit`. The outputs keep being collected meanwhile, so a talkative child cannot block.
    std::optional<int> waitExit(std::chrono::milliseconds limit = kPatience);
    bool exitedNormally() const { return normalExit_; }  // after waitExit: not ended by a signal
    pid_t pid() const { return pid_; }
    const std::vector<std::string>& seen() const { return seen_; }

  private:
    // Moves what the pipes hold into the buffers, waiting at most `limit` for the first bytes.
    // False once both outputs are at their end.
    bool collect(std::chrono::milliseconds limit);
    void drain();  // collects all that has arrived, without waiting
    std::optional<std::string> lineFromBuffer();

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1, in_ = -1;
    std::string outBuffer_, errBuffer_;
    std::vector<std::string> seen_;
    std::optional<int> exitCode_;
    bool normalExit_ = false;
};

// Runs a program to its end with `input` on its standard input.
struct ProgramRun {
    int status = -1;  // exit code; -1 when it did not end normally (or not within the patience)
    std::string out;
    std::string err;
};
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ChildOptions& options = {}, std::string_view input = {});

}  // namespace taliv::tests
