// The console as the installer leaves it in a program data folder: Dlls/SC504.DLL a link to the
// built library, and the environment under which that library listens on a port the system picks
// and names it in the folder's sc504.port. The real servidor-tc506m, taliv-db and tc506m-terminal
// are started there, or the console window runs in the test's own process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace taliv::tests {

class InstalledConsole {
  public:
    // Installs into `folder` (made when missing).
    explicit InstalledConsole(const std::filesystem::path& folder);
    ~InstalledConsole();  // undoes serveInThisProcess()
    InstalledConsole(const InstalledConsole&) = delete;
    InstalledConsole& operator=(const InstalledConsole&) = delete;

    // The library of the test's own process (a console window in the test) listens the same way,
    // until the object goes.
    void serveInThisProcess();
    // Sets a variable of the started programs' environment, or adds it.
    void setVariable(const std::string& name, const std::string& value);
    // Writes the folder's servidor-tc506m.ini.
    void writeSettings(const std::string& text) const;

    ProgramRun talivDb(const std::vector<std::string>& args, std::string_view input = {}) const;
    // servidor-tc506m; the port file a console before it left is removed first.
    std::unique_ptr<ChildProcess> startConsole(const std::vector<std::string>& args = {});
    // startConsole(), then waits until its output (appended to `log`) says it serves the
    // terminals and holds `alsoSaid`; a failed expectation when it does not.
    std::unique_ptr<ChildProcess> startServingConsole(std::string& log,
                                                      const std::string& alsoSaid = {});
    // servidor-tc506m run to its end (a start that fails).
    ProgramRun runConsole() const;

    // The port the library named, once it did; 0 (and a failed expectation) when it did not.
    std::uint16_t linkPort() const;
    std::string linkAddress() const;  // "127.0.0.1:<port>"
    // A tc506m-terminal against the library, started with `args` and scanning `codes` 50 ms
    // apart; it ends once it has shown `answers` answers (0: it stays until the server goes).
    std::unique_ptr<ChildProcess> startTerminal(const std::vector<std::string>& codes, int answers,
                                                std::vector<std::string> args = {}) const;

    const std::filesystem::path& portFile() const { return portFile_; }

    ChildOptions options;  // the data folder, and the environment above

  private:
    std::filesystem::path portFile_;
    bool servesInThisProcess_ = false;
};

// Ends a console as its service manager does (SIGTERM); its exit code, as waitExit gives it.
std::optional<int> stopConsole(ChildProcess& console);

// The port a port file names, once it names one; 0 (and a failed expectation) when none came.
std::uint16_t portNamedIn(const std::filesystem::path& file);

// Fixture: a data folder of the test's own, current while it runs, with the console installed.
class InstalledConsoleTest : public DataFolderTest, public InstalledConsole {
  protected:
    explicit InstalledConsoleTest(std::string_view prefix = "taliv-console")
        : DataFolderTest(prefix), InstalledConsole(folder_) {}
};

}  // namespace taliv::tests
