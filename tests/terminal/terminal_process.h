// The real tc506m-terminal as a child process: its standard output read line by line, its
// standard input writable, its exit awaited within a bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tc506m::testing {

using namespace std::chrono_literals;

std::string terminalProgram();  // build/bin/tc506m-terminal

class TerminalProcess {
  public:
    explicit TerminalProcess(const std::vector<std::string>& args);
    ~TerminalProcess();

    // The next line of standard output, or nullopt when none came within `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = 10s);
    // Reads lines until one equals `line` (true) or time runs out; lines passed are kept.
    bool waitForLine(const std::string& line, std::chrono::milliseconds limit = 10s);
    void writeStdin(const std::string& text);
    void closeStdin();
    void terminate();
    // Exit code, or nullopt when it did not exit within `limit`.
    std::optional<int> waitExit(std::chrono::milliseconds limit = 10s);
    std::string readAllStderr();
    const std::vector<std::string>& seen() const { return seen_; }

  private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1, in_ = -1;
    std::string buffer_;
    std::vector<std::string> seen_;
    std::optional<int> exitCode_;
};

}  // namespace tc506m::testing
