// The priorities of the service's log lines, written at the start of a line the way systemd's
// journal reads them from a service's output (sd-daemon(3)): "<3>" an error, "<4>" a warning,
// "<6>" information. A line without the prefix is taken as information.
#pragma once

#include <string>
#include <string_view>

#include "platform/host.h"

namespace taliv {

enum class LogPriority { Error = 3, Warning = 4, Info = 6 };

// "<N>" + line.
inline std::string withPriority(LogPriority priority, std::string_view line) {
    std::string out = "<" + std::to_string(static_cast<int>(priority)) + ">";
    out += line;
    return out;
}

// A box's text in the service log: a critical box is an error, a warning box a warning.
inline LogPriority boxPriority(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Critical:
            return LogPriority::Error;
        case MsgIcon::Exclamation:
            return LogPriority::Warning;
        default:
            return LogPriority::Info;
    }
}

}  // namespace taliv
