/*
 * Lays out a data folder the way the console expects it, then starts the built programs in it with
 * a shared ChildOptions. The constructor links the library and sets the environment that makes it
 * write its port to `sc504.port`. `startConsole()` removes that file, and `linkPort()` waits for
 * it to name a port again. `startTerminal()` depends on that wait, because it points the terminal
 * at `linkAddress()`.
 */
#include "tests/support/installed_console.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "tests/support/wait.h"

namespace taliv::tests {

namespace fs = std::filesystem;

InstalledConsole::InstalledConsole(const fs::path& folder) : portFile_(folder / "sc504.port") {
    fs::create_directories(folder / "Dlls");
    // `std::filesystem::create_symlink` throws if the link already exists, so each object needs a
    // folder of its own.
    fs::create_symlink(builtProgram("Dlls/SC504.DLL"), folder / "Dlls" / "SC504.DLL");
    options.folder = folder;
    // Port "0" lets the system pick the port. The offscreen platform lets children that open
    // windows run without a display.
    options.environment = {{"SC504_PORT", "0"},
                           {"SC504_PORT_FILE", portFile_.string()},
                           {"QT_QPA_PLATFORM", "offscreen"}};
}

InstalledConsole::~InstalledConsole() {
    // The variables are unset only if this object set them; otherwise the test process's
    // environment is left alone.
    if (servesInThisProcess_) {
        ::unsetenv("SC504_PORT");
        ::unsetenv("SC504_PORT_FILE");
    }
}

void InstalledConsole::serveInThisProcess() {
    ::setenv("SC504_PORT", "0", 1);
    ::setenv("SC504_PORT_FILE", portFile_.c_str(), 1);
    servesInThisProcess_ = true;
}

void InstalledConsole::setVariable(const std::string& name, const std::string& value) {
    // Replaces a variable that is already listed, so each name appears once;
    // `setVariable("SC504_PORT", "5000")` replaces the "0".
    const auto it = std::find_if(options.environment.begin(), options.environment.end(),
                                 [&](const auto& variable) { return variable.first == name; });
    if (it != options.environment.end())
        it->second = value;
    else
        options.environment.emplace_back(name, value);
}

void InstalledConsole::writeSettings(const std::string& text) const {
    // The temporary stream truncates any earlier file and closes at the end of the statement.
    std::ofstream(options.folder / "servidor-tc506m.ini") << text;
}

ProgramRun InstalledConsole::talivDb(const std::vector<std::string>& args,
                                     std::string_view input) const {
    return runProgram(builtProgram("taliv-db"), args, options, input);
}

std::unique_ptr<ChildProcess> InstalledConsole::startConsole(const std::vector<std::string>& args) {
    // Without the removal, `linkPort()` could read the port of an earlier console before this one
    // names its own.
    fs::remove(portFile_);
    return std::make_unique<ChildProcess>(builtProgram("servidor-tc506m"), args, options);
}

std::unique_ptr<ChildProcess> InstalledConsole::startServingConsole(std::string& log,
                                                                    const std::string& alsoSaid) {
    auto console = startConsole();
    // `takeOutput` returns only new text, so `log` accumulates across polls. An empty `alsoSaid`
    // is found at position 0, so only the success line then matters. On timeout the console is
    // still returned, after a failure that prints the log and its errors.
    EXPECT_TRUE(waitUntil([&] {
        log += console->takeOutput();
        return log.find("SERVIDOR INICIALIZADO COM SUCESSO!") != std::string::npos &&
               log.find(alsoSaid) != std::string::npos;
    })) << log
        << console->takeErrors();
    return console;
}

ProgramRun InstalledConsole::runConsole() const {
    return runProgram(builtProgram("servidor-tc506m"), {}, options);
}

std::uint16_t InstalledConsole::linkPort() const {
    return portNamedIn(portFile_);
}

std::string InstalledConsole::linkAddress() const {
    return "127.0.0.1:" + std::to_string(linkPort());
}

std::unique_ptr<ChildProcess> InstalledConsole::startTerminal(const std::vector<std::string>& codes,
                                                              int answers,
                                                              std::vector<std::string> args) const {
    args.insert(args.end(), {"--server", linkAddress(), "--scan-interval-ms", "50"});
    if (answers > 0)
        args.insert(args.end(), {"--answers", std::to_string(answers)});
    for (const std::string& code : codes)
        args.insert(args.end(), {"--scan", code});
    return std::make_unique<ChildProcess>(builtProgram("tc506m-terminal"), args, options);
}

std::optional<int> stopConsole(ChildProcess& console) {
    console.terminate();
    return console.waitExit();
}

std::uint16_t portNamedIn(const fs::path& file) {
    EXPECT_TRUE(waitUntil([&] { return !readFile(file).empty(); })) << "no port named in " << file;
    // `atoi` reads the leading digits of the file, so text that does not start with a number gives
    // 0.
    return static_cast<std::uint16_t>(std::atoi(readFile(file).c_str()));
}

}  // namespace taliv::tests
