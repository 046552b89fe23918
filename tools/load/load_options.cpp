#include "load_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "option_words.h"

namespace tc506m::load {

const char* const kLoadUsage =
    "usage: tc506m-load --server HOST:PORT --terminals N [--bind-from ADDR] "
    "[--scans-per-terminal K] [--rate R|max] [--window W] [--code CODE]... [--duration S]";

namespace {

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

int LoadOptions::scansOrDefault() const {
    if (scansPerTerminal)
        return *scansPerTerminal;
    return duration ? -1 : kDefaultScansPerTerminal;
}

LoadOptions parseLoadOptions(const std::vector<std::string>& args) {
    LoadOptions o;
    bool haveServer = false;
    bool haveTerminals = false;
    OptionCursor cursor(args);
    while (cursor.next()) {
        const std::string& a = cursor.option();
        if (a == "--server") {
            const ServerAddress server = parseServerAddress(cursor.value());
            o.host = server.host;
            o.port = server.port;
            haveServer = true;
        } else if (a == "--terminals") {
            o.terminals = wholeNumber(a, cursor.value(), 1, 65535);
            haveTerminals = true;
        } else if (a == "--bind-from") {
            o.bindFrom = cursor.value();
            in_addr address{};
            if (inet_pton(AF_INET, o.bindFrom.c_str(), &address) != 1)
                throw std::invalid_argument("--bind-from wants an IPv4 address, got " + o.bindFrom);
        } else if (a == "--scans-per-terminal") {
            o.scansPerTerminal = wholeNumber(a, cursor.value(), 1, 100000000);
        } else if (a == "--rate") {
            const std::string& r = cursor.value();
            o.rate = r == "max" ? 0 : positive(a, r, 1e6);
        } else if (a == "--window") {
            o.window = wholeNumber(a, cursor.value(), 1, 64);
        } else if (a == "--code") {
            const std::string& code = cursor.value();
            if (code.empty())
                throw std::invalid_argument("--code: empty code");
            o.codes.push_back(code);
        } else if (a == "--duration") {
            o.duration = positive(a, cursor.value(), 86400);
        } else {
            throw std::invalid_argument("unknown option " + a);
        }
    }
    if (!haveServer)
        throw std::invalid_argument("--server HOST:PORT is required");
    if (!haveTerminals)
        throw std::invalid_argument("--terminals N is required");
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
