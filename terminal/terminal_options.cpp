#include "terminal_options.h"

#include <charconv>
#include <stdexcept>

namespace tc506m {

const char* const kUsage =
    "usage: tc506m-terminal --server HOST:PORT [--bind ADDR] [--scan CODE]... "
    "[--scan-interval-ms N] [--linger-ms N] [--answers N] [--png FILE] [--stdin] [--volume N] "
    "[--brightness N] [--audio N] [--sensor N] [--memory-dir DIR] [--gui]";

namespace {

template <typename T>
T number(const std::string& option, const std::string& text, T min, T max) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || value < min || value > max) {
        throw std::invalid_argument(option + ": not a number in range: " + text);
    }
    return value;
}

}  // namespace

TerminalOptions parseOptions(const std::vector<std::string>& args) {
    TerminalOptions o;
    bool haveServer = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(a + " needs a value");
            return args[++i];
        };
        constexpr std::int32_t kIntMin = INT32_MIN, kIntMax = INT32_MAX;
        if (a == "--server") {
            const std::string& hp = value();
            const auto colon = hp.rfind(':');
            if (colon == std::string::npos || colon == 0) {
                throw std::invalid_argument("--server wants HOST:PORT, got " + hp);
            }
            o.host = hp.substr(0, colon);
            o.port = number<std::uint16_t>("--server", hp.substr(colon + 1), 1, 65535);
            haveServer = true;
        } else if (a == "--bind") {
            o.bindAddress = value();
        } else if (a == "--scan") {
            o.scans.push_back(value());
        } else if (a == "--scan-interval-ms") {
            o.scanIntervalMs = number("--scan-interval-ms", value(), 0, 3600000);
        } else if (a == "--linger-ms") {
            o.lingerMs = number("--linger-ms", value(), 0, 3600000);
        } else if (a == "--answers") {
            o.answers = number("--answers", value(), 1, 1000000);
        } else if (a == "--png") {
            o.pngFile = value();
        } else if (a == "--stdin") {
            o.readStdin = true;
        } else if (a == "--volume") {
            o.volume = number("--volume", value(), kIntMin, kIntMax);
        } else if (a == "--brightness") {
            o.brightness = number("--brightness", value(), kIntMin, kIntMax);
        } else if (a == "--audio") {
            o.audio = number("--audio", value(), kIntMin, kIntMax);
        } else if (a == "--sensor") {
            o.sensor = number("--sensor", value(), kIntMin, kIntMax);
        } else if (a == "--gui") {
            o.gui = true;
        } else if (a == "--memory-dir") {
            o.memoryDir = value();
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (!haveServer)
        throw std::invalid_argument("--server HOST:PORT is required");
    return o;
}

}  // namespace tc506m
