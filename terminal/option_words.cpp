/*
 * Wraps CLI11 parsing so that callers see the program's own exceptions, and parses the --server
 * value. Help and version become InformationRequested carrying the text to print, unknown words
 * become UnknownOption, and every other parse error becomes std::invalid_argument.
 */
#include "option_words.h"

#include <CLI/CLI.hpp>

namespace tc506m {

void parseWith(CLI::App& app, const std::vector<std::string>& args) {
    // CLI11 takes a vector of words last word first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        throw InformationRequested{app.help()};
    } catch (const CLI::CallForVersion&) {
        throw InformationRequested{app.version() + "\n"};
    } catch (const CLI::ExtrasError& e) {
        throw UnknownOption(e.what());
    } catch (const CLI::ParseError& e) {
        throw std::invalid_argument(e.what());
    }
}

ServerAddress parseServerAddress(const std::string& hostPort) {
    // The last colon splits host from port, so "::1:4000" gives the host "::1" and the port 4000;
    // a leading colon leaves no host and is refused, and "host:" fails in wholeNumber.
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("--server wants HOST:PORT, got " + hostPort);
    return {hostPort.substr(0, colon),
            wholeNumber<std::uint16_t>("--server", hostPort.substr(colon + 1), 1, 65535)};
}

ServerAddress requiredServerAddress(const CLI::App& app, const std::string& hostPort) {
    // The count tells whether the option was given at all, which hostPort alone cannot show.
    if (!app.count("--server"))
        throw std::invalid_argument("--server HOST:PORT is required");
    return parseServerAddress(hostPort);
}

}  // namespace tc506m
