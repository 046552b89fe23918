/*
 * Parses and rebuilds ODBC connect strings. splitParts cuts the text at ';' outside braced values,
 * unescaping doubled '}', and keeps each part's raw text. The lookup, password removal and FreeTDS
 * check all work on these parts. join writes the kept parts back from their raw text, so they keep
 * their spelling. driverConnectString strips the prefix, swaps in the password and adds a client
 * charset for FreeTDS.
 */
#include "db/engine/odbc/connect_string.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include "platform/text.h"

namespace taliv::dao::odbc {
namespace {

// One "key=value" part, as written (raw) and split.
struct Part {
    // The part's text as written, key and braces included, which join writes back unchanged.
    std::string_view raw;
    std::string_view key;
    // Owned, because unescaping "}}" produces new text.
    std::string value;
};

// Splits at the ';' outside braces. A part without '=' (such as the "ODBC" prefix) has an empty
// key and its text as value.
std::vector<Part> splitParts(std::string_view connect) {
    std::vector<Part> parts;
    size_t start = 0;
    // "<=" lets a last part without a trailing ';' be read; the empty tail after a final ';' is
    // dropped by the blank check below.
    while (start <= connect.size()) {
        size_t pos = start;
        size_t equals = std::string_view::npos;
        bool braced = false;
        while (pos < connect.size()) {
            char c = connect[pos];
            // Only the first '=' splits a part, so "X=a=b" has key X and value "a=b".
            if (equals == std::string_view::npos && c == '=') {
                equals = pos;
                size_t valueStart = pos + 1;
                while (valueStart < connect.size() && connect[valueStart] == ' ')
                    ++valueStart;
                // A value that opens with '{' after blanks is scanned to its closing brace, and
                // any ';' inside does not end the part.
                if (valueStart < connect.size() && connect[valueStart] == '{') {
                    braced = true;
                    pos = valueStart + 1;
                    // "}}" is a literal brace; a single "}" closes the value.
                    while (pos < connect.size()) {
                        if (connect[pos] == '}') {
                            if (pos + 1 < connect.size() && connect[pos + 1] == '}') {
                                pos += 2;
                                continue;
                            }
                            break;
                        }
                        ++pos;
                    }
                    // Steps past the closing brace; an unclosed brace runs to the end of the
                    // string.
                    if (pos < connect.size())
                        ++pos;
                    // Skips the step below, so scanning resumes right after the brace, where a ';'
                    // ends the part.
                    continue;
                }
            } else if (c == ';') {
                break;
            }
            ++pos;
        }
        std::string_view raw = connect.substr(start, pos - start);
        // Blank parts, as in ";;" or after a trailing ';', are dropped.
        if (!trimmed(raw).empty()) {
            Part part{raw, {}, {}};
            if (equals == std::string_view::npos) {
                part.value = std::string(trimmed(raw));
            } else {
                part.key = trimmed(connect.substr(start, equals - start));
                std::string_view value = trimmed(connect.substr(equals + 1, pos - equals - 1));
                // "PWD={a;b}}c}" gives the braced text "a;b}}c", and unescaping turns it into
                // "a;b}c".
                if (braced && value.size() >= 2 && value.front() == '{' && value.back() == '}') {
                    value = value.substr(1, value.size() - 2);
                    std::string unescaped;
                    for (size_t i = 0; i < value.size(); ++i) {
                        unescaped += value[i];
                        if (value[i] == '}' && i + 1 < value.size() && value[i + 1] == '}')
                            ++i;
                    }
                    part.value = std::move(unescaped);
                } else {
                    part.value = std::string(value);
                }
            }
            parts.push_back(std::move(part));
        }
        // pos is at the ';' or the end, and the next part starts after it.
        start = pos + 1;
    }
    return parts;
}

bool isPasswordKey(std::string_view key) {
    return equalsIgnoreCase(key, "PWD") || equalsIgnoreCase(key, "PASSWORD");
}

std::string join(const std::vector<Part>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty())
            text += ';';
        text += trimmed(part.raw);
    }
    return text;
}

}  // namespace

std::string withoutOdbcPrefix(std::string_view connect) {
    std::string_view text = trimmed(connect);
    // The prefix is compared case-insensitively including its ';', so a bare "ODBC" is kept.
    if (text.size() >= 5 && equalsIgnoreCase(text.substr(0, 5), "ODBC;"))
        text.remove_prefix(5);
    return std::string(text);
}

std::string connectValue(std::string_view connect, std::string_view key) {
    for (const auto& part : splitParts(connect)) {
        // The first matching part wins; parts without '=' have empty keys and never match.
        if (!part.key.empty() && equalsIgnoreCase(part.key, key))
            return part.value;
    }
    return {};
}

std::string withoutPassword(std::string_view connect) {
    auto parts = splitParts(connect);
    // Parts without '=', such as the "ODBC" marker, have empty keys and are kept.
    std::erase_if(parts, [](const Part& part) { return isPasswordKey(part.key); });
    std::string text = join(parts);
    // Keep the "ODBC;" marker's trailing separator when only the marker is left.
    if (text.size() == 4 && equalsIgnoreCase(text, "ODBC"))
        text += ';';
    return text;
}

bool isFreeTdsDriver(std::string_view connect) {
    std::string driver = connectValue(connect, "DRIVER");
    // Substring tests on the upper-cased value accept both a driver name and a path to the FreeTDS
    // library.
    driver = upperAscii(driver);
    return driver.find("FREETDS") != std::string::npos ||
           driver.find("LIBTDSODBC") != std::string::npos;
}

std::string quotedConnectValue(const std::string& value) {
    // Braces are needed for ';', '{' or '}' anywhere, or for a blank at either end that parsing
    // would trim: "a}b" becomes "{a}}b}".
    bool needsBraces = value.find_first_of(";{}") != std::string::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!needsBraces)
        return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}')
            quoted += '}';
    }
    return quoted + "}";
}

std::string driverConnectString(std::string_view connect, const std::string& password) {
    std::string bare = withoutOdbcPrefix(connect);
    // With no password given, a PWD part the string carries is kept. With one given, every PWD and
    // PASSWORD part is removed first, so only the new one reaches the driver.
    std::string text = password.empty() ? bare : withoutPassword(bare);
    auto append = [&text](const std::string& part) {
        // A ';' is added only between parts, never doubled after one already present.
        if (!text.empty() && text.back() != ';')
            text += ';';
        text += part;
    };
    if (!password.empty())
        append("PWD=" + quotedConnectValue(password));
    // A ClientCharset the string already names is kept, whatever its value.
    if (isFreeTdsDriver(bare) && connectValue(bare, "ClientCharset").empty())
        append("ClientCharset=UTF-8");
    return text;
}

}  // namespace taliv::dao::odbc
