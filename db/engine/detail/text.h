// Internal: identifier comparisons (case-insensitive, ASCII, as SQLite compares identifiers).
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace taliv::dao::detail {

// Lengths are compared first, so std::equal never reads past the end of b; each byte goes through
// unsigned char because std::tolower is undefined for negative values, which a non-ASCII char can
// have.
inline bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// An empty prefix matches any text, and a prefix longer than the text gives false before any
// comparison.
inline bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

inline std::string upperAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// Text made only of whitespace gives an empty string, because the first loop stops with start
// equal to end.
inline std::string trimmed(std::string_view text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(start, end - start));
}

// The value of a key ("DSN=", "SERVER=") in a connect string, case-insensitively; "" when absent.
inline std::string connectValue(std::string_view connect, std::string_view key) {
    size_t start = 0;
    // Using <= lets a trailing empty part be looked at; the first part whose trimmed text starts
    // with the key wins. For example, ";PWD= x ;pwd=y" with key "pwd=" gives " x", since trimming
    // happens before the key is cut off but not after.
    while (start <= connect.size()) {
        size_t end = connect.find(';', start);
        std::string_view part = connect.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string part2 = trimmed(part);
        if (startsWithIgnoreCase(part2, key))
            return part2.substr(key.size());
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return {};
}

}  // namespace taliv::dao::detail
