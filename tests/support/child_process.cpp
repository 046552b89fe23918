/*
 * Starts a built program as a child with posix_spawn, with its stdin, stdout and stderr on pipes,
 * so a test can feed it input, read its output line by line and wait for it to end within time
 * limits. collect is the only reader of the pipes: it fills outBuffer_ and errBuffer_, and
 * readLine, waitExit and drain all go through it. Output read while waiting for the exit is
 * therefore still there for takeOutput. waitExit reaps the child and records exitCode_, and the
 * destructor kills and reaps a child that has not been reaped. runProgram starts the child, writes
 * the input, closes stdin, waits, and then takes errors and output.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace taliv::tests {
namespace {

// The result is clamped at zero because poll treats a negative timeout as waiting forever.
std::chrono::milliseconds left(std::chrono::steady_clock::time_point deadline) {
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return rest.count() > 0 ? rest : 0ms;
}

// Setting fd to -1 makes a second close harmless, and poll skips negative descriptors.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The test's environment with `extra` laid over it, as "NAME=value" texts.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& extra) {
    // Later entries override earlier ones by name, extra overrides the test's environment, entries
    // without '=' are dropped, and the result is sorted by name.
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto equals = entry.find('=');
        if (equals != std::string::npos)
            all[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : extra)
        all[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : all)
        out.push_back(name + "=" + value);
    return out;
}

// The pointers point into texts, so texts must outlive them and must not be resized. The trailing
// nullptr ends the array, as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::filesystem::path builtProgram(std::string_view name) {
    const char* dir = std::getenv("TALIV_PROGRAM_DIR");
    // A non-empty TALIV_PROGRAM_DIR takes the place of the folder fixed at build time.
    return std::filesystem::path(dir && *dir ? dir : TALIV_BUILT_PROGRAM_DIR) / name;
}

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args, const ChildOptions& options) {
    ::signal(SIGPIPE, SIG_IGN);  // writing to a child that has gone must not end the test
    int outPipe[2], errPipe[2], inPipe[2];
    // O_CLOEXEC keeps the test's pipe ends out of the child, while the copies that dup2 makes onto
    // 0, 1 and 2 do not carry the flag and so survive the exec.
    if (::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC) || ::pipe2(inPipe, O_CLOEXEC))
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    std::vector<std::string> argTexts{program.string()};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = environmentWith(options.environment);
    auto argv = pointers(argTexts);
    auto envp = pointers(envTexts);
    // posix_spawn runs the path as given without searching PATH, and reports failure through its
    // return value, not errno.
    const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ::close(inPipe[0]);
    out_ = outPipe[0];
    err_ = errPipe[0];
    in_ = inPipe[1];
    if (failed) {
        pid_ = -1;
        closeFd(out_);
        closeFd(err_);
        closeFd(in_);
        throw std::runtime_error("cannot start " + argTexts[0] + ": " + std::strerror(failed));
    }
}

ChildProcess::~ChildProcess() {
    // The kill is skipped once waitExit has reaped the child, because its pid could by then belong
    // to another process.
    if (!exitCode_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    closeFd(out_);
    closeFd(err_);
    closeFd(in_);
}

bool ChildProcess::collect(std::chrono::milliseconds limit) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0)
        return false;
    // A timeout or a poll error returns true, meaning the pipes are still open, without reading
    // anything.
    if (::poll(fds, 2, static_cast<int>(limit.count())) <= 0)
        return true;
    // At most one read is made per ready pipe on each call. A read of zero or less, as on hang-up,
    // closes that pipe.
    for (auto [fd, buffer] : {std::pair{&out_, &outBuffer_}, std::pair{&err_, &errBuffer_}}) {
        const pollfd& p = fds[fd == &out_ ? 0 : 1];
        if (*fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char chunk[65536];
        const ssize_t n = ::read(*fd, chunk, sizeof chunk);
        if (n <= 0)
            closeFd(*fd);
        else
            buffer->append(chunk, static_cast<std::size_t>(n));
    }
    // Returns false only once both pipes are closed.
    return out_ >= 0 || err_ >= 0;
}

std::optional<std::string> ChildProcess::lineFromBuffer() {
    // Only complete lines are returned, without the '\n' but with any '\r'. Every line returned is
    // also added to seen_.
    const auto nl = outBuffer_.find('\n');
    if (nl == std::string::npos)
        return std::nullopt;
    std::string line = outBuffer_.substr(0, nl);
    outBuffer_.erase(0, nl + 1);
    seen_.push_back(line);
    return line;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto line = lineFromBuffer())
            return line;
        // Once stdout is closed, a final line with no newline is never returned, but it stays in
        // outBuffer_ for takeOutput.
        if (out_ < 0 || left(deadline) == 0ms)
            return std::nullopt;
        collect(left(deadline));
    }
}

bool ChildProcess::waitForLine(const std::string& line, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Lines that do not match are consumed and lost to later readLine calls, though they are kept
    // in seen_.
    while (auto got = readLine(left(deadline))) {
        if (*got == line)
            return true;
    }
    return false;
}

void ChildProcess::drain() {
    // Reads whatever is ready without waiting, and stops as soon as neither pipe has anything
    // ready or both are closed.
    while (collect(0ms)) {
        pollfd p[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        if (::poll(p, 2, 0) <= 0)
            break;
    }
}

std::string ChildProcess::takeOutput() {
    drain();
    return std::exchange(outBuffer_, {});
}

std::string ChildProcess::takeErrors() {
    drain();
    return std::exchange(errBuffer_, {});
}

void ChildProcess::writeStdin(std::string_view text) {
    while (in_ >= 0 && !text.empty()) {
        // A write may take only part of the text, so the rest is retried. Because SIGPIPE is
        // ignored, a child that has gone makes write fail, and stdin is then closed.
        const ssize_t n = ::write(in_, text.data(), text.size());
        if (n <= 0) {
            closeStdin();
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ChildProcess::closeStdin() {
    closeFd(in_);
}

void ChildProcess::terminate() {
    // SIGTERM is only sent to a child that has not been reaped yet.
    if (pid_ > 0 && !exitCode_)
        ::kill(pid_, SIGTERM);
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exitCode_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            normalExit_ = WIFEXITED(status);
            // A signal death is reported as 128 plus the signal, so a child ended by SIGTERM (15)
            // gives 143; exitedNormally tells this apart from a real exit code.
            exitCode_ = normalExit_ ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (left(deadline) == 0ms)
            return std::nullopt;
        // Collecting also paces the loop: it returns as soon as there is output or after 5 ms.
        if (!collect(std::min(left(deadline), std::chrono::milliseconds(5))))
            std::this_thread::sleep_for(1ms);
    }
    return exitCode_;
}

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ChildOptions& options, std::string_view input) {
    ChildProcess child(program, args, options);
    child.writeStdin(input);
    child.closeStdin();
    const auto code = child.waitExit();
    ProgramRun run;
    // Both take calls drain the pipes first, so output written just before the exit is included.
    run.err = child.takeErrors();
    run.out = child.takeOutput();
    // Status is -1 when the wait timed out or the child died from a signal.
    run.status = code && child.exitedNormally() ? *code : -1;
    return run;
}

}  // namespace taliv::tests
