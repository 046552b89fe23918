// The load tool's command line:
//   tc506m-load --server HOST:PORT --terminals N [--bind-from ADDR] [--scans-per-terminal K]
//     [--rate R|max] [--window W] [--code CODE]... [--duration S]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "option_words.h"

namespace tc506m::load {

struct LoadOptions {
    std::string host;
    std::uint16_t port = 0;
    int terminals = 1;
    // First source address; terminal i connects from it + i. Empty: consecutive loopback
    // addresses from 127.0.0.1 when the server is on this machine, else the system's choice.
    std::string bindFrom;
    std::optional<int> scansPerTerminal;  // none with --duration alone: scan until it ends
    double rate = 10;                     // scans per second over all terminals; 0 = max
    int window = 1;                       // scans in flight per terminal at most
    std::vector<std::string> codes;       // scanned in turn; one default code when none given
    std::optional<double> duration;       // seconds of scanning at most

    int scansOrDefault() const;
};

inline constexpr int kDefaultScansPerTerminal = 10;
inline constexpr const char* kDefaultCode = "TC506M-LOAD";

// Throws std::invalid_argument with a message for the user on a bad command line (UnknownOption
// for an option it does not know), InformationRequested for --help and --version.
LoadOptions parseLoadOptions(const std::vector<std::string>& args);
extern const char* const kLoadUsage;

}  // namespace tc506m::load
