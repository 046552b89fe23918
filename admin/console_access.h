// What the administration commands need of the console window: the selected terminal, the
// roster timer they pause, the log panel, the link library, the host and the program file's
// folder. The console window implements it; tests implement it over a fake console.
#pragma once

#include <cstdint>
#include <string>

#include "link/library_loader.h"
#include "platform/host.h"

namespace taliv {

class ConsoleAccess {
  public:
    virtual ~ConsoleAccess() = default;
    virtual int16_t TerminalSelecionado() const = 0;  // 0 = none
    virtual void StopTimer1() = 0;                    // roster timer
    virtual void StartTimer1() = 0;
    virtual void AddLogLine(const std::string& line) = 0;  // log panel convention
    virtual const LinkOperations& Link() = 0;              // loads the library on first use
    virtual Host& host() = 0;
    // The folder of the program file, without a trailing separator.
    virtual std::string ProgramFolder() const = 0;
};

}  // namespace taliv
