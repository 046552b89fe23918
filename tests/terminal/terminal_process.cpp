/*
 * Runs the terminal as a child through posix_spawn, its standard input, output and error each on a
 * pipe. readLine gathers output in buffer_ and hands out one newline-ended line at a time, keeping
 * each in seen_, and waitForLine consumes lines through readLine until one matches. waitExit reaps
 * the child without blocking and caches the code in exitCode_, which terminate and the destructor
 * check so an exited child is not signalled. The destructor kills and reaps a child still running,
 * then closes whichever pipe ends remain.
 */
#include "terminal_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tc506m::testing {

std::string terminalProgram() {
    // A non-empty TALIV_PROGRAM_DIR overrides the folder built into the test; an empty one is
    // ignored.
    const char* dir = std::getenv("TALIV_PROGRAM_DIR");
    return std::string(dir && *dir ? dir : TALIV_BUILT_PROGRAM_DIR) + "/tc506m-terminal";
}

TerminalProcess::TerminalProcess(const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2], inPipe[2];
    if (pipe(outPipe) || pipe(errPipe) || pipe(inPipe))
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The child closes all six pipe descriptors after the dup2 calls, keeping only 0, 1 and 2;
    // otherwise it would hold its own input's write end and never see end of input.
    for (int fd : {outPipe[0], errPipe[0], inPipe[1], outPipe[1], errPipe[1], inPipe[0]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    std::vector<std::string> all{terminalProgram()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // argv[0] is the full path, since posix_spawn does not search PATH.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the ends the child uses, so output reaches end of file once the child
    // exits.
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);
    out_ = outPipe[0];
    err_ = errPipe[0];
    in_ = inPipe[1];
    if (pid_ < 0)
        throw std::runtime_error("cannot start " + all[0]);
}

TerminalProcess::~TerminalProcess() {
    // Only a child not yet reaped is killed, then reaped so no zombie is left.
    if (!exitCode_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {out_, err_, in_}) {
        if (fd >= 0)
            close(fd);
    }
}

std::optional<std::string> TerminalProcess::readLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A line already buffered is returned without touching the pipe; its newline is removed,
        // but a carriage return before it would stay.
        if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            seen_.push_back(line);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // Waits no longer than the time left; a timeout or a poll error gives nullopt.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t n = read(out_, chunk, sizeof chunk);
        // End of output or a read error also gives nullopt; a partial line stays in buffer_.
        if (n <= 0)
            return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool TerminalProcess::waitForLine(const std::string& line, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Unmatched lines are consumed and gone for later readLine calls, though seen_ keeps them.
    while (std::chrono::steady_clock::now() < deadline) {
        const auto got = readLine(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        if (!got)
            return false;
        if (*got == line)
            return true;
    }
    return false;
}

void TerminalProcess::writeStdin(const std::string& text) {
    // A failed write closes our end, so later writes do nothing.
    if (in_ >= 0 && write(in_, text.data(), text.size()) < 0)
        closeStdin();
}

void TerminalProcess::closeStdin() {
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

void TerminalProcess::terminate() {
    if (pid_ > 0 && !exitCode_)
        kill(pid_, SIGTERM);
}

std::optional<int> TerminalProcess::waitExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exitCode_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A child ended by a signal reports 128 plus the signal number, so SIGKILL gives 137.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        // Polls every 5 ms; with a limit of 0 a running child gives nullopt almost at once.
        std::this_thread::sleep_for(5ms);
    }
    return exitCode_;
}

std::string TerminalProcess::readAllStderr() {
    std::string text;
    char chunk[4096];
    pollfd p{err_, POLLIN, 0};
    // Reads only what is already waiting (timeout 0), stopping at an empty pipe or end of file; it
    // never waits for the child to write more.
    while (poll(&p, 1, 0) > 0) {
        const ssize_t n = read(err_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace tc506m::testing
