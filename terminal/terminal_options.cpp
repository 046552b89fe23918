#include "terminal_options.h"

#include <stdexcept>

#include "command_line.h"

namespace tc506m {

const char* const kUsage =
    "usage: tc506m-terminal --server HOST:PORT [--bind ADDR] [--scan CODE]... "
    "[--scan-interval-ms N] [--linger-ms N] [--answers N] [--png FILE] [--stdin] [--volume N] "
    "[--brightness N] [--audio N] [--sensor N] [--memory-dir DIR] [--gui]";

TerminalOptions parseOptions(const std::vector<std::string>& args) {
    TerminalOptions o;
    bool haveServer = false;
    OptionCursor cursor(args);
    while (cursor.next()) {
        const std::string& a = cursor.option();
        constexpr std::int32_t kIntMin = INT32_MIN, kIntMax = INT32_MAX;
        if (a == "--server") {
            const ServerAddress server = parseServerAddress(cursor.value());
            o.host = server.host;
            o.port = server.port;
            haveServer = true;
        } else if (a == "--bind") {
            o.bindAddress = cursor.value();
        } else if (a == "--scan") {
            o.scans.push_back(cursor.value());
        } else if (a == "--scan-interval-ms") {
            o.scanIntervalMs = wholeNumber("--scan-interval-ms", cursor.value(), 0, 3600000);
        } else if (a == "--linger-ms") {
            o.lingerMs = wholeNumber("--linger-ms", cursor.value(), 0, 3600000);
        } else if (a == "--answers") {
            o.answers = wholeNumber("--answers", cursor.value(), 1, 1000000);
        } else if (a == "--png") {
            o.pngFile = cursor.value();
        } else if (a == "--stdin") {
            o.readStdin = true;
        } else if (a == "--volume") {
            o.volume = wholeNumber("--volume", cursor.value(), kIntMin, kIntMax);
        } else if (a == "--brightness") {
            o.brightness = wholeNumber("--brightness", cursor.value(), kIntMin, kIntMax);
        } else if (a == "--audio") {
            o.audio = wholeNumber("--audio", cursor.value(), kIntMin, kIntMax);
        } else if (a == "--sensor") {
            o.sensor = wholeNumber("--sensor", cursor.value(), kIntMin, kIntMax);
        } else if (a == "--gui") {
            o.gui = true;
        } else if (a == "--memory-dir") {
            o.memoryDir = cursor.value();
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (!haveServer)
        throw std::invalid_argument("--server HOST:PORT is required");
    return o;
}

}  // namespace tc506m
