/*
 * Parses tc506m-load's command line into LoadOptions with CLI11. Every option is first read as
 * text, then checked and converted, and any bad value throws invalid_argument naming the option. A
 * repeated option keeps its last value, except --code, which collects every occurrence. A run with
 * no --code scans kDefaultCode.
 */
#include "load_options.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "option_words.h"

namespace tc506m::load {

const char* const kLoadUsage =
    "usage: tc506m-load --server HOST:PORT --terminals N [--bind-from ADDR] "
    "[--scans-per-terminal K] [--rate R|max] [--window W] [--code CODE]... [--duration S]";

namespace {

// from_chars must consume the whole text, and the value must be finite and in (0, max]. So "2.5"
// passes, "5s" fails on its trailing letter, and "1e7" for --rate fails above 1e6. The message
// shows max cut to a whole number.
double positive(const std::string& option, const std::string& text, double max) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0 || value > max)
        throw std::invalid_argument(option + ": not a number above 0 and up to " +
                                    std::to_string(static_cast<long>(max)) + ": " + text);
    return value;
}

}  // namespace

// An explicit scan count wins. Otherwise the result is -1 when a duration was given, and
// kDefaultScansPerTerminal when it was not.
int LoadOptions::scansOrDefault() const {
    if (scansPerTerminal)
        return *scansPerTerminal;
    return duration ? -1 : kDefaultScansPerTerminal;
}

LoadOptions parseLoadOptions(const std::vector<std::string>& args) {
    CLI::App app(kLoadUsage, "tc506m-load");
    app.set_version_flag("--version", std::string("tc506m-load ") + TALIV_VERSION);
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    LoadOptions o;
    std::string server, terminals, scans, rate, window, duration;
    app.add_option("--server", server, "the server's link address")->type_name("HOST:PORT");
    app.add_option("--terminals", terminals, "terminals connected at once (1..65535)")
        ->type_name("N");
    app.add_option("--bind-from", o.bindFrom, "first source address; terminal i uses it + i")
        ->type_name("ADDR");
    app.add_option("--scans-per-terminal", scans, "scans each terminal makes (default 10)")
        ->type_name("K");
    app.add_option("--rate", rate, "scans per second over all terminals, or max (default 10)")
        ->type_name("R|max");
    app.add_option("--window", window, "scans in flight per terminal (1..64, default 1)")
        ->type_name("W");
    app.add_option("--code", o.codes, "a code to scan, in turn with the others (repeatable)")
        ->type_name("CODE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--duration", duration, "seconds of scanning at most")->type_name("S");
    parseWith(app, args);

    const ServerAddress address = requiredServerAddress(app, server);
    o.host = address.host;
    o.port = address.port;
    // Presence is checked through count, so --terminals must be given at all before its value is
    // checked.
    if (!app.count("--terminals"))
        throw std::invalid_argument("--terminals N is required");
    o.terminals = wholeNumber("--terminals", terminals, 1, 65535);
    if (!o.bindFrom.empty()) {
        in_addr address{};
        // Only a dotted IPv4 address is accepted here; anything inet_pton rejects, such as a host
        // name, is refused.
        if (inet_pton(AF_INET, o.bindFrom.c_str(), &address) != 1)
            throw std::invalid_argument("--bind-from wants an IPv4 address, got " + o.bindFrom);
    }
    if (app.count("--scans-per-terminal"))
        o.scansPerTerminal = wholeNumber("--scans-per-terminal", scans, 1, 100000000);
    if (app.count("--rate"))
        o.rate = rate == "max" ? 0 : positive("--rate", rate, 1e6);
    if (app.count("--window"))
        o.window = wholeNumber("--window", window, 1, 64);
    for (const std::string& code : o.codes) {
        if (code.empty())
            throw std::invalid_argument("--code: empty code");
    }
    if (app.count("--duration"))
        o.duration = positive("--duration", duration, 86400);
    if (!o.bindFrom.empty()) {
        in_addr first{};
        inet_pton(AF_INET, o.bindFrom.c_str(), &first);
        if (ntohl(first.s_addr) > UINT32_MAX - static_cast<std::uint32_t>(o.terminals - 1))
            throw std::invalid_argument("--bind-from " + o.bindFrom + " leaves no room for " +
                                        std::to_string(o.terminals) + " addresses");
    }
    if (o.codes.empty())
        o.codes.push_back(kDefaultCode);
    return o;
}

}  // namespace tc506m::load
