/*
 * Builds TerminalOptions from the command line with CLI11. Numeric options are read as text and
 * passed to wholeNumber() with their name and range only when given, so omitted ones keep the
 * struct's defaults. Every option keeps its last occurrence except --scan, which collects all of
 * them.
 */
#include "terminal_options.h"

#include <CLI/CLI.hpp>
#include <stdexcept>

#include "option_words.h"

namespace tc506m {

const char* const kUsage =
    "usage: tc506m-terminal --server HOST:PORT [--bind ADDR] [--scan CODE]... "
    "[--scan-interval-ms N] [--linger-ms N] [--answers N] [--png FILE] [--stdin] [--volume N] "
    "[--brightness N] [--audio N] [--sensor N] [--memory-dir DIR] [--gui]";

TerminalOptions parseOptions(const std::vector<std::string>& args) {
    CLI::App app(kUsage, "tc506m-terminal");
    // TALIV_VERSION is a macro supplied by the build.
    app.set_version_flag("--version", std::string("tc506m-terminal ") + TALIV_VERSION);
    // Repeating an option keeps the last value, so "--volume 1 --volume 2" gives 2.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    TerminalOptions o;
    // Held as text so that each value is converted and range-checked by wholeNumber() under its
    // option's name.
    std::string server, scanInterval, linger, answers, volume, brightness, audio, sensor;
    app.add_option("--server", server, "the link library's address")->type_name("HOST:PORT");
    app.add_option("--bind", o.bindAddress, "the local address to connect from")->type_name("ADDR");
    // Each --scan takes one value and every occurrence is kept in order, so "--scan A --scan B"
    // gives {"A", "B"}.
    app.add_option("--scan", o.scans, "a code to read (repeatable)")
        ->type_name("CODE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--scan-interval-ms", scanInterval, "pause between scans (default 500)")
        ->type_name("N");
    app.add_option("--linger-ms", linger, "wait after the last scan (default 1000)")
        ->type_name("N");
    app.add_option("--answers", answers, "end after N price answers")->type_name("N");
    app.add_option("--png", o.pngFile, "write the display to this PNG file")->type_name("FILE");
    app.add_flag("--stdin", o.readStdin, "read codes from standard input");
    app.add_option("--volume", volume, "device volume (default 50)")->type_name("N");
    app.add_option("--brightness", brightness, "device brightness (default 50)")->type_name("N");
    app.add_option("--audio", audio, "device audio setting (default 1)")->type_name("N");
    app.add_option("--sensor", sensor, "device sensor setting (default 0)")->type_name("N");
    app.add_option("--memory-dir", o.memoryDir, "folder of the device's media memory")
        ->type_name("DIR");
    app.add_flag("--gui", o.gui, "show the terminal in a window");

    // Per the header, a bad command line throws here, and --help and --version throw
    // InformationRequested.
    parseWith(app, args);

    const ServerAddress address = requiredServerAddress(app, server);
    o.host = address.host;
    o.port = address.port;

    // The device settings accept any 32-bit value.
    constexpr std::int32_t kIntMin = INT32_MIN, kIntMax = INT32_MAX;
    if (app.count("--scan-interval-ms"))
        o.scanIntervalMs = wholeNumber("--scan-interval-ms", scanInterval, 0, 3600000);
    if (app.count("--linger-ms"))
        o.lingerMs = wholeNumber("--linger-ms", linger, 0, 3600000);
    if (app.count("--answers"))
        o.answers = wholeNumber("--answers", answers, 1, 1000000);
    if (app.count("--volume"))
        o.volume = wholeNumber("--volume", volume, kIntMin, kIntMax);
    if (app.count("--brightness"))
        o.brightness = wholeNumber("--brightness", brightness, kIntMin, kIntMax);
    if (app.count("--audio"))
        o.audio = wholeNumber("--audio", audio, kIntMin, kIntMax);
    if (app.count("--sensor"))
        o.sensor = wholeNumber("--sensor", sensor, kIntMin, kIntMax);
    return o;
}

}  // namespace tc506m
