// Pieces of the command lines of the terminal programs (tc506m-terminal, tc506m-load): the CLI11
// parse with its outcomes as our exceptions, whole numbers in a range and the server's HOST:PORT.
// Each throws std::invalid_argument with a message for the user.
#pragma once

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tc506m {

// --help or --version: `text` goes to standard output and the program ends with status 0.
struct InformationRequested {
    std::string text;
};

// An option the program does not know (or a stray argument): usage error, status 2.
struct UnknownOption : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Parses `args` (the words after the program's name) with `app`: InformationRequested for
// --help and --version, UnknownOption for a word `app` does not know, std::invalid_argument for
// any other error (a missing value).
void parseWith(CLI::App& app, const std::vector<std::string>& args);

template <typename T>
T wholeNumber(const std::string& option, const std::string& text, T min, T max) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < min || value > max) {
        throw std::invalid_argument(option + ": not a number in range: " + text);
    }
    return value;
}

struct ServerAddress {
    std::string host;
    std::uint16_t port = 0;
};

// The value of --server: HOST:PORT.
ServerAddress parseServerAddress(const std::string& hostPort);

// The --server option of a parsed command line, which both programs require.
ServerAddress requiredServerAddress(const CLI::App& app, const std::string& hostPort);

}  // namespace tc506m
