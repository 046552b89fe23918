// Internal: the value of one key of a connect string, for messages that name the connection.
#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace taliv::dao::detail {

// The value of a key ("DSN=", "SERVER=") in a connect string, case-insensitively; "" when absent.
inline std::string connectValue(std::string_view connect, std::string_view key) {
    size_t start = 0;
    while (start <= connect.size()) {
        size_t end = connect.find(';', start);
        std::string_view part = trimmed(connect.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (startsWithIgnoreCase(part, key))
            return std::string(part.substr(key.size()));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return {};
}

}  // namespace taliv::dao::detail
