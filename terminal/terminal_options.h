// The virtual terminal's command line:
//   tc506m-terminal --server HOST:PORT [--bind ADDR] [--scan CODE]... [--scan-interval-ms N]
//     [--linger-ms N] [--answers N] [--png FILE] [--stdin] [--volume N] [--brightness N]
//     [--audio N] [--sensor N] [--memory-dir DIR] [--gui]
// --answers N ends the terminal (exit 0) once N price answers have been displayed (see
// answer_counter.h); it then replaces the --linger-ms wait after the last scan.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "option_words.h"

namespace tc506m {

struct TerminalOptions {
    std::string host;
    std::uint16_t port = 0;
    std::string bindAddress;
    std::vector<std::string> scans;
    int scanIntervalMs = 500;
    int lingerMs = 1000;
    int answers = 0;  // 0: not counted
    std::string pngFile;
    bool readStdin = false;
    std::int32_t volume = 50;
    std::int32_t brightness = 50;
    std::int32_t audio = 1;
    std::int32_t sensor = 0;
    std::string memoryDir;
    bool gui = false;
};

// Throws std::invalid_argument with a message for the user on a bad command line (UnknownOption
// for an option it does not know), InformationRequested for --help and --version.
TerminalOptions parseOptions(const std::vector<std::string>& args);
extern const char* const kUsage;

}  // namespace tc506m
