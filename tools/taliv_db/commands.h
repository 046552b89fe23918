// The commands of taliv-db, one row each in a table (name, usage, what it does, handler), so a
// command is added by adding a row. The tool's streams and its database engine are passed in so
// tests can drive it.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "db/engine/engine.h"

namespace taliv::tools {

struct ToolContext {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // The engine every command opens its files with (built in main with the system clock).
    dao::Engine& engine;
};

struct Command {
    const char* name;
    const char* usage;    // arguments after the name
    const char* summary;  // one line, Portuguese
    std::function<int(const std::vector<std::string>& args, ToolContext& context)> run;
};

const std::vector<Command>& commands();

// argv without the program name; returns the exit status (0 ok, 1 failure, 2 usage).
int runTool(const std::vector<std::string>& args, ToolContext& context);

}  // namespace taliv::tools
