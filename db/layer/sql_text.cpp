/*
 * Plain string helpers used when composing SQL text; each works on its arguments alone and keeps
 * no state.
 */
#include "db/layer/sql_text.h"

namespace taliv::sql_text {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty())
        return text;
    std::string::size_type pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Resuming after the inserted text keeps a replacement that contains the searched text
        // from being replaced again: replacing "a" with "aa" in "a" gives "aa" and stops.
        pos += to.size();
    }
    return text;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a prefix longer than the text compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::string repeat(char c, int times) {
    return times > 0 ? std::string(static_cast<size_t>(times), c) : std::string();
}

std::string fillPattern(std::string_view pattern, const std::string& expression) {
    static constexpr std::string_view kMark = "{E}";
    std::string result;
    std::string_view::size_type start = 0;
    for (;;) {
        auto pos = pattern.find(kMark, start);
        if (pos == std::string_view::npos) {
            result.append(pattern.substr(start));
            return result;
        }
        result.append(pattern.substr(start, pos - start));
        result.append(expression);
        start = pos + kMark.size();
    }
}

}  // namespace taliv::sql_text
